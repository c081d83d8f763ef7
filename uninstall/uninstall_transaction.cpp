#include "uninstall/uninstall_transaction.h"

#include <windows.h>
#include <shlobj.h>

#include <array>
#include <cstddef>

#include "app/ascii.h"
#include "app/deploy_log.h"
#include "app/path_rules.h"
#include "app/registry_access.h"
#include "app/restart_list.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"
#include "installlog/install_record.h"
#include "installlog/log_format.h"
#include "framework/strings.h"
#include "resource_ids.h"
#include "uninstall/log_removal.h"
#include "uninstall/registry_tree.h"

namespace {

// The image types that the product may have taken over, in the order they are restored.
constexpr std::array<const char*, 11> kImageTypes = {
    ".bmp", ".dib", ".gif", ".jpg", ".jpeg", ".tif", ".tiff", ".png", ".cmp", ".tga", ".wpg"};

// Registry texts are read into 512 bytes: at most 511 characters and the zero.
constexpr DWORD kRegTextBuffer = 512;

// The text of a value of any type; false when it is missing or does not fit.
// Data stored without a terminating zero is cut at its end.
bool ReadText(HKEY key, const char* name, std::string& text) {
  char buffer[kRegTextBuffer];
  DWORD size = sizeof buffer;
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
    return false;
  std::size_t length = 0;
  while (length < size && buffer[length] != '\0') ++length;
  if (length >= kRegTextBuffer) return false;
  text.assign(buffer, length);
  return true;
}

bool NamesProduct(const std::string& handler) {
  return handler.find(product::kProductExeName) != std::string::npos;
}

// Gives each image type whose handler names the product back to the handler
// kept in "LmShotOld", or takes the product's handler away when none is kept.
// True when at least one type changed.
bool RestoreImageTypes() {
  // The user's own choices win over the machine's classes where they exist.
  fw::UniqueKey root;
  const char* handlerValue = product::kHandlerValue;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, product::kFileExtsKey, 0, KEY_ALL_ACCESS, root.put()) != ERROR_SUCCESS) {
    handlerValue = nullptr;  // the default value of HKEY_CLASSES_ROOT\ext
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_ALL_ACCESS, root.put()) != ERROR_SUCCESS) return false;
  }

  // Both passes read the handler; the first decides what each type gets back.
  std::array<std::string, kImageTypes.size()> saved;
  for (std::size_t i = 0; i < kImageTypes.size(); ++i) {
    fw::UniqueKey key;
    if (RegOpenKeyExA(root.get(), kImageTypes[i], 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) continue;
    std::string handler;
    if (!ReadText(key.get(), handlerValue, handler) || handler.empty()) continue;
    if (!NamesProduct(handler)) {
      saved[i] = handler;
      continue;
    }
    std::string old;
    // An earlier handler that names the product itself would point the type
    // at the program being removed: the handler goes instead.
    if (ReadText(key.get(), product::kOldHandlerValue, old) && !NamesProduct(old)) saved[i] = old;
  }

  bool changed = false;
  for (std::size_t i = 0; i < kImageTypes.size(); ++i) {
    fw::UniqueKey key;
    if (RegOpenKeyExA(root.get(), kImageTypes[i], 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) continue;
    std::string handler;
    if (!ReadText(key.get(), handlerValue, handler) || !NamesProduct(handler)) continue;
    changed = true;
    if (!saved[i].empty()) {
      RegSetValueExA(key.get(), handlerValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved[i].c_str()),
                     static_cast<DWORD>(saved[i].size() + 1));
    } else {
      RegDeleteValueA(key.get(), handlerValue);
    }
    RegDeleteValueA(key.get(), product::kOldHandlerValue);
  }
  return changed;
}

void DeletePath(const std::string& path, RemovalActions& actions) {
  if (FitsPath(path)) actions.RemoveFile(path);
}

// The shortcuts and the program group under their default names in one scope.
// An empty or relative folder value is skipped: after the current folder was
// set to the drive's root, a relative one would name a folder there. Only the
// shortcuts the product makes go from the group: a shortcut of the user's in
// it stays, and keeps the group.
void RemoveDefaultShortcuts(HKEY shellFolders, bool allUsers, RemovalActions& actions) {
  const std::string link = std::string("\\") + product::kProductName + product::kLinkExtension;
  std::string folder;
  if (ReadText(shellFolders, ShellFolderValue(ShellFolder::Startup, allUsers), folder) && IsFullPath(folder))
    DeletePath(folder + link, actions);
  if (ReadText(shellFolders, ShellFolderValue(ShellFolder::Desktop, allUsers), folder) && IsFullPath(folder))
    DeletePath(folder + link, actions);
  if (ReadText(shellFolders, ShellFolderValue(ShellFolder::Programs, allUsers), folder) && IsFullPath(folder)) {
    const std::string group = folder + "\\" + product::kProductName + "\\";
    for (UINT id : {IDS_PRODUCT_NAME, IDS_HELP_SHORTCUT, IDS_README_SHORTCUT, IDS_UNINSTALL_SHORTCUT}) {
      const std::string name = fw::LoadResourceString(nullptr, id);
      if (!name.empty()) DeletePath(group + name + product::kLinkExtension, actions);
    }
    if (FitsPath(group)) actions.RemoveFolder(group);
  }
}

