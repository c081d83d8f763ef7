#include "app/setup_driver.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/command_words.h"
#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/paths.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/app.h"
#include "framework/files.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "install/install_transaction.h"
#include "installlog/log_format.h"
#include "resource_ids.h"
#include "wizard/setup_dlg.h"

namespace {

void OpenWebPage(const std::string& address) {
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW);
}

// The group of the installed copy: the folder, relative to the programs folder,
// of the last "Shell Link: " line of its install log that lies in the programs
// folder and not in the Startup folder. Empty string when the group was the
// programs folder itself; `found` false when no line qualifies.
std::string GroupFromOldLog(LogReader& log, bool& found) {
  const SetupState& s = theSetupState;
  std::string programs = GetShellFolder(ShellFolder::Programs, s.AllUsers != 0);
  std::string startup = GetShellFolder(ShellFolder::Startup, s.AllUsers != 0);
  if (programs.empty() || programs.back() != '\\') programs += '\\';
  programs = fw::LowerCaseAnsi(programs);
  startup = fw::LowerCaseAnsi(startup);

  std::string group;
  found = false;
  std::string line, link;
  while (log.NextLine(line)) {
    if (!MatchPrefix(line, logprefix::kShellLink, link)) continue;
    const std::string lower = fw::LowerCaseAnsi(link);
    if (lower.compare(0, programs.size(), programs) != 0) continue;
    if (lower.find(startup) != std::string::npos) continue;
    group = ParentFolder(link.substr(programs.size()));
    found = true;
  }
  return group;
}

// The query of the after-install page: from the first "?" of the line of
// HomePage.url that begins with "URL=http://", without the line's end.
std::string QueryFromHomePageUrl(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return std::string();
  std::string query;
  char line[260];  // at most 259 bytes a read, as the file has always been read
  while (std::fgets(line, sizeof line, file)) {
    std::string text = line;
    if (text.compare(0, 11, "URL=http://") != 0) continue;
    std::string::size_type mark = text.find('?');
    if (mark != std::string::npos) query = text.substr(mark);
    break;
  }
  std::fclose(file);
  while (!query.empty() && (query.back() == '\n' || query.back() == '\r')) query.pop_back();
  return query;
}

// The folder of "-instdir": an existing folder only (a file is no place to
// install to), as a canonical full path, since the install log, the registry
// and the uninstaller need one that does not depend on the current folder.
// Without its trailing separator ("C:" for the root, as names are appended
// with one). Empty otherwise.
std::string InstallFolderFrom(const std::string& argument) {
  if (!fw::FolderExists(argument)) return std::string();
  std::string folder = fw::FullPathName(argument);
  if (EndsWithSeparator(folder)) folder.pop_back();
  return folder;
}

void StartProduct() {
  const std::string& folder = theSetupState.InstallDir;
  // Quoted, so that a folder with blanks cannot start a program named after its first word.
  std::string commandLine = "\"" + folder + product::kProductExe + "\"";
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                     &info)) {
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
}

}  // namespace

