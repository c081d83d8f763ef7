/*
 * Reads and writes registry values through fixed-size buffers that refuse long input instead of
 * cutting it. The folder lookups are built on GetRegString. FindInstalledFolder,
 * GetProgramFilesFolder, GetShellFolder and GetProgramsFolders each turn a missing or rejected
 * value into an empty string or a fallback. ReadFileVersion does not return its result; it stores
 * it in the shared theSetupState.ProductVersion.
 */
#include "app/registry_access.h"

#include <cstring>
#include <vector>

#include "app/path_rules.h"
#include "app/setup_state.h"
#include "framework/app.h"
#include "framework/handles.h"
#include "framework/system_library.h"

namespace {

// With "<", a name and its terminating zero fit in 512 bytes: 511 characters pass, 512 are
// refused.
bool FitsNameBuffer(const std::string& s) { return s.size() < kRegNameBuffer; }

// Removes only one backslash: "C:\A\" becomes "C:\A".
void DropOneTrailingBackslash(std::string& s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
}

}  // namespace

std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName) {
  DWORD type = 0;
  return GetRegString(root, keyPath, valueName, type);
}

std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD& type) {
  // Reset first, so every early return reports type 0.
  type = 0;
  if (!FitsNameBuffer(keyPath) || !FitsNameBuffer(valueName)) return std::string();
  fw::UniqueKey key;
  // A key that cannot be opened reads as empty, the same as a missing value.
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::string();
  char buffer[kRegValueBuffer] = {};
  // If the data is longer than the buffer, the query fails with ERROR_MORE_DATA and the result is
  // empty.
  DWORD size = sizeof buffer;
  // The type is not examined: whatever the value holds is taken as text, and an
  // expandable string keeps its %references%.
  if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &size) != ERROR_SUCCESS)
    return std::string();
  // Data need not end in a NUL; the text stops at the first one within what was read.
  const DWORD read = size < sizeof buffer ? size : static_cast<DWORD>(sizeof buffer);
  // Data "abc", a zero, then "def" gives "abc"; with no zero, all bytes read are kept.
  const void* nul = std::memchr(buffer, '\0', read);
  return std::string(buffer, nul ? static_cast<const char*>(nul) - buffer : read);
}

