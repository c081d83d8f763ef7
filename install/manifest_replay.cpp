#include "install/manifest_replay.h"

#include <windows.h>

#include "app/path_rules.h"
#include "app/setup_state.h"
#include "framework/system_library.h"
#include "install/file_placement.h"
#include "install/wow64.h"
#include "installlog/log_format.h"

namespace {

// A renaming places one file under its new name; a pattern places every match.
// A name that would reach outside the package or the install folder places
// nothing.
void PlaceFiles(const FileSpec& parsed) {
  if (parsed.IsRenaming) {
    PlaceFile(parsed.Source, theSetupState.SourceDir, theSetupState.InstallDir, parsed.Destination.c_str());
  } else {
    PlaceMatchingFiles(parsed.Source, theSetupState.SourceDir, theSetupState.InstallDir);
  }
}

// Both sides of a renaming, or the pattern, stay inside their folders.
bool StaysInsideFolders(const FileSpec& parsed) {
  return StaysInside(parsed.Source) && (!parsed.IsRenaming || StaysInside(parsed.Destination));
}

// Whether the system already has a library of the line's source name. The
// answer comes from the system folder alone and runs none of the library's
// code: a library of that name found anywhere else (the package, the current
// folder) would run inside setup. The package's copy is moved aside meanwhile
// all the same, as it always has been.
bool SystemHasLibrary(const std::string& argument) {
  const std::string name = ParseFileSpec(argument).Source;
  const std::string packaged = JoinPath(theSetupState.SourceDir, name);
  const std::string aside = packaged + product::kProbeSuffix;
  MoveFileA(packaged.c_str(), aside.c_str());
  const bool found = fw::SystemHasLibrary(name);
  MoveFileA(aside.c_str(), packaged.c_str());
  return found;
}

}  // namespace

void ReplayManifest(const std::string& manifestPath) {
  const bool wow64 = IsWow64() != FALSE;
  LogReader manifest(manifestPath);
  if (!manifest.IsOpen()) return;
  // The install folder comes first, so that a renaming or a "Make Dir: " line
  // takes effect wherever it stands in the manifest.
  CreateFolderPath(theSetupState.InstallDir);
  std::string line, argument;
  while (manifest.NextLine(line)) {
    if (MatchPrefix(line, logprefix::kFileCopy, argument) ||
        (wow64 && MatchPrefix(line, logprefix::kFileCopyX64, argument))) {
      const FileSpec parsed = ParseFileSpec(argument);
      if (StaysInsideFolders(parsed)) PlaceFiles(parsed);
    } else if (MatchPrefix(line, logprefix::kFileCopyInd, argument)) {
      // Checked before the probe, which moves the package's copy aside and back.
      const FileSpec parsed = ParseFileSpec(argument);
      if (StaysInsideFolders(parsed) && !SystemHasLibrary(argument)) PlaceFiles(parsed);
    } else if (MatchPrefix(line, logprefix::kMakeDir, argument)) {
      // One level: the folder's parent must have been made by an earlier line.
      const std::string folder = JoinPath(theSetupState.InstallDir, WithBackslashes(argument));
      if (StaysInside(argument) && FitsPath(folder)) CreateDirectoryA(folder.c_str(), nullptr);
    }
  }
}