int RunSetup() {
  SetupState& s = theSetupState;
  const std::vector<std::string> noArgs;
  const std::vector<std::string>& args = AfxGetApp() ? AfxGetApp()->Args : noArgs;

  // An installed copy decides the folder; otherwise Program Files.
  s.InstallDir = FindInstalledFolder();
  s.SourceDir = GetOwnFolder();
  if (AfxGetApp()) {
    ReadFileVersion(AfxGetApp()->ModulePath);
    DeployLog("setup %s", FormatVersions("%d.%d.%d.%d", s.ProductVersion).c_str());
  }
  DeployLog("installed copy: %s", s.InstallDir.empty() ? "none registered" : s.InstallDir.c_str());
  if (s.InstallDir.empty()) {
    s.InstallDir = GetProgramFilesFolder() + product::kProductFolder;
    s.IsNewInstall = 1;
  }

  // The command line. Only the last "-instdir" with a following argument
  // counts; the argument after it is examined as a word too.
  std::string chosenFolder;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-instdir" && i + 1 < args.size()) {
      chosenFolder = InstallFolderFrom(args[i + 1]);
    } else if (EqualsNoCase(args[i], "-runafter")) {
      s.RunAfterInstall = 1;
    } else if (EqualsNoCase(args[i], "-allusers")) {
      s.AllUsers = 1;
    } else if (EqualsNoCase(args[i], "-autostart")) {
      s.AutoStart = 1;
    } else if (EqualsNoCase(args[i], "-nodeskico")) {
      s.DesktopIcon = 0;
    }
  }
  if (!chosenFolder.empty()) s.InstallDir = chosenFolder;

  s.GroupName = product::kProductName;

  if (!s.IsNewInstall) {
    // Over an installed copy: a newer package (or a silent run) upgrades;
    // the same or an older one asks first.
    ReadFileVersion(s.InstallDir + product::kProductExe);
    const VersionNumber installed = s.ProductVersion;
    ReadFileVersion(s.SourceDir + product::kProductExe);
    const VersionNumber package = s.ProductVersion;
    if (s.Silent || PackVersion(installed) < PackVersion(package)) {
      s.IsUpgrade = 1;
    } else {
      std::string question =
          PackVersion(package) < PackVersion(installed)
              ? FormatVersions(fw::LoadResourceString(nullptr, IDS_OLDER_VERSION), installed, &package)
              : FormatVersions(fw::LoadResourceString(nullptr, IDS_SAME_VERSION), package);
      if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return product::kExitCancelled;
    }

    // An upgrade keeps the install type of the installed copy, whatever
    // "-allusers" says: its shortcuts and group are where that type put them.
    s.AllUsers =
        GetRegString(HKEY_LOCAL_MACHINE, product::kProductKey, regvalue::kAllUsers) == regvalue::kAllUsersChosen;

    // And its program group, as its install log recorded the shortcuts; a
    // name no folder can have keeps the default.
    LogReader log(s.InstallDir + product::kInstallLog);
    LogReader older(s.InstallDir + product::kOlderInstallLog);
    LogReader* oldLog = log.IsOpen() ? &log : older.IsOpen() ? &older : nullptr;
    if (oldLog) {
      bool found = false;
      std::string group = GroupFromOldLog(*oldLog, found);
      if (found && IsUsableGroupName(group)) s.GroupName = group;
    }
  } else {
    ReadFileVersion(s.SourceDir + product::kProductExe);
  }

  DeployLog("package %s: %s %s; install folder %s, group \"%s\", %s", s.SourceDir.c_str(), product::kProductExeName,
            FormatVersions("%d.%d.%d.%d", s.ProductVersion).c_str(), s.InstallDir.c_str(), s.GroupName.c_str(),
            s.IsNewInstall ? "a new installation" : s.IsUpgrade ? "an upgrade" : "the same or a newer version again");
  // A package without its manifest, or whose product carries no version,
  // is incomplete: nothing is installed from it.
  if (s.ProductVersion.Major == 0 || !fw::PathExists(s.SourceDir + product::kInstallLog)) {
    // A silent setup shows no window and opens no page: nobody may be there
    // to see them, and the deployment would wait for the box.
    DeployLog("the package is damaged (no manifest, or %s without a version): exit code %d",
              product::kProductExeName, product::kExitDamagedPackage);
    if (!s.Silent) {
      AfxMessageBox(fw::LoadResourceString(nullptr, IDS_DAMAGED_SETUP), MB_OK | MB_ICONERROR);
      OpenWebPage(product::kVendorUrl);
    }
    std::exit(product::kExitDamagedPackage);
  }

  int exitCode = 0;
  if (s.Silent) {
    if (s.IsNewInstall) s.AllUsers = 1;
    // Nobody watches a silent installation but its caller: one that did not
    // finish must not end like a success.
    exitCode = ExitCodeOf(RunInstallation());
  } else {
    // The wizard is the application's main window while it runs; it installs
    // from its ready page.
    CSetupDlg wizard;
    CWinApp* app = AfxGetApp();
    if (app) app->MainWnd = &wizard;
    const INT_PTR result = wizard.DoModal();
    if (app) app->MainWnd = nullptr;
    if (result != IDOK) return product::kExitCancelled;
    exitCode = ExitCodeOf(wizard.Outcome);
  }

  // The installed product is started, and its page opened, from its own folder.
  SetCurrentDirectoryA(s.InstallDir.c_str());

  // The vendor's after-install page, for a new installation or an upgrade
  // only, and not after a silent one.
  if (!s.Silent && (s.IsNewInstall || s.IsUpgrade)) {
    std::string query = QueryFromHomePageUrl(s.InstallDir + product::kHomePageUrl);
    OpenWebPage(std::string(product::kVendorUrl) +
                (query.empty() ? product::kInstalledPage : product::kInstallScriptPage + query));
  }

  if (s.RunAfterInstall) StartProduct();
  return exitCode;
}
