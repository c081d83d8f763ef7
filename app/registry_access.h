// Registry values and the well-known folders that setup reads.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace regvalue {
// Under product::kProductKey.
inline constexpr char kInstalledPath[] = "Path";
inline constexpr char kAllUsers[] = "AllUsers";
inline constexpr char kAllUsersChosen[] = "B";  // installed for all users
inline constexpr char kCurrentUserChosen[] = "A";

inline constexpr char kProgramFilesDir[] = "ProgramFilesDir";  // under product::kCurrentVersionKey
inline constexpr char kProgramFilesName[] = "Program Files";   // the fallback beside the Windows folder
}  // namespace regvalue

// The shell folders that setup places shortcuts in, each named by one value of
// product::kShellFoldersKey: all users' under HKEY_LOCAL_MACHINE, a user's
// under that user's root.
enum class ShellFolder { Programs, Startup, Desktop };

// The value that names the folder: "Common Programs", "Common Startup" and
// "Common Desktop" for all users; "Programs", "Startup" and "Desktop" for a user.
const char* ShellFolderValue(ShellFolder folder, bool allUsers);

// All users' folder, or the current user's; empty when the value is missing.
std::string GetShellFolder(ShellFolder folder, bool allUsers);

// Fixed buffers: a value is read into 260 bytes; key paths, value
// names and written texts live in 512-byte buffers. Longer input is refused
// (empty result, nothing written), never cut.
inline constexpr std::size_t kRegValueBuffer = 260;
inline constexpr std::size_t kRegNameBuffer = 512;

// The text of one value (any type taken as text, expandable strings left
// unexpanded); empty when the key or value is missing or the data does not
// fit in 260 bytes. An empty name reads the key's default value.
std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName);
// The same, with the value's type in `type` (0 when there is no value).
std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD& type);

// Writes a REG_SZ value, creating the key and any missing keys above it. A null
// name writes the default value. True when written.
bool SetRegString(HKEY root, const std::string& keyPath, const char* valueName, const std::string& text);

// Writes a REG_DWORD value the same way. True when written.
bool SetRegDword(HKEY root, const std::string& keyPath, const char* valueName, DWORD value);

// Folder of the installed copy (no trailing backslash), or empty when none is
// registered. "Path" decides when it is there, else the "App Paths" entry; a
// value that is not a REG_SZ naming a folder on a local drive whole
// (IsLocalFolderPath) registers no folder: an expandable "%ProgramFiles%\...",
// a relative or ".." path would be read against whatever the current folder is.
std::string FindInstalledFolder();

// The Program Files folder, without a trailing backslash.
std::string GetProgramFilesFolder();

// The Start-menu programs folders a program group may lie in: all users',
// the current user's, and that of every profile loaded under HKEY_USERS.
// Missing and empty values are left out.
std::vector<std::string> GetProgramsFolders();

// Folder of the running program, without a trailing backslash; empty when unknown.
std::string GetOwnFolder();

// Sets theSetupState.ProductVersion to the file version of `path`; 0.0.0.0 when
// the file or its version information is missing.
void ReadFileVersion(const std::string& path);
