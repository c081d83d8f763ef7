#include "install/file_placement.h"

#include <algorithm>
#include <vector>

#include "app/ascii.h"
#include "app/path_rules.h"
#include "app/restart_list.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"
#include "uninstall/log_removal.h"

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

// The folder of partial copies while an installation runs, and the install
// folder it serves (both canonical, ending in "\\"); empty otherwise.
std::string partialFolder;
std::string partialFolderServes;

std::string PartialNameFor(const std::string& dest, const std::string& destFolder) {
  if (!partialFolder.empty() && destFolder.size() >= partialFolderServes.size() &&
      EqualsNoCase(destFolder.substr(0, partialFolderServes.size()), partialFolderServes)) {
    const std::string::size_type slash = dest.rfind('\\');
    return partialFolder + dest.substr(slash + 1) + product::kPartialSuffix;
  }
  return dest + product::kPartialSuffix;
}

enum class InUse { FreedNow, Staged, Untouched };

// The whole new copy `partial` waits beside D, which cannot be replaced as a
// program holds it open: move D aside and rename the copy in, or stage the
// copy for the restart. D keeps its name and content unless its successor
// took its place.
InUse ReplaceInUse(const std::string& partial, const std::string& dest, PlaceDetail& detail) {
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
    if (MoveFileA(partial.c_str(), dest.c_str())) {
      ScheduleDeleteAtReboot(aside);
      detail.MovedAside = true;
      return InUse::FreedNow;
    }
    // The successor cannot take the name: the old file gets it back.
    detail.Error = GetLastError();
    MoveFileA(aside.c_str(), dest.c_str());
    DeleteFileA(partial.c_str());
    return InUse::Untouched;
  }

  // Registering the deletion of D before the staged copy exists would let a
  // failed copy leave the restart to delete the product file with nothing to
  // replace it. Stage first, register after.
  const std::string staged = dest + product::kNewSuffix;
  if (detail.Error == 0) detail.Error = GetLastError();
  if (FitsPath(staged)) {
    DeleteFileA(staged.c_str());
    if (MoveFileA(partial.c_str(), staged.c_str())) {
      if (ScheduleReplaceAtReboot(dest, staged)) return InUse::Staged;
      DeleteFileA(staged.c_str());
      return InUse::Untouched;
    }
  }
  DeleteFileA(partial.c_str());
  return InUse::Untouched;
}

bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Takes away a leftover of an interrupted run at `path` before it is
// written again: a link there goes as the link, never followed, and a
// read-only copy (its source was) is cleared first.
void RemoveLeftover(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes)) return;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) ClearReadOnlyAndHidden(path, attributes);
  DeleteFileA(path.c_str());
}

constexpr DWORD kCopyChunk = 64 * 1024;
constexpr DWORD kCopiedAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

enum class Copied {
  Failed,  // nothing left at the partial name; the error is the copy's
  Whole,   // the whole copy waits at the partial name: D's name is taken
  Placed,  // the whole copy has D's name
};

