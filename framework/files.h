// File-system helpers of the framework layer.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

// True when a file or folder of that name exists.
inline bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// True when a folder of that name exists.
bool FolderExists(const std::string& path);

// The canonical full path (GetFullPathNameA: made absolute against the current
// folder, "/" read as "\", "." and ".." parts resolved); empty when the path is
// empty or the result does not fit in 260 bytes.
std::string FullPathName(const std::string& path);

// True when both names open the same file or folder (the same volume and the
// same file index), whatever the spelling: another case, a short name, a
// second link. False when either cannot be opened.
bool IsSameFile(const std::string& a, const std::string& b);

// Who a file is: its volume and its index there, the same whatever name
// leads to it, and another once the name is given to another file.
struct FileId {
  DWORD Volume = 0;
  DWORD High = 0;
  DWORD Low = 0;
  bool Known = false;
  bool operator==(const FileId& other) const {
    return Known && other.Known && Volume == other.Volume && High == other.High && Low == other.Low;
  }
};
// The file `path` names now; not Known when it cannot be asked.
FileId IdentityOf(const std::string& path);

// Renames the file `from` (a link itself, not what it points to) to `to`, a
// full path on the same volume, replacing a file of that name only when
// `replace` is set, as MoveFileExA does. Done through one handle opened for
// the move: Wine looks the new name up once this way, twice through
// MoveFileExA, and a look-up of a name not yet there reads the whole folder.
// Where the system lacks the handle call, MoveFileExA. False, with the
// system's error, when the file keeps its name.
bool RenameFile(const std::string& from, const std::string& to, bool replace);

// The same for a file this process has open with DELETE access: no second
// open. False also where the system lacks the handle call (the caller closes
// the file and uses RenameFile).
bool RenameOpenFile(HANDLE file, const std::string& to, bool replace);

}  // namespace fw
