#include "app/setup_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_words.h"
#include "app/path_rules.h"
#include "app/program_objects.h"
#include "app/restart_list.h"
#include "app/deploy_log.h"
#include "app/setup_lock.h"
#include "app/setup_driver.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "instances/running_product.h"
#include "resource_ids.h"
#include "install/install_transaction.h"
#include "uninstall/relaunch.h"
#include "uninstall/uninstall_transaction.h"

namespace {

constexpr DWORD kRelaunchPauseMs = 1000;  // lets an uninstaller that does not wait end first
constexpr DWORD kClosePauseMs = 10;
constexpr DWORD kLockWaitMs = 60000;         // how long a silent run waits for another to end
constexpr DWORD kUninstallerEndMs = 30000;   // how long the copy waits for the uninstaller to end

// The words that make a run silent, in any letter case.
const std::initializer_list<const char*> kSilentWords = {"-s", "/s", "/verysilent", "/quiet", "/qn"};

std::string JoinedArgs(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// A text of the string table with the folder in place of its "%s".
std::string FormatFolder(const std::string& format, const std::string& folder) {
  std::string shown = folder;
  if (shown.size() > 3 && IsPathSeparator(shown.back())) shown.pop_back();
  return fw::FillStrings(format, {shown});
}

std::string FormatCount(const std::string& format, int n) {
  char text[256];
  int written = std::snprintf(text, sizeof text, format.c_str(), n);
  if (written < 0 || static_cast<size_t>(written) >= sizeof text) return format;
  return text;
}

struct RunningInstance {
  DWORD ProcessId;
  fw::UniqueHandle Process;  // keeps the id from passing to another process meanwhile
};

// The running products among the listed processes that the start-up deals
// with: the first Count - 1 entries (as this program registered itself during
// start-up, those before it), this program's own id left out. Ids of processes
// that have ended, and of processes that are not the product, are passed over.
std::vector<RunningInstance> FindRunningInstances() {
  std::vector<RunningInstance> found;
  CDWordArray ids;
  if (!theInstanceManager.ListInstanceIds(ids)) return found;
  const DWORD self = GetCurrentProcessId();
  for (size_t i = 0; i + 1 < ids.size(); ++i) {
    if (ids[i] == self) continue;
    RunningInstance instance{ids[i], fw::UniqueHandle()};
    if (IsRunningProduct(ids[i], instance.Process)) found.push_back(std::move(instance));
  }
  return found;
}

void CloseInstances(const std::vector<RunningInstance>& instances) {
  for (const RunningInstance& instance : instances) {
    // Without a window the request is not posted: a null window would put it
    // in this program's own queue.
    if (HWND window = FindInstanceWindow(instance.ProcessId))
      PostMessageA(window, WM_CLOSE, product::kCloseRequestParam, 0);
    Sleep(kClosePauseMs);
    // Only a process that is still the one found is terminated: one that has
    // ended is left alone, and one that granted no handle to keep its id
    // (so that the id may have passed on) gets the close request only.
    if (!instance.Process || HasEnded(instance.Process.get())) continue;
    fw::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, instance.ProcessId));
    if (process) TerminateProcess(process.get(), 0);
  }
}

}  // namespace

