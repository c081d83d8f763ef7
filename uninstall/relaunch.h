// Hand-over of the uninstallation to a temporary copy of this program.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handles.h"

#include <vector>

// Starts a copy of the program in the temporary folder with "-delself", the
// program's own path, "-s" when `silent`, and `extra` words, hands it the two
// ends it needs ("-report": where it tells its result; "-waitfor": this
// process, which it waits for before it deletes the program's file), and
// waits for its result. Returns the copy's exit code (1603 when it ended
// without telling one), or -1 when it could not be started: then no copy is
// left.
int RelaunchFromTempCopy(bool silent, const std::string& extra = std::string());

// The same for the program file `self`.
int RelaunchCopyOf(const std::string& self, bool silent, const std::string& extra = std::string());

// The copy's ends of the hand-over, from its command line; null where the
// words are missing (a copy started by an uninstaller that does not wait).
struct HandOver {
  fw::UniqueHandle Report;
  fw::UniqueHandle Uninstaller;
};
HandOver HandOverFrom(const std::vector<std::string>& args);

// Tells the waiting uninstaller the result, and closes its end.
void ReportResult(HandOver& handOver, int exitCode);

// Writes `image` into the existing file `path` (the empty file that
// GetTempFileNameA made). Refuses, writing nothing, a name that is a link or
// shares its file with another name, and a file that someone else has open.
bool WriteTemporaryCopy(const std::string& path, const std::string& image);

// Opens `path` so that no one can write, delete or rename it while the handle
// lives, yet the system can start it; the handle only when the file holds
// exactly `image`, empty otherwise.
fw::UniqueHandle HoldExactCopy(const std::string& path, const std::string& image);

// The command line of the temporary copy: each path in double quotes when it
// holds a blank or a tab; `extra` words after the others.
std::string RelaunchCommandLine(const std::string& copyPath, const std::string& uninstallerPath, bool silent,
                                const std::string& extra = std::string());
