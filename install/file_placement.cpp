#include "install/file_placement.h"

#include <vector>

#include "app/ascii.h"
#include "app/path_rules.h"
#include "app/restart_list.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"

namespace {

constexpr char kSecondOldMark[] = "2";  // D + ".old" + "2"

// `attributes` are the file's, as just read.
void ClearReadOnlyAndHidden(const std::string& path, DWORD attributes) {
  const DWORD kept = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  if (kept != attributes) SetFileAttributesA(path.c_str(), kept);
}

// Two spellings of one folder ("C:\Pkg", "c:\pkg\", "C:\x\..\Pkg", "C:\Pkg/")
// are one folder: taking them for two would have the deletion of the
// destination take the source away. Empty when the folder cannot be resolved.
std::string CanonicalFolder(const std::string& folder) {
  std::string full = fw::FullPathName(FolderPrefix(folder));
  if (!EndsWithSeparator(full)) full = FolderPrefix(full);
  return full;
}

// The two folders of a placement, resolved once for all the files that go
// from the one to the other.
struct Folders {
  std::string source;  // canonical, ending in "\"
  std::string dest;    // canonical, ending in "\"
  bool same = false;
};

bool ResolveFolders(const std::string& sourceFolder, const std::string& destFolder, Folders& folders) {
  if (sourceFolder.empty() || destFolder.empty()) return false;
  folders.source = CanonicalFolder(sourceFolder);
  folders.dest = CanonicalFolder(destFolder);
  if (folders.source.empty() || folders.dest.empty()) return false;
  folders.same = EqualsNoCase(folders.source, folders.dest);
  return true;
}

enum class InUse { FreedNow, Staged, Untouched };

// D cannot be deleted, as a program holds it open: move it aside, or stage S
// beside it for the restart.
InUse ReplaceInUse(const std::string& source, const std::string& dest) {
  std::string aside = dest + product::kOldSuffix;
  bool asideUsable = FitsPath(aside);
  // The deletion says itself whether there was a leftover; only another
  // failure needs a look at what is there.
  if (asideUsable && !DeleteFileA(aside.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      fw::PathExists(aside)) {
    ScheduleDeleteAtReboot(aside);
    aside += kSecondOldMark;
    asideUsable = FitsPath(aside);
    if (asideUsable) DeleteFileA(aside.c_str());
  }
  if (asideUsable && MoveFileA(dest.c_str(), aside.c_str())) {
    ScheduleDeleteAtReboot(aside);
    return InUse::FreedNow;
  }

  // Registering the deletion of D before the staged copy exists would let a
  // failed copy leave the restart to delete the product file with nothing to
  // replace it. Stage first, register after.
  const std::string staged = dest + product::kNewSuffix;
  if (!FitsPath(staged)) return InUse::Untouched;
  DeleteFileA(staged.c_str());
  if (!CopyFileA(source.c_str(), staged.c_str(), FALSE)) return InUse::Untouched;
  if (!ScheduleReplaceAtReboot(dest, staged)) {
    DeleteFileA(staged.c_str());
    return InUse::Untouched;
  }
  return InUse::Staged;
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// After a copy that may not overwrite has failed: what is there decides. A
// missing source or one that is a folder fails, and so does a folder in the
// file's place; the file itself under another name needs nothing; another
// file is deleted first, or moved aside or staged when it is in use.
PlaceResult PlaceOverExisting(const std::string& source, const std::string& dest, bool sameFolder) {
  const DWORD sourceAttributes = GetFileAttributesA(source.c_str());
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES || IsFolder(sourceAttributes)) return PlaceResult::Failed;
  const DWORD destAttributes = GetFileAttributesA(dest.c_str());
  // A folder in the file's place is not ours to move aside.
  if (IsFolder(destAttributes)) return PlaceResult::Failed;

  if (destAttributes != INVALID_FILE_ATTRIBUTES) {
    // The destination is the source under another name (its own name in
    // another case, a short name, a second link): deleting it would lose both.
    if (fw::IsSameFile(source, dest)) return PlaceResult::Placed;
    if (sameFolder) {
      if (!DeleteFileA(dest.c_str())) return PlaceResult::Placed;
    } else {
      ClearReadOnlyAndHidden(dest, destAttributes);
      if (!DeleteFileA(dest.c_str())) {
        switch (ReplaceInUse(source, dest)) {
          case InUse::Untouched:
            return PlaceResult::Failed;
          case InUse::Staged:
            // The copy fails as long as the file is held open.
            return CopyFileA(source.c_str(), dest.c_str(), FALSE) ? PlaceResult::Placed : PlaceResult::Staged;
          case InUse::FreedNow:
            break;
        }
      }
    }
  }
  return CopyFileA(source.c_str(), dest.c_str(), FALSE) ? PlaceResult::Placed : PlaceResult::Failed;
}

PlaceResult PlaceBetween(const Folders& folders, const std::string& name, const char* newName) {
  if (folders.same && newName == nullptr) return PlaceResult::Placed;  // already in place

  const std::string source = folders.source + WithBackslashes(name);
  const std::string dest = folders.dest + WithBackslashes(newName != nullptr ? newName : name);
  if (!FitsPath(source) || !FitsPath(dest)) return PlaceResult::Failed;
  // A file new to the destination, the common case, costs one call. A copy
  // that may not overwrite touches nothing that has the name, and it opens
  // the source before it makes the destination, so a missing source or one
  // that is a folder leaves the destination as it was. Only its failure
  // needs a closer look; an existence test before it would ask the file
  // system what the copy finds out anyway.
  if (CopyFileA(source.c_str(), dest.c_str(), TRUE)) return PlaceResult::Placed;
  return PlaceOverExisting(source, dest, folders.same);
}

}  // namespace

PlaceResult PlaceOneFile(const std::string& name, const std::string& sourceFolder, const std::string& destFolder,
                       const char* newName) {
  if (!StaysInside(name) || (newName != nullptr && !StaysInside(newName))) return PlaceResult::Failed;
  Folders folders;
  if (!ResolveFolders(sourceFolder, destFolder, folders)) return PlaceResult::Failed;
  return PlaceBetween(folders, name, newName);
}

BOOL PlaceFile(const std::string& name, const std::string& sourceFolder, const std::string& destFolder,
               const char* newName) {
  return PlaceOneFile(name, sourceFolder, destFolder, newName) == PlaceResult::Placed;
}

void CreateFolderPath(const std::string& folder) {
  for (const std::string& level : FolderLevels(folder)) CreateDirectoryA(level.c_str(), nullptr);
}

int PlaceMatchingFiles(const std::string& pattern, const std::string& sourceFolder,
                       const std::string& destFolder) {
  if (!StaysInside(pattern) || sourceFolder.empty()) return 0;
  // "Sub/*.txt" searches Sub like "Sub\*.txt", and its files go to Sub as well.
  const std::string relative = WithBackslashes(pattern);
  const std::string search = FolderPrefix(sourceFolder) + relative;
  if (!FitsPath(search) || !FitsPath(destFolder)) return 0;
  WIN32_FIND_DATAA entry;
  fw::UniqueFind find(FindFirstFileA(search.c_str(), &entry));
  if (!find) return 0;

  if (!fw::PathExists(destFolder)) CreateFolderPath(destFolder);

  std::string source = sourceFolder;
  std::string dest = destFolder;
  const std::string::size_type slash = relative.rfind('\\');
  if (slash != std::string::npos) {
    // The sub-folder is not made here: the manifest's "Make Dir: " line made it.
    source = search.substr(0, search.rfind('\\'));
    dest = JoinPath(destFolder, relative.substr(0, slash));
  }

  // Both folders are the same for every match: resolved once.
  Folders folders;
  if (!ResolveFolders(source, dest, folders)) return 0;
  int placed = 0;
  do {
    const std::string found = entry.cFileName;
    if (found == "." || found == ".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const PlaceResult result = StaysInside(found) ? PlaceBetween(folders, found, nullptr) : PlaceResult::Failed;
    // A file staged for the restart is as good as placed for the files after it.
    if (result == PlaceResult::Failed) break;
    if (result == PlaceResult::Placed) ++placed;
  } while (FindNextFileA(find.get(), &entry));
  return placed;
}
