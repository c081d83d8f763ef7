/*
 * Runs the application's start-up in-process through a subclass whose three hand-overs only note
 * which one ran; RunStartup builds the arguments, answers every box, calls InitInstance, releases
 * the setup lock and returns what was recorded.
 */
#include "tests/support/startup_run.h"

#include "app/setup_app.h"
#include "app/setup_lock.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

class RecordingApp : public CSetupApp {
 public:
  char mode = '-';
  std::string removed;

 protected:
  int EnterSetup() override {
    mode = 'S';
    return kSetupExitCode;
  }
  int EnterRelaunch() override {
    mode = 'U';
    return kRelaunchExitCode;
  }
  bool RemoveAsTemporaryCopy(const std::string& p, UninstallOutcome&) override {
    mode = 'D';
    removed = p;
    // An empty path reports a failed removal.
    return !p.empty();
  }
};

}  // namespace

StartupRun RunStartup(const std::string& program, const std::vector<std::string>& words, int answer) {
  RecordingApp app;
  app.ModulePath = program;
  app.ExitCode = kExitCodeNotSet;
  // The program's own path comes first, ahead of the given words.
  app.Args = {program};
  app.Args.insert(app.Args.end(), words.begin(), words.end());
  MessageBoxRecorder boxes(answer);
  BOOL result = app.InitInstance();
  // The machine-wide lock is not this test's to keep: setups run beside it.
  TheSetupLock().Release();
  return {app.mode, boxes.calls, result, app.ExitCode, app.removed};
}

}  // namespace testing_support
