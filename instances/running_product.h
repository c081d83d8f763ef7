// Which listed processes are really running instances of the product. Any
// program of the user can write an id into the shared list, and the ids of
// processes that have ended stay in it (a killed process never withdraws), so
// an id alone is no reason to count or close a process.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handles.h"

// True when process `processId` is alive and is a running product (not a
// setup or uninstaller of it, IsSetupProcess): its main
// window is found (FindInstanceWindow), or its program file is named
// "LmShot6.exe". `held` receives a handle of the process where the system
// grants one (left empty otherwise); while it is held, the id cannot pass to
// another process.
bool IsRunningProduct(DWORD processId, fw::UniqueHandle& held);

// True when the process behind `process` has ended.
bool HasEnded(HANDLE process);

// The file-name part of a program path (after the last "\" or "/").
std::string ProgramFileName(const std::string& path);