BOOL CSetupApp::InitInstance() {
  const std::vector<std::string>& args = Args;
  // Whatever this process is called, it is no running product.
  MarkSetupProcess();

  // Silent anywhere after the program path, in any of the spellings that
  // deployment tools try: every mode asks nothing and shows no window.
  theSetupState.Silent = HasWordFrom(args, 1, kSilentWords) ? 1 : 0;
  OpenDeployLogFrom(args);

  // The temporary copy of the uninstaller: it removes the product and ends,
  // before anything else below could ask or close anything.
  if (args.size() >= 3 && args[1] == "-delself") {
    // The closing message says what happened: only after a removal, and
    // string 20 only when the product's files are gone.
    UninstallOutcome outcome;
    ExitCode = 0;
    if (RemoveAsTemporaryCopy(args[2], outcome)) {
      ExitCode = ExitCodeOf(outcome);
      UINT text = IDS_UNINSTALLED;
      UINT icon = 0;
      if (!outcome.Complete()) {
        text = IDS_UNINSTALL_INCOMPLETE;
        icon = MB_ICONEXCLAMATION;
      } else if (!outcome.AtRestart.empty()) {
        text = IDS_UNINSTALL_AT_RESTART;
        icon = MB_ICONINFORMATION;
      }
      if (!theSetupState.Silent)
        AfxMessageBox(FormatFolder(fw::LoadResourceString(ResourceInstance, text), DriveAndFolder(args[2])),
                      MB_OK | icon);
    }
    DeployLog("the uninstallation ends with exit code %d", ExitCode);
    return FALSE;
  }

  // Resources come from this module; the start-up boxes carry the setup caption.
  if (!ResourceInstance) ResourceInstance = GetModuleHandleA(nullptr);
  const std::string caption = fw::LoadResourceString(ResourceInstance, IDS_SETUP_CAPTION);

  // Setup is "-install" first, or a program path that names setup.exe in any
  // letter case; any other start is the installed uninstaller.
  bool setupMode = args.size() >= 2 && EqualsNoCase(args[1], "-install");
  if (!setupMode)
    setupMode = fw::LowerCaseAnsi(ModulePath).find(product::kSetupExeName) != std::string::npos;
  DeployLog("%s started: %s", setupMode ? "setup" : "uninstaller", JoinedArgs(args).c_str());

  // The uninstaller asks first, "No" being the default: a removal cannot be undone.
  if (!setupMode && !theSetupState.Silent) {
    std::string question = fw::LoadResourceString(ResourceInstance, IDS_UNINSTALL_CONFIRM);
    if (fw::ShowMessageBox(nullptr, question, caption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
      ExitCode = product::kExitCancelled;
      DeployLog("the uninstallation was declined: exit code %d", ExitCode);
      return FALSE;
    }
  }

  // One setup or uninstaller at a time: a second one waits a while when
  // silent (a deployment that starts them close together), and otherwise says
  // so at once.
  if (!TheSetupLock().Acquire(theSetupState.Silent ? kLockWaitMs : 0)) {
    if (!theSetupState.Silent)
      fw::ShowMessageBox(nullptr, fw::LoadResourceString(ResourceInstance, IDS_ANOTHER_SETUP), caption,
                         MB_OK | MB_ICONEXCLAMATION);
    ExitCode = product::kExitAnotherRunning;
    DeployLog("another setup or uninstaller of %s is running: exit code %d", product::kProductName, ExitCode);
    return FALSE;
  }

  // Running instances of the product hold its files open: they are closed
  // before anything is replaced or removed.
  const std::vector<RunningInstance> running = FindRunningInstances();
  const int others = static_cast<int>(running.size());
  if (others > 0) {
    // Setup asks before closing them, unless silent; the uninstaller was
    // confirmed already.
    if (setupMode && !theSetupState.Silent) {
      std::string question = others == 1
          ? fw::LoadResourceString(ResourceInstance, IDS_ONE_INSTANCE_OPEN)
          : FormatCount(fw::LoadResourceString(ResourceInstance, IDS_INSTANCES_OPEN), others);
      if (fw::ShowMessageBox(nullptr, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        fw::ShowMessageBox(nullptr, fw::LoadResourceString(ResourceInstance, IDS_SETUP_ABORTED), caption,
                           MB_OK | MB_ICONINFORMATION);
        ExitCode = product::kExitCancelled;
        return TRUE;
      }
    }
    // Each is asked to close, then terminated: the product gives no answer
    // to wait for.
    DeployLog("closing %d running instance(s) of %s", others, product::kProductName);
    CloseInstances(running);
  }

  if (setupMode) {
    ExitCode = EnterSetup();
    DeployLog("setup ends with exit code %d", ExitCode);
    return ExitCode == product::kExitCancelled;
  }
  // The copy counts no instance: this process withdraws from the list.
  theInstanceManager.UnregisterInstance(GetCurrentProcessId());
  ExitCode = EnterRelaunch();
  DeployLog("the uninstaller ends with exit code %d", ExitCode);
  return FALSE;
}

int CSetupApp::EnterSetup() { return RunSetup(); }

int CSetupApp::EnterRelaunch() {
  const int code = RelaunchFromTempCopy(theSetupState.Silent != 0, DeployLogWords());
  // A copy that cannot be started removes nothing.
  return code < 0 ? product::kExitFailed : code;
}

bool CSetupApp::RemoveAsTemporaryCopy(const std::string& installedUninstaller, UninstallOutcome& outcome) {
  // An empty argument names no uninstaller: nothing to remove, and no reason
  // to take this program's own file away at the restart.
  if (installedUninstaller.empty()) return false;
  HandOver handOver = HandOverFrom(Args);
  if (!handOver.Uninstaller) {
    // Started by an uninstaller that does not wait: it ends by itself, soon.
    Sleep(kRelaunchPauseMs);
    TheSetupLock().Acquire(kLockWaitMs);
  }
  if (!ModulePath.empty()) ScheduleDeleteAtReboot(ModulePath);
  // A path without a folder names a file of whatever the current folder is,
  // not the installed uninstaller: that file stays, and the removal runs
  // without files (the registry, the image types, the default shortcuts).
  const std::string folder = DriveAndFolder(installedUninstaller);
  const LastFiles last = NoteLastFiles(folder, IsFullPath(installedUninstaller) ? installedUninstaller : std::string());
  outcome = RemoveProduct(folder);
  // The uninstaller that waits gets the result, and ends with it: the lock
  // is its to give back, and the program file goes once it has ended.
  ReportResult(handOver, ExitCodeOf(outcome));
  if (handOver.Uninstaller) {
    WaitForSingleObject(handOver.Uninstaller.get(), kUninstallerEndMs);
    handOver.Uninstaller.reset();
    TheSetupLock().Acquire(kLockWaitMs);
  }
  // Without the lock another setup may be placing files of these names.
  if (TheSetupLock().Held()) RemoveLastFiles(folder, last, outcome);
  return true;
}
