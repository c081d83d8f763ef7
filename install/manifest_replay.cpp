#include "install/manifest_replay.h"

#include <windows.h>

#include <functional>
#include <map>

#include "app/ascii.h"
#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/setup_state.h"
#include "framework/handles.h"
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
    ++outcome.FailedLines;
    return;
  }
  if (parsed.IsRenaming) {
    PlaceDetail detail;
    const PlaceResult result =
        PlaceOneFile(parsed.Source, s.SourceDir, s.InstallDir, parsed.Destination.c_str(), &detail);
    outcome.Files.push_back(PlacedFile{WithBackslashes(parsed.Destination), result, detail});
    if (result == PlaceResult::Failed) ++outcome.FailedLines;
    return;
  }
  const size_t before = outcome.Files.size();
  PlaceMatchingFiles(parsed.Source, s.SourceDir, s.InstallDir, &outcome.Files);
  // A pattern that matches nothing has nothing to place; one whose copy
  // failed ended there.
  if (outcome.Files.size() > before && outcome.Files.back().Result == PlaceResult::Failed) ++outcome.FailedLines;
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
  WIN32_FIND_DATAA entry;
  const std::string search = FolderPrefix(folder) + "*";
  fw::UniqueFind find(FitsPath(search) ? FindFirstFileA(search.c_str(), &entry) : INVALID_HANDLE_VALUE);
  if (find) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      sizes[fw::LowerCaseAnsi(entry.cFileName)] =
          (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    } while (FindNextFileA(find.get(), &entry));
  }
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
    const std::string pattern = WithBackslashes(parsed.Source);
    const std::string search = JoinPath(s.SourceDir, pattern);
    WIN32_FIND_DATAA entry;
    fw::UniqueFind find(FitsPath(search) ? FindFirstFileA(search.c_str(), &entry) : INVALID_HANDLE_VALUE);
    if (!find) return;
    const std::string::size_type slash = pattern.rfind('\\');
    const std::string subFolder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      const std::uint64_t bytes = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
      plan(parsed.IsRenaming ? WithBackslashes(parsed.Destination) : subFolder + entry.cFileName, bytes);
      // A renaming names one file and takes no wildcards.
      if (parsed.IsRenaming) break;
    } while (FindNextFileA(find.get(), &entry));
  });
  return planned;
}
