/*
 * Wraps Win32 file calls: existence and full-path checks, file identity from a handle, and
 * renames. Identity compares volume serial and file index, so two spellings of one file match.
 * Renames prefer SetFileInformationByHandle, looked up from kernel32 at run time; without it
 * RenameFile falls back to MoveFileExA and RenameOpenFile fails with ERROR_CALL_NOT_IMPLEMENTED.
 */
#include "framework/files.h"

#include <cstring>
#include <vector>

#include "framework/handles.h"
#include "framework/strings.h"
#include "framework/system_library.h"

namespace fw {

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string FullPathName(const std::string& path) {
  // Paths of MAX_PATH characters or more are refused before the call, since the fixed buffer could
  // not hold them.
  if (path.empty() || path.size() >= MAX_PATH) return std::string();
  char buffer[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
  // A result that does not fit comes back as the size it needs.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buffer, n);
}

namespace {

// Opened for no access at all: a file that another program holds without
// sharing can still be asked who it is. Folders need the backup flag.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  UniqueHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file && GetFileInformationByHandle(file.get(), &info);
}

}  // namespace

FileId IdentityOf(const std::string& path) {
  FileId id;
  BY_HANDLE_FILE_INFORMATION info;
  // An unopenable path gives a FileId with Known false, which compares unequal to every id, itself
  // included.
  if (!FileIdentity(path, info)) return id;
  id.Volume = info.dwVolumeSerialNumber;
  id.High = info.nFileIndexHigh;
  id.Low = info.nFileIndexLow;
  id.Known = true;
  return id;
}

bool IsSameFile(const std::string& a, const std::string& b) { return IdentityOf(a) == IdentityOf(b); }

namespace {

using SetInfoFn = BOOL(WINAPI*)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);

SetInfoFn SetInfoByHandle() {
  // The function-local static looks the entry up once; null means the running system lacks it.
  static const auto setInfo = ProcAddress<SetInfoFn>(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle");
  return setInfo;
}

}  // namespace

bool RenameOpenFile(HANDLE file, const std::string& to, bool replace) {
  const SetInfoFn setInfo = SetInfoByHandle();
  if (setInfo == nullptr) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  // The new name as the system's own path ("\\??\\C:\\..."), which every
  // version takes as it is.
  const std::wstring wide = DecodeText(to, CP_ACP);
  if (wide.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const std::wstring name = L"\\??\\" + wide;
  const DWORD nameBytes = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + nameBytes, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = nameBytes;
  std::memcpy(info->FileName, name.data(), nameBytes);
  return setInfo(file, FileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size())) != FALSE;
}

bool RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (SetInfoByHandle() == nullptr)
    return MoveFileExA(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != FALSE;
  // DELETE access is what a rename through the handle needs; the reparse flag opens a link itself,
  // and full sharing lets the open succeed while others hold the file.
  UniqueHandle file(CreateFileA(from.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file && RenameOpenFile(file.get(), to, replace);
}

}  // namespace fw