// Paths compared as the system does: either separator, any letter case.
bool Contains(const std::vector<std::string>& paths, const std::string& path) {
  for (const std::string& one : paths)
    if (EqualsNoCase(WithBackslashes(one), WithBackslashes(path))) return true;
  return false;
}

// Passes on every action but on the files that go last.
class HoldBack : public RemovalActions {
 public:
  HoldBack(RemovalActions& actions, std::vector<std::string> held) : actions_(actions), held_(std::move(held)) {}
  bool RemoveFile(const std::string& path) override { return !Contains(held_, path) && actions_.RemoveFile(path); }
  bool RemoveFoundFile(const std::string& path, unsigned long attributes) override {
    return !Contains(held_, path) && actions_.RemoveFoundFile(path, attributes);
  }
  bool RemoveFolder(const std::string& path) override { return actions_.RemoveFolder(path); }

 private:
  RemovalActions& actions_;
  std::vector<std::string> held_;
};

void RemoveFilesInFolder(const std::string& folder, RemovalActions& all) {
  const std::string olderLog = folder + product::kOlderInstallLogName;
  const std::string log = folder + product::kInstallLogName;
  HoldBack actions(all, {log, folder + product::kUninstallerExeName});
  // Shortcuts and the recorded folders (the group) first, then the files:
  // exactly those recorded where the log keeps a record (it holds what the
  // earlier logs placed too), what the file lines name otherwise.
  const std::vector<std::string> programsFolders = GetProgramsFolders();
  RemoveLinksAndMadeDirs(olderLog, programsFolders, actions);
  RemoveLinksAndMadeDirs(log, programsFolders, actions);
  if (!RemoveRecordedFiles(log, folder, actions)) {
    RemoveListedFiles(olderLog, folder, nullptr, actions);
    RemoveListedFiles(log, folder, nullptr, actions);
  }
  RemovePartialCopies(folder, actions);
}

// The files a log records that are still there after their removal: the
// system may have said a deletion succeeded that did not (a volume that
// cannot be written).
std::vector<std::string> RecordedFilesStillThere(const std::string& folder) {
  std::vector<std::string> there;
  if (!fw::FolderExists(folder)) return there;
  LogReader log(folder + product::kInstallLogName);
  for (const std::string& name : ReadInstalledRecord(log).Names) {
    const std::string path = JoinPath(folder, name);
    if (EqualsNoCase(name, product::kUninstallerExeName)) continue;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) there.push_back(path);
  }
  return there;
}


}  // namespace

void RemoveInstalledFiles(const std::string& installFolder, RemovalActions& actions) {
  // A relative or empty folder would make the logs' names relative to the
  // current folder, where nothing of the product is.
  if (IsFullPath(installFolder)) RemoveFilesInFolder(FolderPrefix(installFolder), actions);

  // The default names in every scope, whatever the logs named: all users...
  {
    fw::UniqueKey shellFolders;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, product::kShellFoldersKey, 0, KEY_QUERY_VALUE, shellFolders.put()) ==
        ERROR_SUCCESS)
      RemoveDefaultShortcuts(shellFolders.get(), true, actions);
  }
  // ...and every loaded user profile.
  char name[kRegTextBuffer];
  for (DWORD index = 0; RegEnumKeyA(HKEY_USERS, index, name, sizeof name) == ERROR_SUCCESS; ++index) {
    fw::UniqueKey profile;
    if (RegOpenKeyExA(HKEY_USERS, name, 0, KEY_ALL_ACCESS, profile.put()) != ERROR_SUCCESS) continue;
    fw::UniqueKey shellFolders;
    if (RegOpenKeyExA(profile.get(), product::kShellFoldersKey, 0, KEY_ALL_ACCESS, shellFolders.put()) ==
        ERROR_SUCCESS)
      RemoveDefaultShortcuts(shellFolders.get(), false, actions);
  }
}

