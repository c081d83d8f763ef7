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

// True when both files can be read and hold the same bytes.
bool SameContent(const std::string& a, const std::string& b);

}  // namespace fw
