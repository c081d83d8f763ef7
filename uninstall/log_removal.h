// Removal of what an install log or a package manifest records. Nothing here
// stops at a failure: an item that cannot be removed stays, and the next
// follows. Paths of more than 259 characters are left alone, and so is every
// name of a log that would reach outside the folder it belongs in, and every
// name whose way below that folder passes a link (a reparse point): nothing is
// removed through one, and a link is removed as itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What removal does to the file system. The uninstaller removes; a preview
// only notes what would go, and answers what follows as if it had gone.
class RemovalActions {
 public:
  virtual ~RemovalActions() = default;
  // Deletes a file as DeleteFileA does: a read-only one stays. True when it went.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Deletes a file that a folder search found with `attributes`, read-only
  // and hidden ones too (those two are cleared first). True when it went.
  virtual bool RemoveFoundFile(const std::string& path, unsigned long attributes) = 0;
  // Removes a folder that is empty. True when it went.
  virtual bool RemoveFolder(const std::string& path) = 0;
};

// The actions of the uninstaller: DeleteFileA and RemoveDirectoryA. A file
// that is in use (a program holds it, or runs from it) is registered for
// deletion at the next restart instead, and counted; so is one that cannot
// be deleted at all.
class SystemRemovalActions : public RemovalActions {
 public:
  bool RemoveFile(const std::string& path) override;
  bool RemoveFoundFile(const std::string& path, unsigned long attributes) override;
  bool RemoveFolder(const std::string& path) override;

  // Files that stay until the next restart deletes them.
  std::vector<std::string> AtRestart;
  // Files that could be neither deleted nor registered for the restart.
  std::vector<std::string> Stayed;

 private:
  bool Failed(const std::string& path);
};

// The uninstaller's actions for callers that need no account of them.
RemovalActions& SystemRemoval();

// True when a folder between `folder` and the last part of `relativeName`
// ("Samples" of "Samples\a.ls6") is a link: whatever lies behind it is not
// the installation's.
bool PassesThroughLink(const std::string& folder, const std::string& relativeName);

// A file that a folder search found: its name relative to the folder searched
// ("Sub\a.txt" for the pattern "Sub/*.txt"), and what the search read of it.
struct FoundFile {
  std::string Name;
  unsigned long Attributes = 0;
  std::uint64_t Bytes = 0;
};

// Calls `found` for each file of `folder` that `pattern` matches (wildcards
// and a relative folder part allowed, "/" read as "\"), folders left out,
// until `found` returns false. Nothing is searched when `folder` is empty or
// the pattern does not stay inside it (StaysInside); a file whose path would
// not fit the buffers, or whose name does not stay inside, is passed over.
// Links on the way are the caller's to refuse (PassesThroughLink).
void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<bool(const FoundFile&)>& found);

// Deletes the log's "Shell Link: " files (full paths ending in ".lnk" only),
// then removes each "Made Dir: " folder and its parents as long as each comes
// away, provided the folder lies below one of the programs folders: all
// users', the current user's, and every loaded profile's. The climb stops
// below that programs folder. Does nothing when the log cannot be read.
void RemoveLinksAndMadeDirs(const std::string& logPath);

// The same with the programs folders given.
void RemoveLinksAndMadeDirs(const std::string& logPath, const std::vector<std::string>& programsFolders,
                            RemovalActions& actions = SystemRemoval());

// Deletes from `folder` what the log's file lines name (only lines beginning
// with `prefix` when given, else every file line kind), then removes the
// "Make Dir: " folders below `folder` that are empty by then, in file order.
void RemoveListedFiles(const std::string& logPath, const std::string& folder, const char* prefix,
                       RemovalActions& actions = SystemRemoval());

// Deletes from `folder` exactly the files that the log's "Installed File: "
// lines record, read-only ones too, and what its "File Overwrite: " lines
// name (files the product itself makes), then removes its "Make Dir: "
// folders where they are empty, in file order. A file of the user's is
// never touched. False, with nothing done, when the log holds no record (an
// installation by an earlier setup): RemoveListedFiles is its removal.
bool RemoveRecordedFiles(const std::string& logPath, const std::string& folder, RemovalActions& actions);

// Takes away what an interrupted installation left in `installFolder`'s
// folder of partial copies ("LmSetup.lmtmp"), and the folder. A link in its
// place goes as the link.
void RemovePartialCopies(const std::string& installFolder, RemovalActions& actions = SystemRemoval());

// Deletes the files of `folder` that match `pattern` (wildcards and a relative
// folder part allowed, "/" read as "\"), read-only and hidden ones too. Returns
// how many went; 0 when none matched, when `folder` is not a full path, or when
// the pattern does not stay inside the folder (StaysInside).
int DeleteMatchingFiles(const std::string& folder, const std::string& pattern,
                        RemovalActions& actions = SystemRemoval());