void RemoveUninstallerAndLog(const std::string& installFolder, const std::string& uninstaller,
                             RemovalActions& actions) {
  if (!IsFullPath(installFolder)) return;
  const std::string folder = FolderPrefix(installFolder);
  // The uninstaller as the hand-over named it, or the one of the folder.
  for (const std::string& file : {uninstaller, folder + product::kUninstallerExeName}) {
    const DWORD attributes = GetFileAttributesA(file.c_str());
    if (IsFullPath(file) && FitsPath(file) && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      actions.RemoveFoundFile(file, attributes);
  }
  // The install log goes; the older "install.log" is read but kept.
  DeleteMatchingFiles(folder, product::kInstallLogName, actions);
  if (!IsRoot(folder) && FitsPath(folder)) actions.RemoveFolder(folder);
}

int ExitCodeOf(const UninstallOutcome& outcome) {
  if (!outcome.Complete()) return product::kExitFailed;
  return outcome.AtRestart.empty() ? 0 : product::kExitRestartNeeded;
}

UninstallOutcome RemoveProduct(const std::string& installFolder) {
  UninstallOutcome outcome;
  // The install folder cannot be removed while it is the current folder, of
  // this process or of a program started from it: the change notification
  // may start one. Nothing below depends on the current folder.
  SetCurrentDirectoryA("\\");

  if (RestoreImageTypes()) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);

  SystemRemovalActions actions;
  const bool files = IsFullPath(installFolder);
  outcome.FilesSkipped = !installFolder.empty() && !files;
  const std::string folder = files ? FolderPrefix(installFolder) : std::string();
  // Nothing of the product may come back at the restart: a staged copy of an
  // upgrade is taken back, and files set for deletion are deleted now (or
  // set again, when they are still in use).
  DeployLog("removing %s from %s", product::kProductName, files ? folder.c_str() : "(no folder)");
  if (files) {
    for (const std::string& file : WithdrawRestartOperations(folder)) {
      DeployLog("restart-time operation taken back: %s", file.c_str());
      const DWORD attributes = GetFileAttributesA(file.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        actions.RemoveFoundFile(file, attributes);
    }
  }
  RemoveInstalledFiles(installFolder, actions);

  outcome.AtRestart = actions.AtRestart;
  outcome.Remaining = actions.Stayed;
  if (files) {
    for (const std::string& path : RecordedFilesStillThere(folder))
      if (!Contains(outcome.AtRestart, path) && !Contains(outcome.Remaining, path)) outcome.Remaining.push_back(path);
  }
  for (const std::string& path : outcome.AtRestart) DeployLog("in use, deleted at the restart: %s", path.c_str());
  for (const std::string& path : outcome.Remaining) DeployLog("NOT REMOVED: %s", path.c_str());
  // What stays keeps the way to remove it: the uninstaller, its log, the
  // product's keys and its entry in the list of installed programs.
  if (outcome.Complete()) {
    RemoveProductKeys();
    DeployLog("registry keys and the entry in the list of installed programs removed");
  } else {
    DeployLog("files stay: the uninstaller, its log and the registration stay with them");
  }
  return outcome;
}

LastFiles NoteLastFiles(const std::string& installFolder, const std::string& uninstaller) {
  LastFiles last;
  if (!IsFullPath(installFolder)) return last;
  // Without a name of its own, the uninstaller of the folder.
  last.Uninstaller = IsFullPath(uninstaller) ? uninstaller : FolderPrefix(installFolder) + product::kUninstallerExeName;
  last.UninstallerId = fw::IdentityOf(last.Uninstaller);
  last.LogId = fw::IdentityOf(FolderPrefix(installFolder) + product::kInstallLogName);
  return last;
}

namespace {

// Only the files that were noted: a file of that name made since then is
// another installation's.
class OnlyNoted : public RemovalActions {
 public:
  OnlyNoted(RemovalActions& actions, const LastFiles& last, const std::string& log)
      : actions_(actions), last_(last), log_(log) {}
  bool RemoveFile(const std::string& path) override { return Noted(path) && actions_.RemoveFile(path); }
  bool RemoveFoundFile(const std::string& path, unsigned long attributes) override {
    return Noted(path) && actions_.RemoveFoundFile(path, attributes);
  }
  bool RemoveFolder(const std::string& path) override { return actions_.RemoveFolder(path); }

 private:
  bool Noted(const std::string& path) const {
    const fw::FileId id = fw::IdentityOf(path);
    return id == last_.UninstallerId || (EqualsNoCase(WithBackslashes(path), log_) && id == last_.LogId);
  }
  RemovalActions& actions_;
  const LastFiles& last_;
  std::string log_;
};

}  // namespace

void RemoveLastFiles(const std::string& installFolder, const LastFiles& last, UninstallOutcome& outcome) {
  if (!outcome.Complete() || !IsFullPath(installFolder)) return;
  const std::string folder = FolderPrefix(installFolder);
  SystemRemovalActions system;
  OnlyNoted actions(system, last, folder + product::kInstallLogName);
  RemoveUninstallerAndLog(folder, last.Uninstaller, actions);
  for (const std::string& path : system.AtRestart) outcome.AtRestart.push_back(path);
  // The folder follows the files that the restart deletes.
  if (!outcome.AtRestart.empty() && fw::FolderExists(folder)) ScheduleDeleteAtReboot(folder.substr(0, folder.size() - 1));
}

UninstallOutcome RunUninstallation(const std::string& installFolder, const std::string& uninstaller) {
  const LastFiles last = NoteLastFiles(installFolder, uninstaller);
  UninstallOutcome outcome = RemoveProduct(installFolder);
  RemoveLastFiles(installFolder, last, outcome);
  return outcome;
}