// Copies S into a new file at its partial name, as CopyFileA would (the
// source's attributes and time of last change), and, once it is whole,
// gives it D's name through the same handle when no file has that name: the
// common case costs the copy and one rename, and no second open. The copy
// is never written over anything already at the partial name (a link to
// somewhere else): a leftover of an interrupted run is taken away first. A
// copy that fails, for a full disk or a source that cannot be read, leaves
// no partial file.
Copied CopyIntoPlace(const std::string& source, const std::string& partial, const std::string& dest) {
  // The source's attributes by name and its times by handle: Wine answers
  // GetFileInformationByHandle with a look at the volume as well, for every file.
  fw::UniqueHandle in(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  FILETIME lastWrite{};
  if (!in || !GetFileTime(in.get(), nullptr, nullptr, &lastWrite)) return Copied::Failed;
  const DWORD sourceAttributes = GetFileAttributesA(source.c_str());
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES || (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return Copied::Failed;
  }
  const DWORD attributes = sourceAttributes & kCopiedAttributes;
  // (Without the sequential-scan hint: Wine makes every write of a file
  // opened with it wait for the disk.)
  auto create = [&] {
    return CreateFileA(partial.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                       attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  fw::UniqueHandle out(create());
  if (!out && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    RemoveLeftover(partial);
    out.reset(create());
  }
  if (!out) return Copied::Failed;

  // One buffer for every copy of the run; a copy of any size needs no other.
  static std::vector<char> buffer(kCopyChunk);
  bool copied = true;
  for (;;) {
    DWORD read = 0, written = 0;
    if (!ReadFile(in.get(), buffer.data(), kCopyChunk, &read, nullptr)) {
      copied = false;
      break;
    }
    if (read == 0) break;
    if (!WriteFile(out.get(), buffer.data(), read, &written, nullptr) || written != read) {
      copied = false;
      break;
    }
  }
  if (copied) SetFileTime(out.get(), nullptr, nullptr, &lastWrite);
  if (!copied) {
    // What a full disk left of the copy; the copy's error is the one to tell.
    const DWORD error = GetLastError();
    out.reset();
    DeleteFileA(partial.c_str());
    SetLastError(error ? error : ERROR_WRITE_FAULT);
    return Copied::Failed;
  }
  if (fw::RenameOpenFile(out.get(), dest, false)) return Copied::Placed;
  const DWORD error = GetLastError();
  out.reset();
  // Where the system lacks the rename through a handle, the rename by name.
  if (error == ERROR_CALL_NOT_IMPLEMENTED && fw::RenameFile(partial, dest, false)) return Copied::Placed;
  return Copied::Whole;
}

// After the whole copy could not be renamed onto D: what is there decides. A
// folder in the file's place fails; the source itself under another name
// needs nothing; another file is replaced, or moved aside or staged when it
// is in use. The partial copy never outlives the call.
PlaceResult PlaceOverExisting(const std::string& source, const std::string& partial, const std::string& dest,
                              bool sameFolder, PlaceDetail& detail) {
  const DWORD destAttributes = GetFileAttributesA(dest.c_str());
  if (destAttributes == INVALID_FILE_ATTRIBUTES) detail.Error = GetLastError();
  else if (IsFolder(destAttributes)) detail.Error = ERROR_ALREADY_EXISTS;
  // A folder in the file's place is not ours to move aside; a name that
  // cannot be looked at is no place either.
  if (destAttributes == INVALID_FILE_ATTRIBUTES || IsFolder(destAttributes)) {
    DeleteFileA(partial.c_str());
    return PlaceResult::Failed;
  }
  // The destination is the source under another name (its own name in
  // another case, a short name, a second link): nothing to do.
  if (!source.empty() && fw::IsSameFile(source, dest)) {
    DeleteFileA(partial.c_str());
    return PlaceResult::Placed;
  }
  // Within one folder a file that cannot be replaced stays as it is.
  if (sameFolder) {
    if (fw::RenameFile(partial, dest, true)) return PlaceResult::Placed;
    DeleteFileA(partial.c_str());
    return PlaceResult::Placed;
  }
  // A link in the file's place is replaced as the link: its attributes
  // would be those of what it points to.
  const bool link = (destAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link) ClearReadOnlyAndHidden(dest, destAttributes);
  if (fw::RenameFile(partial, dest, true)) return PlaceResult::Placed;
  detail.Error = GetLastError();
  switch (ReplaceInUse(partial, dest, detail)) {
    case InUse::FreedNow:
      detail.Error = 0;
      return PlaceResult::Placed;
    case InUse::Staged:
      detail.Error = 0;
      return PlaceResult::Staged;
    case InUse::Untouched:
      break;
  }
  // Left as it was, attributes included.
  if (!link && (destAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)) != 0)
    SetFileAttributesA(dest.c_str(), destAttributes);
  return PlaceResult::Failed;
}

PlaceResult PlaceBetween(const Folders& folders, const std::string& name, const char* newName, PlaceDetail& detail) {
  if (folders.same && newName == nullptr) return PlaceResult::Placed;  // already in place

  const std::string source = folders.source + WithBackslashes(name);
  const std::string dest = folders.dest + WithBackslashes(newName != nullptr ? newName : name);
  const std::string partial = PartialNameFor(dest, folders.dest);
  if (!FitsPath(source) || !FitsPath(partial)) {
    detail.Error = ERROR_FILENAME_EXCED_RANGE;
    return PlaceResult::Failed;
  }
  // No file of the product's names is ever half written: the copy goes to
  // a name of its own and takes the destination's name only when it is
  // whole. Only when a file has that name is there something to look at.
  switch (CopyIntoPlace(source, partial, dest)) {
    case Copied::Failed:
      detail.Error = GetLastError();
      return PlaceResult::Failed;
    case Copied::Placed:
      detail.Created = true;
      return PlaceResult::Placed;
    case Copied::Whole:
      break;
  }
  return PlaceOverExisting(source, partial, dest, folders.same, detail);
}

// A new file at `path`, never one that is there (a link is not followed).
bool WriteWhole(const std::string& path, const std::string& content) {
  fw::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  size_t done = 0;
  while (done < content.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  // On the disk before it takes the name: a restart now finds the old file
  // or this one, whole.
  return FlushFileBuffers(file.get()) != FALSE;
}

}  // namespace

PlaceResult PlaceContent(const std::string& content, const std::string& dest) {
  const std::string partial = dest + product::kPartialSuffix;
  if (!FitsPath(partial)) return PlaceResult::Failed;
  RemoveLeftover(partial);
  if (!WriteWhole(partial, content)) {
    DeleteFileA(partial.c_str());
    return PlaceResult::Failed;
  }
  if (fw::RenameFile(partial, dest, false)) return PlaceResult::Placed;
  PlaceDetail detail;
  return PlaceOverExisting(std::string(), partial, dest, false, detail);
}

PlaceResult PlaceOneFile(const std::string& name, const std::string& sourceFolder, const std::string& destFolder,
                         const char* newName, PlaceDetail* detail) {
  PlaceDetail ignored;
  PlaceDetail& d = detail ? *detail : ignored;
  d = PlaceDetail();
  if (!StaysInside(name) || (newName != nullptr && !StaysInside(newName))) return PlaceResult::Failed;
  Folders folders;
  if (!ResolveFolders(sourceFolder, destFolder, folders)) return PlaceResult::Failed;
  return PlaceBetween(folders, name, newName, d);
}

BOOL PlaceFile(const std::string& name, const std::string& sourceFolder, const std::string& destFolder,
               const char* newName) {
  return PlaceOneFile(name, sourceFolder, destFolder, newName) == PlaceResult::Placed;
}

PartialCopyFolder::PartialCopyFolder(const std::string& installFolder) {
  const std::string served = CanonicalFolder(installFolder);
  if (served.empty()) return;
  const std::string folder = served + product::kPartialFolderName;
  if (!FitsPath(folder + "\\")) return;
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    // Left by an interrupted run: used again only when it is a plain folder.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (!IsFolder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return;
  }
  partialFolder = folder + "\\";
  partialFolderServes = served;
}

PartialCopyFolder::~PartialCopyFolder() {
  if (partialFolder.empty()) return;
  RemovePartialCopies(partialFolderServes);
  partialFolder.clear();
  partialFolderServes.clear();
}

void CreateFolderPath(const std::string& folder) {
  for (const std::string& level : FolderLevels(folder)) CreateDirectoryA(level.c_str(), nullptr);
}

int PlaceMatchingFiles(const std::string& pattern, const std::string& sourceFolder,
                       const std::string& destFolder, std::vector<PlacedFile>* tried) {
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
  const std::string subFolder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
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
    PlaceDetail detail;
    const PlaceResult result =
        StaysInside(found) ? PlaceBetween(folders, found, nullptr, detail) : PlaceResult::Failed;
    if (tried) tried->push_back(PlacedFile{subFolder + found, result, detail});
    // A file staged for the restart is as good as placed for the files after it.
    if (result == PlaceResult::Failed) break;
    if (result == PlaceResult::Placed) ++placed;
  } while (FindNextFileA(find.get(), &entry));
  return placed;
}
