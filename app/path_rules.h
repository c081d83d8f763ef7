// The path rules of the program, in one place (portable: no Win32): which names
// from a package manifest or an install log may be used, how a name is joined
// to a folder, which folder lies inside which, and how long a path may be.
// Letter case is compared for ASCII letters only; other bytes match themselves.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The narrow file functions take at most 259 bytes and the terminating zero.
inline constexpr std::size_t kPathBuffer = 260;

bool IsPathSeparator(char c);  // "\" or "/": the system reads both alike
bool EndsWithSeparator(const std::string& path);

// True when `path` is not empty and fits the 260-byte buffers with its zero.
bool FitsPath(const std::string& path);

// The path with every "/" turned into "\".
std::string WithBackslashes(std::string path);

// The folder followed by a separator ("\" added unless it ends in "\" or "/");
// an empty folder stays empty.
std::string FolderPrefix(const std::string& folder);

// Folder + "\" + name, the separator left out when the folder already ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);

// A file name, pattern or folder name taken from a manifest or an install log
// is used only when it names something inside the folder it is joined to: not
// empty; no drive and no ":" anywhere (a drive, a stream); no "\" or "/" at its
// start (the root, or a server); no part made of dots and blanks alone (".",
// "..", "..." and the like, which the system may read as the folder or a
// parent); no part that names a device (CON, NUL, COM1, LPT1, ...). Both
// separators count.
bool StaysInside(const std::string& name);

// Length of the root of a path: 3 for "C:\", 2 for "C:", up to and including
// the separator after the share for "\\server\share\", 1 for a leading
// separator alone; 0 for a relative path.
std::size_t RootLength(const std::string& path);

// The drive and folder part of a file path, ending with its separator, as the
// C runtime's path splitting gives them ("C:\A\" for "C:\A\x.exe", "C:" for
// "C:x.exe"); empty for a name without either.
std::string DriveAndFolder(const std::string& path);

// "C:\..." (drive letter, ":" and a separator) or "\\server\share...": a path
// that does not depend on the current drive or folder. The device forms
// "\\?\" and "\\.\" are not taken.
bool IsFullPath(const std::string& path);

// A folder on a local drive named whole: "C:\" and parts that each stay
// inside their folder (StaysInside: no "..", no device, no ":"), fitting the
// path buffers; trailing separators allowed. What a stored install folder
// must be to be taken: not relative, not on a server, not "%VARIABLE%\...".
bool IsLocalFolderPath(const std::string& path);

// "C:\", "C:" or "\\server\share" (with or without its last separator).
bool IsRoot(const std::string& path);

// True when the full path `path` lies below the full folder `folder` (not the
// folder itself) by parts that stay inside it (StaysInside). Separators and
// trailing separators of both are read alike; letter case does not matter.
// A folder that is not a full path, or is a root, holds nothing.
bool IsBelowFolder(const std::string& path, const std::string& folder);

// What a "Shell Link: " line may delete: a full path, fitting the buffers,
// whose parts after its root stay inside it, ending in ".lnk" in any case.
bool IsShortcutPath(const std::string& path);

// A program group's name as the user gives it: none of its characters is one
// that no file or folder name can hold (< > : " | ? * or a control character).
// "\" and "/" separate the levels of nested groups.
bool IsUsableGroupName(const std::string& name);

// A folder or group name as typed: "/" turned into "\", then blanks, tabs,
// carriage returns, line feeds and backslashes taken off both ends.
std::string TrimmedFolderName(std::string name);

// The folders to make, top down, so that `folder` exists with its parents:
// every level below the root, the last being the folder itself without its
// trailing separators. "/" is read as "\"; blanks, tabs, carriage returns and
// line feeds at either end are not part of it. Empty for a root or nothing.
std::vector<std::string> FolderLevels(const std::string& folder);
