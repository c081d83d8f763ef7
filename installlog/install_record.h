// The record of what installations placed: "Installed File: " lines of the
// install log, each a file relative to the install folder. An upgrade carries
// the previous record forward for the files still there, so the uninstaller
// removes what every version placed and nothing else. Portable: no Win32.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "installlog/log_format.h"

struct InstalledRecord {
  // The log holds record lines at all: an install log of an earlier setup
  // holds none, and is removed by its file lines instead.
  bool Present = false;
  // The names, "/" read as "\", each once whatever its letter case, in the
  // order of the log; a name that would leave the install folder
  // (StaysInside) is passed over.
  std::vector<std::string> Names;
};

// Reads the record from the start of an open log; leaves the log at its end.
InstalledRecord ReadInstalledRecord(LogReader& log);

// The record of an installation that placed `placed`: those names, then each
// name of the previous record that it did not place again and for which
// `stillThere` is true, each once whatever its letter case.
std::vector<std::string> CarryRecordForward(const std::vector<std::string>& placed,
                                            const std::vector<std::string>& previous,
                                            const std::function<bool(const std::string&)>& stillThere);

// Adds one "Installed File: " line a name to a log held in memory.
void AppendRecord(std::string& logText, const std::vector<std::string>& names);
