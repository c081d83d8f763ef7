#include "install/install_transaction.h"

#include <cstdio>
#include <cstdlib>

#include "app/ascii.h"
#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/paths.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"
#include "install/file_placement.h"
#include "install/manifest_replay.h"
#include "install/shortcuts.h"
#include "installlog/install_record.h"
#include "installlog/log_format.h"
#include "resource_ids.h"
#include "uninstall/log_removal.h"

namespace {

// The largest manifest read whole for the install log: far beyond any
// package's list of files.
constexpr DWORD kLargestManifest = 64 * 1024 * 1024;

// Makes one shortcut; one that cannot be made is noted in the outcome.
void MakeShortcut(const std::string& target, const std::string& link, const char* workFolder, std::string& log,
                  InstallOutcome& outcome) {
  const HRESULT result = CreateShortcut(target, link, workFolder, &log);
  if (FAILED(result)) outcome.ShortcutsMissing.push_back(link);
  DeployLog("shortcut %s: %s (0x%08lx)", SUCCEEDED(result) ? "made" : "NOT MADE", link.c_str(),
            static_cast<unsigned long>(result));
}

void CreateGroupShortcuts(const std::string& groupFolder, std::string& log, InstallOutcome& outcome) {
  const SetupState& s = theSetupState;
  const std::string in = groupFolder + "\\";
  MakeShortcut(s.InstallDir + product::kProductExe, in + LoadResString(IDS_PRODUCT_NAME) + product::kLinkExtension,
               product::kAppDataReference, log, outcome);
  MakeShortcut(s.InstallDir + product::kHelpFile, in + LoadResString(IDS_HELP_SHORTCUT) + product::kLinkExtension,
               nullptr, log, outcome);
  MakeShortcut(s.InstallDir + product::kReadmeFile, in + LoadResString(IDS_README_SHORTCUT) + product::kLinkExtension,
               nullptr, log, outcome);
  MakeShortcut(s.InstallDir + product::kUninstallerExe,
               in + LoadResString(IDS_UNINSTALL_SHORTCUT) + product::kLinkExtension, nullptr, log, outcome);
}

// The desktop or Startup shortcut to the product. A missing folder value would
// put the link at the root of the current drive, so none is made then.
void CreateProductShortcut(const std::string& folder, std::string& log, InstallOutcome& outcome) {
  const std::string link = folder + "\\" + LoadResString(IDS_PRODUCT_NAME) + product::kLinkExtension;
  if (folder.empty()) {
    outcome.ShortcutsMissing.push_back(link);
    return;
  }
  MakeShortcut(theSetupState.InstallDir + product::kProductExe, link, product::kAppDataReference, log, outcome);
}

// The program group as a folder below the programs folder, or empty for the
// programs folder itself: a name that would reach elsewhere (a ".." part, a
// drive, a server) or make a path too long for the system is no group.
std::string GroupBelow(const std::string& programs, const std::string& group) {
  if (group.empty() || !StaysInside(group) || !FitsPath(programs + "\\" + group)) return std::string();
  return group;
}

// The group folder and its shortcuts, the desktop and Startup shortcuts,
// each recorded in `log` once made.
void CreateShortcuts(std::string& log, InstallOutcome& outcome) {
  SetupState& s = theSetupState;
  // The programs folder; an unusable all-users folder makes this a
  // current-user install.
  std::string programs;
  if (s.AllUsers) {
    programs = GetShellFolder(ShellFolder::Programs, true);
    if (programs.size() < 4) s.AllUsers = 0;
  }
  if (!s.AllUsers) programs = GetShellFolder(ShellFolder::Programs, false);

  // The program group. Without a programs folder the group would land at the
  // root of the current drive: no group then.
  s.GroupName = GroupBelow(programs, TrimmedFolderName(s.GroupName));
  if (programs.empty()) {
    outcome.ShortcutsMissing.push_back(s.GroupName);
  } else {
    for (size_t i = 1; i < s.GroupName.size(); ++i)
      if (s.GroupName[i] == '\\') CreateDirectoryA((programs + "\\" + s.GroupName.substr(0, i)).c_str(), nullptr);
    std::string groupFolder = programs;
    if (!s.GroupName.empty()) {
      groupFolder += "\\" + s.GroupName;
      CreateDirectoryA(groupFolder.c_str(), nullptr);
      AppendLogText(log, logprefix::kMadeDir + groupFolder);
    }
    // An empty group name puts the shortcuts straight into the programs
    // folder, which is not ours to remove, so it is not logged as made.
    if (fw::FolderExists(groupFolder))
      CreateGroupShortcuts(groupFolder, log, outcome);
    else
      outcome.ShortcutsMissing.push_back(groupFolder);
  }

  // The desktop and Startup shortcuts, logged after the group's.
  if (s.DesktopIcon) CreateProductShortcut(GetShellFolder(ShellFolder::Desktop, s.AllUsers != 0), log, outcome);
  if (s.AutoStart) CreateProductShortcut(GetShellFolder(ShellFolder::Startup, s.AllUsers != 0), log, outcome);
}

// The "Made Dir: " and "Shell Link: " lines of an earlier install log: the
// shortcuts that stay when this installation makes none of its own.
void CarryShortcutLines(const std::string& oldLog, std::string& log) {
  LogReader reader(oldLog);
  std::string line, argument;
  while (reader.NextLine(line)) {
    if (MatchPrefix(line, logprefix::kMadeDir, argument) || MatchPrefix(line, logprefix::kShellLink, argument))
      AppendLogText(log, line);
  }
}

// Today as the list of installed programs writes dates: yyyymmdd.
std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

void WriteRegistryValues(std::uint64_t placedBytes) {
  const SetupState& s = theSetupState;
  HKEY hklm = HKEY_LOCAL_MACHINE;
  SetRegString(hklm, product::kProductKey, regvalue::kAllUsers,
               s.AllUsers ? regvalue::kAllUsersChosen : regvalue::kCurrentUserChosen);
  SetRegString(hklm, product::kProductKey, regvalue::kInstalledPath, s.InstallDir);
  SetRegString(hklm, product::kAppPathsKey, nullptr, s.InstallDir + product::kProductExe);
  SetRegString(hklm, product::kUninstallKey, "Contact", "Support");
  SetRegString(hklm, product::kUninstallKey, "DisplayName", LoadResString(IDS_PRODUCT_NAME));
  SetRegString(hklm, product::kUninstallKey, "DisplayVersion", FormatVersionShort(s.ProductVersion));
  SetRegString(hklm, product::kUninstallKey, "Publisher", product::kPublisher);
  // Quoted: the folder may hold blanks, and whoever runs the value must not
  // start a program named after the path's first word.
  SetRegString(hklm, product::kUninstallKey, "UninstallString",
               "\"" + s.InstallDir + product::kUninstallerExe + "\"");
  SetRegString(hklm, product::kUninstallKey, "URLInfoAbout", product::kVendorUrl);
  // What the list of installed programs and deployment tools read besides:
  // how to uninstall without a question, where and how large the product is,
  // its icon and date, and that it offers neither Change nor Repair.
  SetRegString(hklm, product::kUninstallKey, "QuietUninstallString",
               "\"" + s.InstallDir + product::kUninstallerExe + "\" -s");
  SetRegString(hklm, product::kUninstallKey, "InstallLocation", s.InstallDir);
  SetRegString(hklm, product::kUninstallKey, "DisplayIcon", s.InstallDir + product::kProductExe);
  SetRegDword(hklm, product::kUninstallKey, "EstimatedSize", static_cast<DWORD>((placedBytes + 1023) / 1024));
  SetRegString(hklm, product::kUninstallKey, "InstallDate", Today());
  SetRegDword(hklm, product::kUninstallKey, "NoModify", 1);
  SetRegDword(hklm, product::kUninstallKey, "NoRepair", 1);
  SetRegDword(hklm, product::kUninstallKey, "VersionMajor", s.ProductVersion.Major);
  SetRegDword(hklm, product::kUninstallKey, "VersionMinor", s.ProductVersion.Minor);
  DeployLog("registered in the list of installed programs: %s %s in %s", product::kProductName,
            FormatVersionShort(s.ProductVersion).c_str(), s.InstallDir.c_str());
}

// The manifest as shipped, byte for byte: the start of the install log.
bool ReadManifest(const std::string& path, std::string& content) {
  fw::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kLargestManifest) return false;
  content.assign(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), &content[done], static_cast<DWORD>(content.size() - done), &read, nullptr) ||
        read == 0)
      return false;
    done += read;
  }
  return true;
}

