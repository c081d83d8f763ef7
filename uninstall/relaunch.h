// Hand-over of the uninstallation to a temporary copy of this program.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handles.h"

// Starts a copy of the program in the temporary folder with "-delself", the
// program's own path and "-s" when `silent`, and ends this process at once.
// Returns only when the copy could not be started, and then leaves no copy.
void RelaunchFromTempCopy(bool silent);

// The same for the program file `self`.
void RelaunchCopyOf(const std::string& self, bool silent);

// Writes `image` into the existing file `path` (the empty file that
// GetTempFileNameA made). Refuses, writing nothing, a name that is a link or
// shares its file with another name, and a file that someone else has open.
bool WriteTemporaryCopy(const std::string& path, const std::string& image);

// Opens `path` so that no one can write, delete or rename it while the handle
// lives, yet the system can start it; the handle only when the file holds
// exactly `image`, empty otherwise.
fw::UniqueHandle HoldExactCopy(const std::string& path, const std::string& image);

// The command line of the temporary copy: each path in double quotes when it
// holds a blank or a tab.
std::string RelaunchCommandLine(const std::string& copyPath, const std::string& uninstallerPath,
                                bool silent);
