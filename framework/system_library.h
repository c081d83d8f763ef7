// Libraries taken from the system folder only. An installer is started from
// download folders full of other files, and its temporary copy runs from the
// Temp folder: a library of a system name planted there must never run inside
// this program.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handles.h"

namespace fw {

// Restricts the library search of the whole process to the system folder
// (SetDefaultDllDirectories where the system has it; otherwise SetDllDirectoryA("")
// at least takes the current folder out). Runs first thing in the process.
void RestrictLibrarySearch();

// The system folder + "\" + name; empty when the folder cannot be read or the
// path would not fit in MAX_PATH bytes.
std::string SystemFolderPath(const std::string& name);

// The library `name` of the system folder, loaded for use; empty when the
// system folder has none.
UniqueModule LoadSystemLibrary(const std::string& name);

// Whether the system folder holds a library of that plain file name. The file
// is looked at as data only: none of its code runs. A name with a folder part or
// a wildcard names no library of the system folder.
bool SystemHasLibrary(const std::string& name);

// The address of `symbol` in `module` as a function of type F; null when missing.
template <typename F>
F ProcAddress(HMODULE module, const char* symbol) {
  if (!module) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, symbol)));
}

}  // namespace fw