// What the previous installation in `folder` placed: the record of its
// install log, or, for a log of an earlier setup that keeps none, the files
// its file lines name there now (what its own removal would take).
std::vector<std::string> PreviousRecord(const std::string& folder) {
  {
    LogReader log(folder + product::kInstallLog);
    const InstalledRecord record = ReadInstalledRecord(log);
    if (record.Present) return record.Names;
  }
  std::vector<std::string> names;
  const char* const prefixes[] = {logprefix::kFileCopy, logprefix::kFileCopyX64, logprefix::kFileCopyInd,
                                  logprefix::kFileOverwrite, logprefix::kFileDel};
  for (const char* logName : {product::kOlderInstallLog, product::kInstallLog}) {
    LogReader log(folder + logName);
    std::string line, argument;
    while (log.NextLine(line)) {
      for (const char* prefix : prefixes) {
        if (!MatchPrefix(line, prefix, argument)) continue;
        const std::string pattern = DeletionPattern(argument);
        if (!StaysInside(pattern) || PassesThroughLink(folder, pattern)) continue;
        ForEachMatchingFile(folder, pattern, [&names](const FoundFile& file) {
          names.push_back(file.Name);
          return true;
        });
      }
    }
  }
  return names;
}

// The record of this installation: what it placed (staged files too), and
// what the previous one placed that is still there.
std::vector<std::string> Record(const ReplayOutcome& replay) {
  const std::string& folder = theSetupState.InstallDir;
  std::vector<std::string> placed;
  for (const PlacedFile& file : replay.Files)
    if (file.Result != PlaceResult::Failed) placed.push_back(file.Name);
  return CarryRecordForward(placed, PreviousRecord(folder), [&folder](const std::string& name) {
    const DWORD attributes = GetFileAttributesA(JoinPath(folder, name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  });
}

bool IsProductExecutable(const std::string& relativeName) {
  return EqualsNoCase(relativeName, product::kProductExeName);
}

// A new installation that could not place the product takes away what it
// made: the files new to the folder, then its folders where they are empty,
// the deepest first.
void TakeBackNewInstallation(const ReplayOutcome& replay) {
  const std::string& folder = theSetupState.InstallDir;
  for (const PlacedFile& file : replay.Files)
    if (file.Result == PlaceResult::Placed && file.Detail.Created) DeleteFileA(JoinPath(folder, file.Name).c_str());
  for (auto made = replay.MadeFolders.rbegin(); made != replay.MadeFolders.rend(); ++made)
    RemoveDirectoryA(made->c_str());
}

}  // namespace

int ExitCodeOf(const InstallOutcome& outcome) {
  if (!outcome.Succeeded()) return product::kExitFailed;
  return outcome.RestartNeeded() ? product::kExitRestartNeeded : 0;
}

InstallOutcome RunInstallation() {
  SetupState& s = theSetupState;
  InstallOutcome outcome;
  const std::string installLog = s.InstallDir + product::kInstallLog;
  const std::string olderLog = s.InstallDir + product::kOlderInstallLog;
  const std::string manifest = s.SourceDir + product::kInstallLog;

  // Nothing is changed on a volume that cannot take the whole installation.
  outcome.Room = CheckRoomForInstallation();
  DeployLog("room in %s: %llu bytes needed, %llu free", s.InstallDir.c_str(),
            static_cast<unsigned long long>(outcome.Room.Needed), static_cast<unsigned long long>(outcome.Room.Free));
  if (!outcome.Room.Enough) {
    DeployLog("too little room: nothing changed");
    return outcome;
  }
  outcome.Ran = true;

  // What the new package retires goes before anything is placed, so that
  // nothing placed below is removed again.
  if (!s.IsNewInstall) RemoveListedFiles(manifest, s.InstallDir, logprefix::kFileDel);

  const ReplayOutcome replay = ReplayManifest(manifest);
  for (const std::string& folder : replay.MadeFolders) DeployLog("folder made: %s", folder.c_str());
  for (const PlacedFile& file : replay.Files) {
    if (file.Result == PlaceResult::Failed)
      DeployLog("file NOT PLACED: %s (error %lu)", file.Name.c_str(), file.Detail.Error);
    else if (file.Result == PlaceResult::Staged)
      DeployLog("file staged: %s (in use; its new copy takes its place at the restart)", file.Name.c_str());
    else if (file.Detail.MovedAside)
      DeployLog("file placed: %s (the copy in use moved aside, deleted at the restart)", file.Name.c_str());
    else
      DeployLog("file placed: %s", file.Name.c_str());
    if (file.Result == PlaceResult::Failed) outcome.NotPlaced.push_back(file.Name);
    if (file.Result == PlaceResult::Staged) ++outcome.Staged;
    if (file.Detail.MovedAside) ++outcome.MovedAside;
    if (file.Result != PlaceResult::Failed && IsProductExecutable(file.Name)) outcome.ProductPlaced = true;
  }

  if (!outcome.ProductPlaced && s.IsNewInstall) {
    // Nothing of a product that cannot run is left behind or registered.
    DeployLog("%s was not placed: what this installation placed is taken back", product::kProductExeName);
    TakeBackNewInstallation(replay);
    return outcome;
  }
  if (!outcome.ProductPlaced)
    DeployLog("%s was not placed: the earlier copy's shortcuts and registration stay", product::kProductExeName);

  // The install log: the manifest as shipped, then what this installation
  // made besides the files.
  std::string log;
  if (!ReadManifest(manifest, log)) outcome.LogMissing = true;
  AppendLogText(log, "");
  if (outcome.ProductPlaced) {
    // The earlier copy's shortcuts and group give way to this one's.
    if (!s.IsNewInstall) {
      RemoveLinksAndMadeDirs(olderLog);
      RemoveLinksAndMadeDirs(installLog);
    }
    CreateShortcuts(log, outcome);
  } else {
    // Its shortcuts lead to the earlier copy, which is still there.
    CarryShortcutLines(fw::PathExists(installLog) ? installLog : olderLog, log);
  }
  // What the uninstaller is to remove, exactly: the files placed, by this
  // installation and the earlier ones.
  AppendRecord(log, Record(replay));

  // Whole or not at all: a log cut short would have the uninstaller leave
  // files behind. A log held open is staged for the restart.
  if (!outcome.LogMissing) {
    const PlaceResult written = PlaceContent(log, installLog);
    if (written == PlaceResult::Failed) outcome.LogMissing = true;
    if (written == PlaceResult::Staged) ++outcome.Staged;
    DeployLog("install log %s: %s", written == PlaceResult::Failed   ? "NOT WRITTEN"
                                    : written == PlaceResult::Staged ? "staged for the restart"
                                                                      : "written",
              installLog.c_str());
  }

  // The registry, always under HKLM, whichever install type: the uninstaller
  // and the next setup look there. Only for a product that can run.
  if (outcome.ProductPlaced) WriteRegistryValues(outcome.Room.Placed);

  // A settings file beside the self-extracting archive replaces the installed one.
  if (const char* archive = std::getenv(product::kSfxVariable)) {
    std::string folder = ParentFolder(archive);
    if (!folder.empty()) PlaceFile(product::kSettingsFileName, folder, s.InstallDir, nullptr);
  }
  return outcome;
}
