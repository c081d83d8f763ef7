// Runs the application's start-up in-process with its hand-overs recorded
// instead of carried out, and every message box answered.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "framework/message_box.h"

namespace testing_support {

// The exit code a run starts with: a mode that sets none leaves it.
inline constexpr int kExitCodeNotSet = 77;
// What the stand-ins of setup and of the hand-over to the temporary copy return.
inline constexpr int kSetupExitCode = 11;
inline constexpr int kRelaunchExitCode = 12;

struct StartupRun {
  char mode;  // S setup, U relaunch for uninstall, D self-deleting removal, - none
  std::vector<fw::MessageBoxCall> boxes;
  BOOL result;
  int exitCode;
  std::string removed;  // the installed uninstaller the removal was given
};

// The program `program` started with `words`; each box is answered `answer`.
StartupRun RunStartup(const std::string& program, const std::vector<std::string>& words, int answer);

}  // namespace testing_support
