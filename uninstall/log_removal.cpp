#include "uninstall/log_removal.h"

#include <windows.h>

#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/paths.h"
#include "app/registry_access.h"
#include "app/restart_list.h"
#include "app/setup_state.h"
#include "framework/handles.h"
#include "installlog/install_record.h"
#include "installlog/log_format.h"

namespace {

// The programs folder that `folder` lies below, or null.
const std::string* ProgramsFolderAbove(const std::string& folder, const std::vector<std::string>& programsFolders) {
  for (const std::string& programs : programsFolders)
    if (IsBelowFolder(folder, programs)) return &programs;
  return nullptr;
}

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Read-only and hidden are cleared before a deletion, on the file itself: a
// link's attributes would be those of what it points to.
void ClearForDeletion(const std::string& path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes)) return;
  const DWORD cleared = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  if (cleared != attributes) SetFileAttributesA(path.c_str(), cleared);
}

// Removes one "Make Dir: " folder, unless its way passes a link.
void RemoveMadeFolder(const std::string& folder, const std::string& name, RemovalActions& actions) {
  if (!StaysInside(name) || PassesThroughLink(folder, name)) return;
  const std::string path = JoinPath(folder, WithBackslashes(name));
  if (FitsPath(path)) actions.RemoveFolder(path);
}

void RemoveMadeFolders(LogReader& log, const std::string& folder, RemovalActions& actions) {
  // Folders after the files, in file order: a folder listed before one of its
  // own subfolders stays unless it was already empty.
  log.Rewind();
  std::string line, argument;
  while (log.NextLine(line))
    if (MatchPrefix(line, logprefix::kMakeDir, argument)) RemoveMadeFolder(folder, argument, actions);
}

}  // namespace

bool SystemRemovalActions::Failed(const std::string& path) {
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  // A program holds it, or runs from it: the restart deletes it.
  if ((error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION) &&
      ScheduleDeleteAtReboot(path)) {
    AtRestart.push_back(path);
  } else {
    Stayed.push_back(path);
  }
  DeployLog("not removed now (error %lu): %s", error, path.c_str());
  return false;
}

bool SystemRemovalActions::RemoveFile(const std::string& path) {
  if (DeleteFileA(path.c_str())) {
    DeployLog("removed: %s", path.c_str());
    return true;
  }
  // DeleteFileA's own refusal of a read-only file stands; only a file in use
  // waits for the restart.
  if (GetLastError() == ERROR_SHARING_VIOLATION) Failed(path);
  return false;
}

bool SystemRemovalActions::RemoveFoundFile(const std::string& path, unsigned long attributes) {
  ClearForDeletion(path, attributes);
  if (DeleteFileA(path.c_str())) {
    DeployLog("removed: %s", path.c_str());
    return true;
  }
  return Failed(path);
}

bool SystemRemovalActions::RemoveFolder(const std::string& path) {
  if (!RemoveDirectoryA(path.c_str())) return false;
  DeployLog("removed: %s", path.c_str());
  return true;
}

RemovalActions& SystemRemoval() {
  static SystemRemovalActions actions;
  return actions;
}

bool PassesThroughLink(const std::string& folder, const std::string& relativeName) {
  const std::string name = WithBackslashes(relativeName);
  for (std::string::size_type slash = name.find('\\'); slash != std::string::npos;
       slash = name.find('\\', slash + 1)) {
    if (slash == 0) continue;
    const std::string level = JoinPath(folder, name.substr(0, slash));
    if (IsLink(GetFileAttributesA(level.c_str()))) return true;
  }
  return false;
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
  RemoveMadeFolders(log, folder, actions);
}

bool RemoveRecordedFiles(const std::string& logPath, const std::string& folder, RemovalActions& actions) {
  LogReader log(logPath);
  if (!log.IsOpen() || !IsFullPath(folder)) return false;
  const InstalledRecord record = ReadInstalledRecord(log);
  if (!record.Present) return false;
  for (const std::string& name : record.Names) {
    if (PassesThroughLink(folder, name)) continue;
    const std::string path = JoinPath(folder, name);
    if (!FitsPath(path)) continue;
    // Ours, whatever its attributes: the package may ship a read-only file.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    actions.RemoveFoundFile(path, attributes);
  }
  log.Rewind();
  std::string line, argument;
  while (log.NextLine(line))
    if (MatchPrefix(line, logprefix::kFileOverwrite, argument))
      DeleteMatchingFiles(folder, DeletionPattern(argument), actions);
  RemoveMadeFolders(log, folder, actions);
  return true;
}

void RemovePartialCopies(const std::string& installFolder, RemovalActions& actions) {
  if (!IsFullPath(installFolder)) return;
  const std::string folder = JoinPath(installFolder, product::kPartialFolderName);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
  if (!IsLink(attributes)) DeleteMatchingFiles(folder, "*", actions);
  actions.RemoveFolder(folder);
}

void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<bool(const FoundFile&)>& found) {
  if (folder.empty() || !StaysInside(pattern)) return;
  const std::string relative = WithBackslashes(pattern);
  const std::string base = FolderPrefix(folder);
  const std::string search = base + relative;
  if (!FitsPath(search)) return;
  // Found names come without the pattern's folder part; put it back.
  const std::string::size_type slash = relative.rfind('\\');
  const std::string subFolder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
  WIN32_FIND_DATAA entry;
  fw::UniqueFind find(FindFirstFileA(search.c_str(), &entry));
  if (!find) return;
  FoundFile file;
  do {
    // "." and ".." are folders too.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !StaysInside(entry.cFileName)) continue;
    file.Name = subFolder + entry.cFileName;
    if (!FitsPath(base + file.Name)) continue;
    file.Attributes = entry.dwFileAttributes;
    file.Bytes = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    if (!found(file)) return;
  } while (FindNextFileA(find.get(), &entry));
}

int DeleteMatchingFiles(const std::string& folder, const std::string& pattern, RemovalActions& actions) {
  // A relative folder would be the current folder's, where nothing of the product is.
  if (!IsFullPath(folder) || !StaysInside(pattern) || PassesThroughLink(folder, pattern)) return 0;
  const std::string base = FolderPrefix(folder);
  int deleted = 0;
  ForEachMatchingFile(folder, pattern, [&](const FoundFile& file) {
    // The search has read the attributes already: a plain file costs its
    // deletion alone.
    if (actions.RemoveFoundFile(base + file.Name, file.Attributes)) ++deleted;
    return true;
  });
  return deleted;
}
