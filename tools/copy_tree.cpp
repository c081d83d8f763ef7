// The yardstick of scripts/bench.sh: a tree of files copied with nothing but
// CopyFileA, one call a file, the folders made on the way. What setup does
// beyond this (reading the manifest, in-use checks, shortcuts, the registry)
// is what the benchmark weighs.
//
//   copytree SOURCE DEST
//
// Copies every file below SOURCE to the same place below DEST (made when
// missing), which is meant to be new: a file that is there already is not
// overwritten and counts as a failure. That is also the cheaper copy where a
// copy that may overwrite first opens its destination to see whether it is
// the source (Wine does). Prints the number of files copied; exit code 0 when
// every file was copied, 1 when any file or folder failed, 2 on misuse.
#include <windows.h>

#include <cstdio>
#include <string>

#include "framework/handles.h"

namespace {

struct Counts {
  unsigned long files = 0;
  unsigned long failures = 0;
};

void CopyTree(const std::string& from, const std::string& to, Counts& counts) {
  if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    ++counts.failures;
    return;
  }
  WIN32_FIND_DATAA entry;
  fw::UniqueFind find(FindFirstFileA((from + "\\*").c_str(), &entry));
  if (!find) {
    ++counts.failures;
    return;
  }
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    const std::string source = from + "\\" + name;
    const std::string dest = to + "\\" + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(source, dest, counts);
    else if (CopyFileA(source.c_str(), dest.c_str(), TRUE))
      ++counts.files;
    else
      ++counts.failures;
  } while (FindNextFileA(find.get(), &entry));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copytree SOURCE DEST\n");
    return 2;
  }
  Counts counts;
  CopyTree(argv[1], argv[2], counts);
  std::printf("%lu\n", counts.files);
  return counts.failures == 0 ? 0 : 1;
}
