#include "app/setup_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_words.h"
#include "app/path_rules.h"
#include "app/program_objects.h"
#include "app/restart_list.h"
#include "app/setup_driver.h"
#include "framework/handles.h"
#include "framework/message_box.h"
#include "framework/strings.h"
#include "instances/running_product.h"
#include "resource_ids.h"
#include "uninstall/relaunch.h"
#include "uninstall/uninstall_transaction.h"

namespace {

constexpr DWORD kRelaunchPauseMs = 1000;  // lets the installed uninstaller end first
constexpr DWORD kClosePauseMs = 10;

// A text of the string table with the folder in place of its "%s".
std::string FormatFolder(const std::string& format, const std::string& folder) {
  const std::string::size_type at = format.find("%s");
  if (at == std::string::npos) return format;
  std::string shown = folder;
  if (shown.size() > 3 && IsPathSeparator(shown.back())) shown.pop_back();
  return format.substr(0, at) + shown + format.substr(at + 2);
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

  // "-s" anywhere after the program path makes every mode silent.
  theSetupState.Silent = HasWordFrom(args, 1, {"-s"}) ? 1 : 0;

  // The temporary copy of the uninstaller: it removes the product and ends,
  // before anything else below could ask or close anything.
  if (args.size() >= 3 && args[1] == "-delself") {
    // The closing message says what happened: only after a removal, and
    // string 20 only when the product's files are gone.
    UninstallOutcome outcome;
    ExitCode = 0;
    if (RemoveAsTemporaryCopy(args[2], outcome)) {
      const std::string folder = DriveAndFolder(args[2]);
      UINT text = IDS_UNINSTALLED;
      UINT icon = 0;
      if (!outcome.Complete()) {
        text = IDS_UNINSTALL_INCOMPLETE;
        icon = MB_ICONEXCLAMATION;
        ExitCode = product::kExitFailed;
      } else if (!outcome.AtRestart.empty()) {
        text = IDS_UNINSTALL_AT_RESTART;
        icon = MB_ICONINFORMATION;
        ExitCode = product::kExitRestartNeeded;
      }
      if (!theSetupState.Silent)
        AfxMessageBox(FormatFolder(fw::LoadResourceString(ResourceInstance, text), folder), MB_OK | icon);
    }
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

  // The uninstaller asks first, "No" being the default: a removal cannot be undone.
  if (!setupMode && !theSetupState.Silent) {
    std::string question = fw::LoadResourceString(ResourceInstance, IDS_UNINSTALL_CONFIRM);
    if (fw::ShowMessageBox(nullptr, question, caption, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
      return FALSE;
  }

  // Running instances of the product hold its files open: they are closed
  // before anything is replaced or removed.
  const std::vector<RunningInstance> running = FindRunningInstances();
  const int others = static_cast<int>(running.size());
  if (others > 0) {
    // Setup asks before closing them, unless "/s" or "-s" stands at position
    // 2 or later; the uninstaller was confirmed already.
    if (setupMode && !HasWordFrom(args, 2, {"/s", "-s"})) {
      std::string question = others == 1
          ? fw::LoadResourceString(ResourceInstance, IDS_ONE_INSTANCE_OPEN)
          : FormatCount(fw::LoadResourceString(ResourceInstance, IDS_INSTANCES_OPEN), others);
      if (fw::ShowMessageBox(nullptr, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        fw::ShowMessageBox(nullptr, fw::LoadResourceString(ResourceInstance, IDS_SETUP_ABORTED), caption,
                           MB_OK | MB_ICONINFORMATION);
        return TRUE;
      }
    }
    // Each is asked to close, then terminated: the product gives no answer
    // to wait for.
    CloseInstances(running);
  }

  if (setupMode) return EnterSetup();
  // This process ends inside the hand-over without its exit-time clean-up, so
  // it withdraws from the instance list first: a left-over id would be counted
  // by the next setup, and could come to name another process.
  theInstanceManager.UnregisterInstance(GetCurrentProcessId());
  EnterRelaunch();
  return FALSE;
}

BOOL CSetupApp::EnterSetup() { return RunSetup(); }

void CSetupApp::EnterRelaunch() { RelaunchFromTempCopy(theSetupState.Silent != 0); }

bool CSetupApp::RemoveAsTemporaryCopy(const std::string& installedUninstaller, UninstallOutcome& outcome) {
  // An empty argument names no uninstaller: nothing to remove, and no reason
  // to take this program's own file away at the restart.
  if (installedUninstaller.empty()) return false;
  Sleep(kRelaunchPauseMs);
  if (!ModulePath.empty()) ScheduleDeleteAtReboot(ModulePath);
  // A path without a folder names a file of whatever the current folder is,
  // not the installed uninstaller: that file stays, and the removal runs
  // without files (the registry, the image types, the default shortcuts).
  outcome = RunUninstallation(DriveAndFolder(installedUninstaller),
                              IsFullPath(installedUninstaller) ? installedUninstaller : std::string());
  return true;
}
