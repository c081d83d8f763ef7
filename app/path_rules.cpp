#include "app/path_rules.h"

#include <cstring>
#include <utility>

#include "app/ascii.h"

namespace {

constexpr char kBlanksAndLineEnds[] = " \t\r\n";
constexpr char kGroupTrimmed[] = " \t\r\n\\";
constexpr char kShortcutExtension[] = ".lnk";
// Besides the control characters, the characters that no name on the system's
// file systems can hold: ":" names a drive or a stream, the others are
// redirection, pipe, quote and wildcards.
constexpr char kNeverInNames[] = "<>:\"|?*";

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Without the separators at its end; a path of separators alone becomes empty.
std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::string Trimmed(const std::string& s, const char* set) {
  const std::string::size_type first = s.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(set) - first + 1);
}

// The system trims trailing dots and blanks from a name, and takes "." and
// ".." as the folder and its parent: a part of nothing else is never a name.
bool IsDotsAndBlanks(const std::string& part) {
  return !part.empty() && part.find_first_not_of(". ") == std::string::npos;
}

// CON, NUL, COM1 and the like name a device in any folder, with any
// extension, and with blanks before the extension.
bool IsDeviceName(const std::string& part) {
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
    if (EqualsNoCase(base, device)) return true;
  if (base.size() != 4) return false;
  const std::string stem = base.substr(0, 3);
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  // The superscript digits of the ANSI code page count as well.
  const bool isDigit = (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return isDigit && (EqualsNoCase(stem, "COM") || EqualsNoCase(stem, "LPT"));
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool EndsWithSeparator(const std::string& path) { return !path.empty() && IsPathSeparator(path.back()); }

bool FitsPath(const std::string& path) { return !path.empty() && path.size() < kPathBuffer; }

std::string WithBackslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || EndsWithSeparator(folder)) return folder;
  return folder + "\\";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (EndsWithSeparator(folder)) return folder + name;
  return folder + "\\" + name;
}

bool StaysInside(const std::string& name) {
  if (name.empty() || IsPathSeparator(name.front())) return false;
  if (name.find(':') != std::string::npos) return false;
  // A zero would end the name early for the system, after a check of the
  // whole; the other control characters are no part of any file name.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32) return false;
  std::string::size_type start = 0;
  while (start <= name.size()) {
    std::string::size_type end = start;
    while (end < name.size() && !IsPathSeparator(name[end])) ++end;
    const std::string part = name.substr(start, end - start);
    if (IsDotsAndBlanks(part) || IsDeviceName(part)) return false;
    start = end + 1;
  }
  return true;
}

std::size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
    return path.size() >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    std::string::size_type server = 2;
    while (server < path.size() && !IsPathSeparator(path[server])) ++server;
    if (server >= path.size()) return path.size();
    std::string::size_type share = server + 1;
    while (share < path.size() && !IsPathSeparator(path[share])) ++share;
    return share >= path.size() ? path.size() : share + 1;
  }
  return !path.empty() && IsPathSeparator(path[0]) ? 1 : 0;
}

std::string DriveAndFolder(const std::string& path) {
  std::string::size_type end = path.size();
  while (end > 0 && !IsPathSeparator(path[end - 1])) --end;
  if (end == 0 && path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') end = 2;
  return path.substr(0, end);
}

bool IsFullPath(const std::string& path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2])) return true;
  if (path.size() < 3 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return false;
  std::string::size_type server = 2;
  while (server < path.size() && !IsPathSeparator(path[server])) ++server;
  const std::string name = path.substr(2, server - 2);
  if (name.empty() || name == "." || name == "?" || server + 1 >= path.size()) return false;
  // A share name must follow the server's.
  return !IsPathSeparator(path[server + 1]);
}

bool IsLocalFolderPath(const std::string& path) {
  if (!FitsPath(path) || path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' || !IsPathSeparator(path[2]))
    return false;
  const std::string rest = WithoutTrailingSeparators(path.substr(3));
  return rest.empty() || StaysInside(rest);
}

bool IsRoot(const std::string& path) {
  if (!path.empty() && WithoutTrailingSeparators(path).empty()) return true;  // "\" of the current drive
  const std::string p = WithoutTrailingSeparators(path);
  if (p.size() == 2 && IsDriveLetter(p[0]) && p[1] == ':') return true;
  if (p.size() < 2 || !IsPathSeparator(p[0]) || !IsPathSeparator(p[1])) return false;
  return RootLength(p) == p.size();
}

bool IsBelowFolder(const std::string& path, const std::string& folder) {
  const std::string f = WithoutTrailingSeparators(WithBackslashes(folder));
  if (!IsFullPath(f) || IsRoot(f)) return false;
  const std::string p = WithoutTrailingSeparators(WithBackslashes(path));
  if (p.size() <= f.size() + 1 || p[f.size()] != '\\') return false;
  return EqualsNoCase(p.substr(0, f.size()), f) && StaysInside(p.substr(f.size() + 1));
}

bool IsShortcutPath(const std::string& path) {
  if (!FitsPath(path) || !IsFullPath(path)) return false;
  const std::string rest = path.substr(RootLength(path));
  const std::size_t n = sizeof kShortcutExtension - 1;
  return StaysInside(rest) && rest.size() >= n && EqualsNoCase(rest.substr(rest.size() - n), kShortcutExtension);
}

bool IsUsableGroupName(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || std::strchr(kNeverInNames, c) != nullptr) return false;
  return true;
}

std::string TrimmedFolderName(std::string name) { return Trimmed(WithBackslashes(std::move(name)), kGroupTrimmed); }

std::vector<std::string> FolderLevels(const std::string& folder) {
  const std::string f = WithoutTrailingSeparators(Trimmed(WithBackslashes(folder), kBlanksAndLineEnds));
  std::vector<std::string> levels;
  const std::size_t root = RootLength(f);
  if (f.size() <= root) return levels;
  for (std::size_t i = root + 1; i < f.size(); ++i)
    if (f[i] == '\\' && f[i - 1] != '\\') levels.push_back(f.substr(0, i));
  levels.push_back(f);
  return levels;
}
