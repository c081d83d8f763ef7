// Copying package files into the install folder, with care for files in use.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A file in use is replaced at the next restart.
#include "app/restart_list.h"

// What became of one file.
enum class PlaceResult {
  Placed,  // written, or nothing needed doing
  Staged,  // in use: the new copy waits beside it as ".new" for the next restart
  Failed,  // nothing written
};

// One file that a placement tried: its name relative to the destination
// folder ("Samples\\a.ls6"), and what became of it.
// How a file was placed, beyond the result.
struct PlaceDetail {
  bool Created = false;     // no file of that name was there before
  bool MovedAside = false;  // the file it replaced was in use: moved to ".old", deleted at the restart
  unsigned long Error = 0;  // the system's error of a placement that failed
};

struct PlacedFile {
  std::string Name;
  PlaceResult Result;
  PlaceDetail Detail;
};

// Copies sourceFolder\name to destFolder\(newName or name). The copy is
// written under the destination's name + ".lmtmp", beside it or in the
// folder of partial copies (PartialCopyFolder), and renamed onto it only
// when whole, so the destination is at every moment the old file or
// the new one; a copy that fails (a full disk, a source that cannot be read)
// is deleted and leaves the destination as it was. A destination in use is
// moved aside (".old", deleted at restart) once its successor is whole, and
// gets its name back when the successor cannot take it; when it cannot be
// moved, the new copy is staged as ".new" to replace it at restart; when the
// staged copy or its restart-time registration cannot be made, nothing is
// staged and the file in use stays. Names that do not stay inside their folders (StaysInside),
// paths of 260 bytes or more, a source or destination that is a folder, and a
// missing source fail with nothing touched. Within one folder (compared as
// canonical full paths) without a new name, and for a destination that is the
// source file itself, nothing needs doing.
// `detail`, when given, tells how.
PlaceResult PlaceOneFile(const std::string& name, const std::string& sourceFolder, const std::string& destFolder,
                         const char* newName, PlaceDetail* detail = nullptr);

// PlaceOneFile as a flag: nonzero when placed or nothing needed doing; 0
// otherwise (also when staged).
BOOL PlaceFile(const std::string& name, const std::string& sourceFolder,
               const std::string& destFolder, const char* newName);

// Copies every file that matches `pattern` (wildcards in its last part,
// optional folder part, "/" read as "\") from sourceFolder to destFolder,
// creating destFolder first when missing. A match that is a folder is passed
// over, and so is a file staged for the restart; the first file that fails
// ends the copy. Returns the number of files placed; 0 for a pattern that does
// not stay inside its folder.
// Each file tried is added to `tried` when given, the one that failed too.
int PlaceMatchingFiles(const std::string& pattern, const std::string& sourceFolder,
                       const std::string& destFolder, std::vector<PlacedFile>* tried = nullptr);

// Writes `content` as the file `dest` the way a copy is placed: whole under
// dest + ".lmtmp" first and flushed, then renamed onto `dest`, which is moved
// aside or staged for the restart when it is in use. Failed leaves `dest` as
// it was and no ".lmtmp" file behind.
PlaceResult PlaceContent(const std::string& content, const std::string& dest);

// While it lives, placements into `installFolder` and below write their
// partial copies into its folder "LmSetup.lmtmp" instead of beside each
// destination: on the same volume, so that the rename is still one step,
// and in a folder that holds one file at a time, where a new name is quick
// to make (Wine reads a whole folder to make sure a name is new). Not used
// when that name is taken by anything but a plain folder (a link is never
// written through). Gone with what an interrupted run left in it when the
// object ends.
class PartialCopyFolder {
 public:
  explicit PartialCopyFolder(const std::string& installFolder);
  ~PartialCopyFolder();
  PartialCopyFolder(const PartialCopyFolder&) = delete;
  PartialCopyFolder& operator=(const PartialCopyFolder&) = delete;
};

// Makes `folder` with all its missing parents. Results are not examined.
void CreateFolderPath(const std::string& folder);
