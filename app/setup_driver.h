// The setup flow from the defaults to the last after-install action.
#pragma once
#include <windows.h>

// Runs setup and returns its exit code: 1602 when the user stopped it (the
// version question, a cancelled wizard), else what became of the installation
// (0, 3010 or 1603: ExitCodeOf). Ends the process with exit code 1 for a
// damaged package, after saying so unless silent.
int RunSetup();