bool SetRegString(HKEY root, const std::string& keyPath, const char* valueName, const std::string& text) {
  const std::string value = text.c_str();  // the text ends at its first NUL
  // The length check uses the text after it is cut at its zero; a null value name is allowed and
  // means the default value.
  if (!FitsNameBuffer(keyPath) || !FitsNameBuffer(value) ||
      (valueName != nullptr && std::strlen(valueName) >= kRegNameBuffer))
    return false;
  fw::UniqueKey key;
  // RegCreateKeyA also opens a key that already exists.
  if (RegCreateKeyA(root, keyPath.c_str(), key.put()) != ERROR_SUCCESS) return false;
  // The size counts the terminating zero that REG_SZ data carries.
  return RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool SetRegDword(HKEY root, const std::string& keyPath, const char* valueName, DWORD value) {
  // Unlike SetRegString, a null name is refused here, so a DWORD is never written as a key's
  // default value.
  if (!FitsNameBuffer(keyPath) || valueName == nullptr || std::strlen(valueName) >= kRegNameBuffer) return false;
  fw::UniqueKey key;
  if (RegCreateKeyA(root, keyPath.c_str(), key.put()) != ERROR_SUCCESS) return false;
  return RegSetValueExA(key.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

std::string FindInstalledFolder() {
  DWORD type = 0;
  // The same type variable is passed to both reads, so the REG_SZ check below sees the type of the
  // value read last.
  std::string folder = GetRegString(HKEY_LOCAL_MACHINE, product::kProductKey, regvalue::kInstalledPath, type);
  if (folder.empty()) {
    const std::string exe = GetRegString(HKEY_LOCAL_MACHINE, product::kAppPathsKey, std::string(), type);
    const std::string::size_type at = exe.find(product::kProductExe);  // case-sensitive
    // The whole executable path is checked, not just the part before the name; find takes the
    // first occurrence. For example, "C:\Apps\Lumishot 6\LmShot6.exe" gives "C:\Apps\Lumishot 6".
    if (at == std::string::npos || !IsLocalFolderPath(exe)) return std::string();
    folder = exe.substr(0, at);
  } else if (!IsLocalFolderPath(folder)) {
    return std::string();
  }
  // Checked after the path tests: an expandable string is refused even when its text looks like a
  // local folder.
  if (type != REG_SZ) return std::string();
  DropOneTrailingBackslash(folder);
  return folder;
}

std::string GetProgramFilesFolder() {
  // A missing or empty value falls back to the Program Files folder on the Windows drive.
  std::string folder = GetRegString(HKEY_LOCAL_MACHINE, product::kCurrentVersionKey, regvalue::kProgramFilesDir);
  if (folder.empty()) {
    char windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    // A failed call (0) or an oversized result (MAX_PATH or more) leaves the drive empty.
    std::string drive = (n > 0 && n < MAX_PATH) ? std::string(windows, n) : std::string();
    const std::string::size_type slash = drive.find('\\');
    if (slash != std::string::npos) drive.resize(slash + 1);  // C:\WINDOWS gives C:\ .
    folder = drive + regvalue::kProgramFilesName;
  }
  // A stored "C:\Program Files\" loses its last backslash.
  DropOneTrailingBackslash(folder);
  return folder;
}

const char* ShellFolderValue(ShellFolder folder, bool allUsers) {
  switch (folder) {
    case ShellFolder::Programs:
      return allUsers ? "Common Programs" : "Programs";
    case ShellFolder::Startup:
      return allUsers ? "Common Startup" : "Startup";
    case ShellFolder::Desktop:
      // Desktop, and any value not listed, reach the return after the switch.
      break;
  }
  return allUsers ? "Common Desktop" : "Desktop";
}

std::string GetShellFolder(ShellFolder folder, bool allUsers) {
  return GetRegString(allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, product::kShellFoldersKey,
                      ShellFolderValue(folder, allUsers));
}

std::vector<std::string> GetProgramsFolders() {
  std::vector<std::string> folders;
  // Empty folders are skipped; duplicates are not removed.
  auto add = [&folders](const std::string& folder) {
    if (!folder.empty()) folders.push_back(folder);
  };
  add(GetShellFolder(ShellFolder::Programs, true));
  add(GetShellFolder(ShellFolder::Programs, false));
  char profile[kRegNameBuffer];
  // Stops at the first index that does not return success, which after the last key is
  // ERROR_NO_MORE_ITEMS.
  for (DWORD index = 0; RegEnumKeyA(HKEY_USERS, index, profile, sizeof profile) == ERROR_SUCCESS; ++index) {
    fw::UniqueKey key;
    // A profile that cannot be opened is skipped, and the index still moves on.
    if (RegOpenKeyExA(HKEY_USERS, profile, 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
    add(GetRegString(key.get(), product::kShellFoldersKey, ShellFolderValue(ShellFolder::Programs, false)));
  }
  return folders;
}

std::string GetOwnFolder() {
  const std::string self = ModuleFileName(nullptr);
  const std::string::size_type slash = self.rfind('\\');
  if (slash == std::string::npos) return std::string();
  // "C:\Setup\setup.exe" gives "C:\Setup"; a path without a backslash gives empty.
  return self.substr(0, slash);
}

void ReadFileVersion(const std::string& path) {
  VersionNumber& version = theSetupState.ProductVersion;
  // Reset first, so every early return leaves 0.0.0.0.
  version = VersionNumber{};
  if (path.size() >= MAX_PATH) return;
  // The version library is not one that the system always takes from its own
  // folder, so it is loaded here, from there, rather than imported.
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  const fw::UniqueModule library = fw::LoadSystemLibrary("version.dll");
  const auto getSize = fw::ProcAddress<SizeFn>(library.get(), "GetFileVersionInfoSizeA");
  const auto getInfo = fw::ProcAddress<InfoFn>(library.get(), "GetFileVersionInfoA");
  const auto query = fw::ProcAddress<QueryFn>(library.get(), "VerQueryValueA");
  // If any function is missing, no version is read.
  if (!getSize || !getInfo || !query) return;
  DWORD ignored = 0;
  const DWORD size = getSize(path.c_str(), &ignored);
  // A size of 0 means the file is missing or has no version resource.
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!getInfo(path.c_str(), 0, size, block.data())) return;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // The root block "\" yields the fixed file information; a short result is not trusted.
  if (!query(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO))
    return;
  // The file version; the product version fields may say anything.
  version.Major = HIWORD(info->dwFileVersionMS);
  // A dwFileVersionMS of 0x00060002 gives Major 6 and Minor 2.
  version.Minor = LOWORD(info->dwFileVersionMS);
  version.Release = HIWORD(info->dwFileVersionLS);
  version.Build = LOWORD(info->dwFileVersionLS);
}
