// libFuzzer target of the install-log reading rule, the file-pattern parsing
// and the path rules: any bytes as a log, read twice (the second pass after a
// rewind), every line tried against every prefix and parsed as replay and
// uninstall parse it, and every name they would use checked against the path
// rules: no accepted name, joined to a folder, leaves that folder once the
// system resolves it. Besides the sanitizers' findings, a broken invariant aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/path_rules.h"
#include "installlog/install_record.h"
#include "installlog/log_format.h"

namespace {

const char* const kPrefixes[] = {logprefix::kFileCopy,  logprefix::kFileCopyX64, logprefix::kFileCopyInd,
                                 logprefix::kFileOverwrite, logprefix::kFileDel, logprefix::kMakeDir,
                                 logprefix::kMadeDir,  logprefix::kShellLink, logprefix::kInstalledFile};

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSpecSpace(char c) { return std::strchr(" \t\v\f\r\n", c) != nullptr && c != '\0'; }

const std::string kFolder = "C:\\Program Files\\Lumishot 6";
const std::string kPrograms = "C:\\Users\\u\\Programs";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

// Where the system would take a full path, resolved the way that is worst for
// us: the name ends at a zero, both separators count, a part of dots and
// blanks alone climbs to the parent (as ".." does), a ":" past the drive or a
// device name leaves the file system. Empty for a path that leaves it;
// otherwise the parts below the drive, in upper case.
std::vector<std::string> Resolve(const std::string& path, bool& left) {
  const std::string name = path.c_str();
  std::vector<std::string> parts;
  left = name.size() < 3 || name[1] != ':';
  std::string part;
  for (std::size_t i = 3; i <= name.size() && !left; ++i) {
    if (i < name.size() && name[i] != '\\' && name[i] != '/') {
      part += name[i];
      continue;
    }
    const std::string base = UpperAscii(part.substr(0, part.find('.')));
    std::string trimmed = base;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (part.find(':') != std::string::npos) left = true;
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
      if (trimmed == device) left = true;
    // COM1 to COM9, LPT1 to LPT9, with 0 and the superscript digits of the
    // code page counted as well.
    const unsigned char last = trimmed.size() == 4 ? static_cast<unsigned char>(trimmed[3]) : 0;
    const bool deviceDigit = (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
    if (deviceDigit && (trimmed.compare(0, 3, "COM") == 0 || trimmed.compare(0, 3, "LPT") == 0)) left = true;
    // A control character is no part of a file name: the system refuses it.
    for (char c : part)
      if (static_cast<unsigned char>(c) < 32) left = true;
    if (!part.empty() && part.find_first_not_of(". ") == std::string::npos) {
      if (parts.empty()) left = true;
      else parts.pop_back();
    } else if (!part.empty()) {
      parts.push_back(UpperAscii(part));
    }
    part.clear();
  }
  return parts;
}

// True when `path` resolves to something strictly below `folder`.
bool ResolvesBelow(const std::string& path, const std::string& folder) {
  bool pathLeft = false, folderLeft = false;
  const std::vector<std::string> p = Resolve(path, pathLeft), f = Resolve(folder, folderLeft);
  if (pathLeft || folderLeft || p.size() <= f.size() || Upper(path[0]) != Upper(folder[0])) return false;
  for (std::size_t i = 0; i < f.size(); ++i)
    if (p[i] != f[i]) return false;
  return true;
}

// A name from a file line or a "Make Dir: " line, as replay and removal would use it.
void CheckName(const std::string& name) {
  const bool accepted = StaysInside(name);
  Require(accepted == StaysInside(WithBackslashes(name)));
  if (!accepted) return;
  Require(!name.empty() && name.find(':') == std::string::npos);
  const std::string joined = JoinPath(kFolder, WithBackslashes(name));
  Require(IsBelowFolder(joined, kFolder));
  Require(ResolvesBelow(joined, kFolder));
  Require(ResolvesBelow(JoinPath(kFolder + "\\", name), kFolder));
}

// The full paths of "Made Dir: " and "Shell Link: " lines.
void CheckFullPath(const std::string& path) {
  if (IsBelowFolder(path, kPrograms)) Require(ResolvesBelow(path, kPrograms));
  if (IsShortcutPath(path)) {
    Require(FitsPath(path) && IsFullPath(path));
    Require(UpperAscii(path.substr(path.size() - 4)) == ".LNK");
    if (path[1] == ':') Require(ResolvesBelow(path, path.substr(0, 2) + "\\"));
  }
}

void CheckLine(const std::string& line) {
  Require(line.size() <= kLogLineBuffer - 1);
  Require(line.find('\0') == std::string::npos);
  if (line.size() > 1) Require(static_cast<unsigned char>(line.back()) > 32);
  for (const char* prefix : kPrefixes) {
    std::string argument;
    if (!MatchPrefix(line, prefix, argument)) continue;
    Require(line == prefix + argument);
    Require(!argument.empty());  // a prefix alone loses its blank to the trimming

    FileSpec parsed = ParseFileSpec(argument);
    Require(parsed.IsRenaming == (argument.find('>') != std::string::npos));
    if (parsed.IsRenaming) {
      Require(parsed.Source.find('>') == std::string::npos);
      Require(parsed.Source.empty() || !IsSpecSpace(parsed.Source.back()));
      Require(parsed.Destination.empty() || !IsSpecSpace(parsed.Destination.front()));
      Require(parsed.Source.size() + parsed.Destination.size() < argument.size());
    } else {
      Require(parsed.Source == argument && parsed.Destination.empty());
    }

    std::string kept = StripAnnotation(argument);
    Require(argument.compare(0, kept.size(), kept) == 0);
    Require(kept.find(" | ") == std::string::npos);
    std::string deleted = DeletionPattern(argument);
    Require(deleted.size() <= kept.size());
    Require(kept.find(deleted) != std::string::npos);

    for (const std::string& name : {argument, parsed.Source, parsed.Destination, deleted}) CheckName(name);
    CheckFullPath(argument);
  }
}

// The reading rule restated on the raw bytes (no text-mode translation, as on
// Linux): lines end after a line feed; a line of more than 511 bytes before its
// line feed is no line at all; a line is cut at a NUL, and its trailing bytes of
// 32 and below are dropped but never the first.
std::vector<std::string> ModelLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < size) {
    size_t end = p;
    while (end < size && data[end] != '\n') ++end;
    const bool hasEnd = end < size;
    if (end - p <= kLogLineBuffer - 1) {
      std::string piece(reinterpret_cast<const char*>(data) + p, end - p);
      if (hasEnd) piece += '\n';
      piece = piece.substr(0, piece.find('\0'));
      size_t n = piece.size();
      while (n > 1 && static_cast<unsigned char>(piece[n - 1]) <= 32) --n;
      lines.push_back(piece.substr(0, n));
    }
    p = hasEnd ? end + 1 : end;
  }
  return lines;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The record as the uninstaller reads it from the same bytes: only names that
// stay inside the install folder, each once whatever its case, in file order;
// written again and read back, the same names. Carried forward over a part
// of itself, every name once, the placed ones first.
void CheckRecord(const std::vector<char>& bytes, const std::vector<std::string>& lines) {
  static const std::string path = "/tmp/lm_record_fuzz." + std::to_string(getpid()) + ".log";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  LogReader log(path);
  const InstalledRecord record = ReadInstalledRecord(log);
  bool anyLine = false;
  for (const std::string& line : lines) anyLine = anyLine || line.compare(0, 16, logprefix::kInstalledFile) == 0;
  Require(record.Present == anyLine);
  std::vector<std::string> keys;
  for (const std::string& name : record.Names) {
    CheckName(name);
    Require(name.find('/') == std::string::npos);
    for (const std::string& key : keys) Require(key != Lower(name));
    keys.push_back(Lower(name));
  }
  std::string text;
  AppendRecord(text, record.Names);
  out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  LogReader again(path);
  Require(ReadInstalledRecord(again).Names == record.Names);

  const size_t half = record.Names.size() / 2;
  const std::vector<std::string> placed(record.Names.begin() + half, record.Names.end());
  const std::vector<std::string> carried =
      CarryRecordForward(placed, record.Names, [](const std::string& name) { return name.size() % 2 == 0; });
  Require(std::vector<std::string>(carried.begin(), carried.begin() + placed.size()) == placed);
  for (size_t i = placed.size(); i < carried.size(); ++i) Require(carried[i].size() % 2 == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  std::vector<char> bytes(data, data + size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (file == nullptr) return 0;

  std::vector<std::string> first;
  std::string line;
  while (ReadLogLine(file, line)) {
    CheckLine(line);
    first.push_back(line);
  }
  std::rewind(file);
  size_t i = 0;
  while (ReadLogLine(file, line)) {
    Require(i < first.size() && line == first[i]);
    ++i;
  }
  Require(i == first.size());
  Require(first == ModelLines(data, size));
  std::fclose(file);
  CheckRecord(bytes, first);
  return 0;
}
