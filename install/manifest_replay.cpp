#include "install/manifest_replay.h"

#include <windows.h>

#include <functional>
#include <map>

#include "app/ascii.h"
#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/setup_state.h"
#include "framework/strings.h"
#include "framework/system_library.h"
#include "install/wow64.h"
#include "installlog/log_format.h"
#include "uninstall/log_removal.h"

namespace {

// Both sides of a renaming, or the pattern, stay inside their folders.
bool StaysInsideFolders(const FileSpec& parsed) {
  return StaysInside(parsed.Source) && (!parsed.IsRenaming || StaysInside(parsed.Destination));
}

enum class LineKind {
  Place,           // "File Copy: ", and "File Copy x64: " under WOW64
  PlaceIfNoLibrary,  // "File Copy ind: "
  MakeDir,         // "Make Dir: ", relative to the install folder
};

// The manifest's lines that act, in file order, with their arguments; names
// that leave their folders are passed over here, for every reader alike.
bool ForEachActingLine(const std::string& manifestPath,
                       const std::function<void(LineKind, const std::string& argument, const std::string& line)>& act) {
  LogReader manifest(manifestPath);
  if (!manifest.IsOpen()) return false;
  const bool wow64 = IsWow64() != FALSE;
  std::string line, argument;
  while (manifest.NextLine(line)) {
    if (MatchPrefix(line, logprefix::kFileCopy, argument) ||
        (wow64 && MatchPrefix(line, logprefix::kFileCopyX64, argument))) {
      if (StaysInsideFolders(ParseFileSpec(argument))) act(LineKind::Place, argument, line);
    } else if (MatchPrefix(line, logprefix::kFileCopyInd, argument)) {
      if (StaysInsideFolders(ParseFileSpec(argument))) act(LineKind::PlaceIfNoLibrary, argument, line);
    } else if (MatchPrefix(line, logprefix::kMakeDir, argument)) {
      if (StaysInside(argument)) act(LineKind::MakeDir, argument, line);
    }
  }
  return true;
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

// A renaming places one file under its new name; a pattern places every match.
void PlaceFiles(const FileSpec& parsed, ReplayOutcome& outcome) {
  const SetupState& s = theSetupState;
  // Nothing is written through a link below the install folder: what lies
  // behind it is not the installation's.
  const std::string& destination = parsed.IsRenaming ? parsed.Destination : parsed.Source;
  if (PassesThroughLink(s.InstallDir, destination)) {
    PlaceDetail detail;
    detail.Error = ERROR_ACCESS_DENIED;
    outcome.Files.push_back(PlacedFile{WithBackslashes(destination), PlaceResult::Failed, detail});
    return;
  }
  if (parsed.IsRenaming) {
    PlaceDetail detail;
    const PlaceResult result =
        PlaceOneFile(parsed.Source, s.SourceDir, s.InstallDir, parsed.Destination.c_str(), &detail);
    outcome.Files.push_back(PlacedFile{WithBackslashes(parsed.Destination), result, detail});
    return;
  }
  PlaceMatchingFiles(parsed.Source, s.SourceDir, s.InstallDir, &outcome.Files);
}

void MakeFolder(const std::string& folder, ReplayOutcome& outcome) {
  if (CreateDirectoryA(folder.c_str(), nullptr)) outcome.MadeFolders.push_back(folder);
}

// The sizes of the files of one folder, by name in lower case: one search
// per folder instead of one look-up per file.
using FolderSizes = std::map<std::string, std::uint64_t>;
const FolderSizes& SizesIn(const std::string& folder, std::map<std::string, FolderSizes>& known) {
  const std::string key = fw::LowerCaseAnsi(folder);
  auto found = known.find(key);
  if (found != known.end()) return found->second;
  FolderSizes& sizes = known[key];
  ForEachMatchingFile(folder, "*", [&sizes](const FoundFile& file) {
    sizes[fw::LowerCaseAnsi(file.Name)] = file.Bytes;
    return true;
  });
  return sizes;
}

}  // namespace

ReplayOutcome ReplayManifest(const std::string& manifestPath) {
  ReplayOutcome outcome;
  const SetupState& s = theSetupState;
  // The install folder comes first, so that a renaming or a "Make Dir: " line
  // takes effect wherever it stands in the manifest.
  if (!LogReader(manifestPath).IsOpen()) return outcome;
  for (const std::string& level : FolderLevels(s.InstallDir)) MakeFolder(level, outcome);
  const PartialCopyFolder partials(s.InstallDir);
  ForEachActingLine(manifestPath, [&](LineKind kind, const std::string& argument, const std::string& line) {
    DeployLog("manifest: %s", line.c_str());
    switch (kind) {
      case LineKind::PlaceIfNoLibrary:
        if (SystemHasLibrary(argument)) return;
        [[fallthrough]];  // no library of that name: the line places its file
      case LineKind::Place:
        PlaceFiles(ParseFileSpec(argument), outcome);
        return;
      case LineKind::MakeDir: {
        // One level: the folder's parent must have been made by an earlier line.
        const std::string folder = JoinPath(s.InstallDir, WithBackslashes(argument));
        if (FitsPath(folder) && !PassesThroughLink(s.InstallDir, argument)) MakeFolder(folder, outcome);
        return;
      }
    }
  });
  return outcome;
}

std::vector<PlannedFile> PlanManifest(const std::string& manifestPath) {
  const SetupState& s = theSetupState;
  std::vector<PlannedFile> planned;
  std::map<std::string, FolderSizes> installed;
  auto plan = [&](const std::string& destination, std::uint64_t bytes) {
    PlannedFile file;
    file.NewBytes = bytes;
    const std::string::size_type slash = destination.rfind('\\');
    const std::string folder =
        slash == std::string::npos ? s.InstallDir : JoinPath(s.InstallDir, destination.substr(0, slash));
    const FolderSizes& sizes = SizesIn(folder, installed);
    auto old = sizes.find(fw::LowerCaseAnsi(slash == std::string::npos ? destination : destination.substr(slash + 1)));
    if (old != sizes.end()) {
      file.Replaces = true;
      file.OldBytes = old->second;
    }
    planned.push_back(file);
  };
  ForEachActingLine(manifestPath, [&](LineKind kind, const std::string& argument, const std::string&) {
    if (kind == LineKind::MakeDir) return;
    const FileSpec parsed = ParseFileSpec(argument);
    ForEachMatchingFile(s.SourceDir, parsed.Source, [&](const FoundFile& file) {
      plan(parsed.IsRenaming ? WithBackslashes(parsed.Destination) : file.Name, file.Bytes);
      // A renaming names one file and takes no wildcards.
      return !parsed.IsRenaming;
    });
  });
  return planned;
}
