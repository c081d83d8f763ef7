#include "install/install_transaction.h"

#include <cstdlib>

#include "app/path_rules.h"
#include "app/paths.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "install/file_placement.h"
#include "install/manifest_replay.h"
#include "install/shortcuts.h"
#include "installlog/log_format.h"
#include "resource_ids.h"
#include "uninstall/log_removal.h"

namespace {

void CreateGroupShortcuts(const std::string& groupFolder, const std::string& log) {
  const SetupState& s = theSetupState;
  const std::string in = groupFolder + "\\";
  CreateShortcut(s.InstallDir + product::kProductExe, in + LoadResString(IDS_PRODUCT_NAME) + product::kLinkExtension,
                 product::kAppDataReference, log);
  CreateShortcut(s.InstallDir + product::kHelpFile, in + LoadResString(IDS_HELP_SHORTCUT) + product::kLinkExtension,
                 nullptr, log);
  CreateShortcut(s.InstallDir + product::kReadmeFile,
                 in + LoadResString(IDS_README_SHORTCUT) + product::kLinkExtension, nullptr, log);
  CreateShortcut(s.InstallDir + product::kUninstallerExe,
                 in + LoadResString(IDS_UNINSTALL_SHORTCUT) + product::kLinkExtension, nullptr, log);
}

// The desktop or Startup shortcut to the product. A missing folder value would
// put the link at the root of the current drive, so none is made then.
void CreateProductShortcut(const std::string& folder, const std::string& log) {
  if (folder.empty()) return;
  CreateShortcut(theSetupState.InstallDir + product::kProductExe,
                 folder + "\\" + LoadResString(IDS_PRODUCT_NAME) + product::kLinkExtension,
                 product::kAppDataReference, log);
}

// The program group as a folder below the programs folder, or empty for the
// programs folder itself: a name that would reach elsewhere (a ".." part, a
// drive, a server) or make a path too long for the system is no group.
std::string GroupBelow(const std::string& programs, const std::string& group) {
  if (group.empty() || !StaysInside(group) || !FitsPath(programs + "\\" + group)) return std::string();
  return group;
}

void WriteRegistryValues() {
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
}

}  // namespace

int RunInstallation() {
  SetupState& s = theSetupState;
  const std::string installLog = s.InstallDir + product::kInstallLog;
  const std::string manifest = s.SourceDir + product::kInstallLog;

  // What the installed copy made and the new package retires goes first, so
  // that nothing placed below is removed again.
  if (!s.IsNewInstall) {
    RemoveLinksAndMadeDirs(s.InstallDir + product::kOlderInstallLog);
    RemoveLinksAndMadeDirs(installLog);
    RemoveListedFiles(manifest, s.InstallDir, logprefix::kFileDel);
  }

  // Files, then the manifest becomes the install log. An install log held
  // open is replaced at the next restart by its staged copy: what this
  // installation adds goes into that copy.
  ReplayManifest(manifest);
  const PlaceResult logPlacement = PlaceOneFile(product::kInstallLogName, s.SourceDir, s.InstallDir, nullptr);
  const std::string log = logPlacement == PlaceResult::Staged ? installLog + product::kNewSuffix : installLog;
  AppendLogLine(log, "");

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
  if (!programs.empty()) {
    for (size_t i = 1; i < s.GroupName.size(); ++i)
      if (s.GroupName[i] == '\\') CreateDirectoryA((programs + "\\" + s.GroupName.substr(0, i)).c_str(), nullptr);
    std::string groupFolder = programs;
    if (!s.GroupName.empty()) {
      groupFolder += "\\" + s.GroupName;
      CreateDirectoryA(groupFolder.c_str(), nullptr);
      AppendLogLine(log, logprefix::kMadeDir + groupFolder);
    }
    // An empty group name puts the shortcuts straight into the programs
    // folder, which is not ours to remove, so it is not logged as made.
    if (fw::PathExists(groupFolder)) CreateGroupShortcuts(groupFolder, log);
  }

  // The desktop and Startup shortcuts, logged after the group's.
  if (s.DesktopIcon) CreateProductShortcut(GetShellFolder(ShellFolder::Desktop, s.AllUsers != 0), log);
  if (s.AutoStart) CreateProductShortcut(GetShellFolder(ShellFolder::Startup, s.AllUsers != 0), log);

  // The registry, always under HKLM, whichever install type: the uninstaller
  // and the next setup look there.
  WriteRegistryValues();

  // A settings file beside the self-extracting archive replaces the installed one.
  if (const char* archive = std::getenv(product::kSfxVariable)) {
    std::string folder = ParentFolder(archive);
    if (!folder.empty()) PlaceFile(product::kSettingsFileName, folder, s.InstallDir, nullptr);
  }
  return 0;
}
