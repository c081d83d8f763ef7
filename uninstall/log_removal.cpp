#include "uninstall/log_removal.h"

#include <windows.h>

#include "app/path_rules.h"
#include "app/paths.h"
#include "app/registry_access.h"
#include "framework/handles.h"
#include "installlog/log_format.h"

namespace {

// The programs folder that `folder` lies below, or null.
const std::string* ProgramsFolderAbove(const std::string& folder, const std::vector<std::string>& programsFolders) {
  for (const std::string& programs : programsFolders)
    if (IsBelowFolder(folder, programs)) return &programs;
  return nullptr;
}

class SystemActions : public RemovalActions {
 public:
  bool RemoveFile(const std::string& path) override { return DeleteFileA(path.c_str()) != FALSE; }
  bool RemoveFoundFile(const std::string& path, unsigned long attributes) override {
    const DWORD cleared = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    if (cleared != attributes) SetFileAttributesA(path.c_str(), cleared);
    return DeleteFileA(path.c_str()) != FALSE;
  }
  bool RemoveFolder(const std::string& path) override { return RemoveDirectoryA(path.c_str()) != FALSE; }
};

}  // namespace

RemovalActions& SystemRemoval() {
  static SystemActions actions;
  return actions;
}

void RemoveLinksAndMadeDirs(const std::string& logPath) { RemoveLinksAndMadeDirs(logPath, GetProgramsFolders()); }

void RemoveLinksAndMadeDirs(const std::string& logPath, const std::vector<std::string>& programsFolders,
                            RemovalActions& actions) {
  LogReader log(logPath);
  if (!log.IsOpen()) return;
  std::string line, argument;
  // Shortcuts first, so that their folders can be empty when the folder lines come.
  while (log.NextLine(line)) {
    if (MatchPrefix(line, logprefix::kShellLink, argument) && IsShortcutPath(argument)) {
      actions.RemoveFile(argument);
    }
  }
  log.Rewind();
  while (log.NextLine(line)) {
    if (!MatchPrefix(line, logprefix::kMadeDir, argument)) continue;
    // The group lives in a programs folder; anything else named here is not
    // the installation's to remove.
    const std::string start = WithBackslashes(argument);
    const std::string* programs = ProgramsFolderAbove(start, programsFolders);
    if (programs == nullptr) continue;
    // Up the tree until the first folder that stays (not empty, in use), and
    // never the programs folder itself.
    for (std::string folder = start; FitsPath(folder) && IsBelowFolder(folder, *programs);
         folder = ParentFolder(folder)) {
      if (!actions.RemoveFolder(folder)) break;
    }
  }
}

void RemoveListedFiles(const std::string& logPath, const std::string& folder, const char* prefix,
                       RemovalActions& actions) {
  std::vector<const char*> prefixes;
  if (prefix) {
    prefixes.push_back(prefix);
  } else {
    prefixes = {logprefix::kFileCopy, logprefix::kFileCopyX64, logprefix::kFileCopyInd,
                logprefix::kFileOverwrite, logprefix::kFileDel};
  }
  LogReader log(logPath);
  if (!log.IsOpen()) return;
  std::string line, argument;
  while (log.NextLine(line)) {
    for (const char* p : prefixes) {
      // DeleteMatchingFiles refuses a pattern that would reach outside the folder.
      if (MatchPrefix(line, p, argument)) DeleteMatchingFiles(folder, DeletionPattern(argument), actions);
    }
  }
  // Folders after the files, in file order: a folder listed before one of its
  // own subfolders stays unless it was already empty.
  log.Rewind();
  while (log.NextLine(line)) {
    if (!MatchPrefix(line, logprefix::kMakeDir, argument) || !StaysInside(argument)) continue;
    const std::string path = JoinPath(folder, WithBackslashes(argument));
    if (FitsPath(path)) actions.RemoveFolder(path);
  }
}

int DeleteMatchingFiles(const std::string& folder, const std::string& pattern, RemovalActions& actions) {
  // A relative folder would be the current folder's, where nothing of the product is.
  if (!IsFullPath(folder) || !StaysInside(pattern)) return 0;
  // "Sub/*.txt" finds the files of Sub: they are deleted there, not in the folder.
  const std::string relative = WithBackslashes(pattern);
  const std::string base = FolderPrefix(folder);
  const std::string search = base + relative;
  if (!FitsPath(search)) return 0;
  // Found names come without the pattern's folder part; put it back.
  std::string::size_type lastSeparator = relative.rfind('\\');
  const std::string entryFolder =
      base + (lastSeparator == std::string::npos ? std::string() : relative.substr(0, lastSeparator + 1));

  WIN32_FIND_DATAA data;
  fw::UniqueFind find(FindFirstFileA(search.c_str(), &data));
  if (!find) return 0;
  int deleted = 0;
  do {
    const std::string name = data.cFileName;
    // "." and ".." are the folder itself and its parent, never files of the folder.
    if (name == "." || name == "..") continue;
    const std::string path = entryFolder + name;
    if (!FitsPath(path)) continue;
    // The search has read the attributes already: a plain file costs its
    // deletion alone.
    if (actions.RemoveFoundFile(path, data.dwFileAttributes)) ++deleted;
  } while (FindNextFileA(find.get(), &data));
  return deleted;
}
