/*
 * Reads, merges and writes the "Installed File: " lines of the install log. ReadInstalledRecord
 * gathers the record from a log, CarryRecordForward joins a new installation's names with the
 * surviving ones of the previous record, and AppendRecord writes the result back as lines. All
 * three treat names that differ only in letter case or "/" against "\" as one file.
 */
#include "installlog/install_record.h"

#include <set>

#include "app/path_rules.h"

namespace {

// Names are the file system's: one file whatever the letter case of its name.
std::string Key(const std::string& name) {
  std::string key = WithBackslashes(name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace

InstalledRecord ReadInstalledRecord(LogReader& log) {
  InstalledRecord record;
  std::set<std::string> seen;
  log.Rewind();
  std::string line, name;
  while (log.NextLine(line)) {
    if (!MatchPrefix(line, logprefix::kInstalledFile, name)) continue;
    // Set before the path checks, so a log whose record lines were all rejected still counts as
    // having a record.
    record.Present = true;
    if (!StaysInside(name) || !FitsPath(name)) continue;
    // Of two spellings of one file, the first in the log is kept.
    if (seen.insert(Key(name)).second) record.Names.push_back(WithBackslashes(name));
  }
  return record;
}

std::vector<std::string> CarryRecordForward(const std::vector<std::string>& placed,
                                            const std::vector<std::string>& previous,
                                            const std::function<bool(const std::string&)>& stillThere) {
  std::vector<std::string> record;
  std::set<std::string> seen;
  for (const std::string& name : placed)
    if (seen.insert(Key(name)).second) record.push_back(WithBackslashes(name));
  for (const std::string& name : previous)
    if (seen.count(Key(name)) == 0 && stillThere(name) && seen.insert(Key(name)).second)
      record.push_back(WithBackslashes(name));
  return record;
}

void AppendRecord(std::string& logText, const std::vector<std::string>& names) {
  for (const std::string& name : names) AppendLogText(logText, logprefix::kInstalledFile + name);
}
