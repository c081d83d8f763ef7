/*
 * Checks a package folder the way setup would read it and gathers findings into a PackageReport.
 * CheckPackage builds a Checker, whose Run checks setup.exe, the agreement, the product program
 * and then the manifest, in that order: CheckProduct has to come before CheckManifest, because the
 * check of where the product is placed compares against the product_ path and productBytes_ it
 * leaves behind. The manifest is split into lines by setup's own reader. A first pass collects the
 * "Make Dir: " lines, and a second pass checks each line in file order while recording folders
 * made and files placed. Every finding goes through Add, which turns allowed kinds into warnings,
 * and FormatReport prints the findings and a summary.
 */
#include "tools/package_check/package_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/path_rules.h"
#include "app/product.h"
#include "app/text_encoding.h"
#include "installlog/log_format.h"
#include "tools/package_check/pe_version.h"
#include "tools/package_check/search_pattern.h"

namespace fs = std::filesystem;

namespace {

// The names setup looks for in its package folder and the install folder.
constexpr const char* kManifestName = product::kInstallLogName;
constexpr const char* kSetupName = product::kSetupExeName;
constexpr const char* kProductName = product::kProductExeName;
constexpr const char* kUninstallerName = product::kUninstallerExeName;
constexpr const char* kAgreementName = product::kAgreementFileName;
// The wizard shows at most this much of the agreement.
constexpr std::uintmax_t kAgreementLimit = product::kLargestAgreement;
// The C runtime's text mode ends a file at this byte.
constexpr char kTextModeEnd = '\x1A';
// Longest text of a line shown under a finding.
constexpr std::size_t kShownText = 120;

// Every prefix of the format, in the order replay tries the ones it acts on.
const char* const kPrefixes[] = {logprefix::kFileCopy,      logprefix::kFileCopyX64, logprefix::kFileCopyInd,
                                 logprefix::kMakeDir,       logprefix::kFileOverwrite, logprefix::kFileDel,
                                 logprefix::kMadeDir,       logprefix::kShellLink};

// Compares addresses, not text: every prefix handed here comes from kPrefixes, so it is one of the
// logprefix pointers itself; a copy of the same text in another buffer would not match.
bool IsReplayedFileLine(const char* prefix) {
  return prefix == logprefix::kFileCopy || prefix == logprefix::kFileCopyX64 || prefix == logprefix::kFileCopyInd;
}

// Prefixes that setup writes into the install log, and no package should carry.
bool IsInstallerPrefix(const char* prefix) { return prefix == logprefix::kMadeDir || prefix == logprefix::kShellLink; }

// Only the ASCII letters A to Z change; bytes of 128 and above stay as they are, so two names that
// differ only in the case of such characters count as different names.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

// Case-blind only for ASCII letters; a string shorter than start never matches.
bool StartsWithNoCase(const std::string& s, const std::string& start) {
  return s.size() >= start.size() && LowerAscii(s.substr(0, start.size())) == LowerAscii(start);
}

// A name as a person reads it in the output: bytes that a terminal would not
// show plainly as themselves are escaped.
std::string Shown(const std::string& text, std::size_t limit = kShownText) {
  // Example: "a\tb" becomes "a\\tb", byte 0xE9 becomes "\\xE9", and a 130-byte text shows its
  // first 120 bytes followed by "... (130 bytes)". The limit counts input bytes, so the escapes
  // can make the output longer than the limit.
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 32 || c > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > limit) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

std::string Quoted(const std::string& text) { return "\"" + Shown(text) + "\""; }

// The parts of a relative name, "\" and "/" alike; the system passes over
// empty parts ("a\\b" is "a\b").
std::vector<std::string> Parts(const std::string& name) {
  // Example: "\\a//b\\" gives {"a", "b"}. A leading separator leaves no trace here, so callers
  // that care about one test for it before splitting, as WhyOutside and CheckPattern do.
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (IsPathSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  // Joins the first count parts with "\\" whatever separators the name had; for example {"a", "b",
  // "c"} with count 2 gives "a\\b". SIZE_MAX joins them all.
  std::string joined;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) joined += (i ? "\\" : "") + parts[i];
  return joined;
}

// One folder of the install folder however it is spelt: "Samples", "samples\", "Samples//".
std::string FolderKey(const std::string& folder) { return LowerAscii(Joined(Parts(folder), SIZE_MAX)); }

// The folder part of a relative name ("a\b" for "a\b\c.txt"), empty for none.
std::string FolderOf(const std::string& name) {
  const std::vector<std::string> parts = Parts(name);
  // A name with one part, such as "c.txt", has no folder part and gives "".
  return parts.empty() ? std::string() : Joined(parts, parts.size() - 1);
}

// Why StaysInside refuses a name, in words; the verdict itself is StaysInside's.
std::string WhyOutside(const std::string& name) {
  // The tests run in a fixed order and the first one that applies gives the wording; the last line
  // covers a refusal that none of them explains.
  if (name.empty()) return "it is empty";
  if (IsPathSeparator(name.front())) return "it begins with \"\\\" or \"/\": the root of a drive, or a server";
  if (name.find(':') != std::string::npos) return "it holds a \":\": a drive, or a stream of a file";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32) return "it holds a control character";
  for (const std::string& part : Parts(name))
    if (!StaysInside(part))
      return part.find_first_not_of(". ") == std::string::npos
                 ? "its part " + Quoted(part) + " is made of dots and blanks alone, and climbs out of the folder"
                 : "its part " + Quoted(part) + " names a device";
  return "it reaches outside the folder";
}

// The package folder, with names found in any letter case, part by part, as
// the system finds them.
class PackageFolder {
 public:
  // Names are resolved one part at a time from this root, so a folder and a file inside it may
  // each be spelt in a different letter case.
  explicit PackageFolder(fs::path root) : root_(std::move(root)) {}

  std::optional<fs::path> Find(const std::string& name) const {
    // An empty name has no parts and yields the root itself; CheckPattern relies on this for a
    // pattern with no folder part.
    fs::path at = root_;
    for (const std::string& part : Parts(name)) {
      std::optional<fs::path> entry = Entry(at, part);
      if (!entry) return std::nullopt;
      at = *entry;
    }
    return at;
  }

  // The files (not folders) of `folder` whose names match the last part of a search.
  std::vector<fs::path> Matching(const fs::path& folder, const std::string& pattern, bool& foldersMatched) const {
    // Each match that is a folder sets foldersMatched instead of being returned. The files are
    // sorted so that placements come out in a stable order. When the folder cannot be read, the
    // error_code form of the iterator ends at once and the result is empty.
    std::vector<fs::path> files;
    foldersMatched = false;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      if (!MatchesSearchPattern(pattern, entry.path().filename().string())) continue;
      if (IsFolder(entry.path())) foldersMatched = true;
      else files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The error_code overloads make a path that cannot be examined count as neither folder nor file,
  // instead of throwing.
  static bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
  }
  static bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
  }

 private:
  // The entry of `folder` named `part` in any letter case; its own spelling first.
  static std::optional<fs::path> Entry(const fs::path& folder, const std::string& part) {
    // Example: when "readme.txt" is looked for and the folder holds "Readme.TXT" and "README.txt",
    // the scan keeps the byte-wise smallest name, "README.txt", because 'E' sorts before 'e'. The
    // result does not depend on the order in which the directory lists its entries.
    std::error_code error;
    if (fs::exists(folder / part, error)) return folder / part;
    std::optional<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      if (LowerAscii(name) == LowerAscii(part) && (!found || name < found->filename().string())) found = entry.path();
    }
    return found;
  }

  fs::path root_;
};

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
  // Returns false only when the file cannot be opened or a read fails outright; reaching the end
  // of the file sets the fail bit, which is normal here.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// One line of the manifest as the file holds it and as setup's reader returns it.
struct ManifestLine {
  // Counts from 1 and includes the lines the reader passed over, so the numbers match an editor's
  // line numbers.
  int Number = 0;
  std::string Raw;   // its bytes, without the line feed
  bool Read = true;  // false: more than 511 bytes, passed over by the reader
  std::string Line;  // what the reader returned
};

// Setup reads the manifest in the C runtime's text mode: a carriage return
// before a line feed is dropped, and a Ctrl-Z byte ends the file.
std::string TextModeBytes(const std::string& bytes, std::size_t& end) {
  // end receives the position of the first Ctrl-Z byte, or npos when there is none. A carriage
  // return is dropped only when a line feed follows it before that point; a lone CR is kept.
  // Example: "a\r\nb\x1Ac" gives "a\nb" and end 4.
  end = bytes.find(kTextModeEnd);
  std::string text;
  const std::size_t n = end == std::string::npos ? bytes.size() : end;
  for (std::size_t i = 0; i < n; ++i)
    if (!(bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')) text += bytes[i];
  return text;
}

void AddPassedOver(const std::string& bytes, std::size_t from, std::size_t to, int& number,
                   std::vector<ManifestLine>& lines) {
  // Splits bytes [from, to) at line feeds into lines marked as unread, and continues the
  // numbering. A last piece without a line feed still becomes a line.
  while (from < to) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos || end > to) end = to;
    ManifestLine line;
    line.Number = ++number;
    line.Raw = bytes.substr(from, end - from);
    line.Read = false;
    lines.push_back(line);
    from = end + 1;
  }
}

// The manifest's lines, by setup's own reader over the whole text: where the
// reader passes over a line, the bytes it went past tell which.
std::vector<ManifestLine> ManifestLines(std::string text) {
  // Takes its own copy of the text, whose buffer fmemopen reads. An empty text gives no lines.
  std::vector<ManifestLine> lines;
  if (text.empty()) return lines;
  std::FILE* file = fmemopen(&text[0], text.size(), "r");
  if (file == nullptr) return lines;
  int number = 0;
  long at = 0;
  std::string read;
  while (ReadLogLine(file, read)) {
    // ftell after each read gives the byte offset the reader reached. Everything between the
    // previous offset and this one is either lines it passed over or the line it returned.
    const long next = std::ftell(file);
    // The bytes of this read: passed-over lines, then the line returned.
    std::size_t start = static_cast<std::size_t>(at);
    const std::size_t stop = static_cast<std::size_t>(next);
    std::size_t lastStart = start;
    for (std::size_t i = start; i + 1 < stop; ++i)
      if (text[i] == '\n') lastStart = i + 1;
    AddPassedOver(text, start, lastStart, number, lines);
    ManifestLine line;
    line.Number = ++number;
    std::size_t end = stop;
    if (end > lastStart && text[end - 1] == '\n') --end;
    line.Raw = text.substr(lastStart, end - lastStart);
    line.Line = read;
    lines.push_back(line);
    at = next;
  }
  // Bytes after the last line the reader returned, such as an over-long final line, are recorded
  // as passed over.
  AddPassedOver(text, static_cast<std::size_t>(at), text.size(), number, lines);
  std::fclose(file);
  return lines;
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  // Levenshtein distance kept in a single row: diagonal holds the previous row's value at j-1
  // before it is overwritten. Example: "fle copy:" and "file copy:" are 1 apart.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The prefix a line that setup ignores was most likely meant to begin with,
// and what keeps setup from seeing it; null when it looks like no prefix.
const char* MeantPrefix(const std::string& line, bool firstLine, std::string& why) {
  // Works on a copy from which a first line's byte-order mark and any leading blanks are removed,
  // each removal adding a reason. It then tries exact, case-blind and missing-blank matches, then
  // a near spelling up to the colon, then a missing colon. It returns null when nothing fits, and
  // also when the line matches a prefix exactly with no reason at all, because setup reads such a
  // line.
  std::vector<std::string> reasons;
  std::string s = line;
  if (firstLine && StartsWithUtf8Mark(s)) {
    s = s.substr(sizeof kUtf8Mark - 1);
    reasons.push_back("a UTF-8 byte-order mark comes before it (save the manifest as ANSI text)");
  }
  const std::size_t lead = s.find_first_not_of(" \t");
  if (lead != 0 && lead != std::string::npos) {
    s = s.substr(lead);
    reasons.push_back("blanks come before it");
  }
  std::vector<const char*> longestFirst(std::begin(kPrefixes), std::end(kPrefixes));
  // Longest prefixes are tried first, so a longer prefix whose text starts with a shorter one's is
  // tried before the shorter one. stable_sort keeps the order of kPrefixes among prefixes of equal
  // length.
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const char* a, const char* b) { return std::strlen(a) > std::strlen(b); });
  const char* meant = nullptr;
  for (const char* prefix : longestFirst) {
    const std::string p = prefix;
    const std::string colon = p.substr(0, p.size() - 1);  // "File Copy:"
    if (s.compare(0, p.size(), p) == 0) {
      meant = prefix;
    } else if (StartsWithNoCase(s, p)) {
      meant = prefix;
      reasons.push_back("its letter case differs");
    } else if (StartsWithNoCase(s, colon)) {
      meant = prefix;
      if (s.compare(0, colon.size(), colon) != 0) reasons.push_back("its letter case differs");
      reasons.push_back("no blank follows the colon");
    }
    if (meant != nullptr) break;
  }
  const std::size_t colon = s.find(':');
  // The colon must come within the first 24 bytes, so a colon deep in ordinary text is not taken
  // for the end of a prefix.
  if (meant == nullptr && colon != std::string::npos && colon < 24) {
    // A prefix spelt differently: the text up to the first colon, a letter
    // or two away from a prefix's.
    const std::string head = LowerAscii(s.substr(0, colon + 1));
    // Only a distance of at most 2 counts. On a tie the earlier prefix in kPrefixes wins, because
    // only a strictly smaller distance replaces the current best.
    std::size_t best = 3;
    for (const char* prefix : kPrefixes) {
      const std::string p = prefix;
      const std::size_t d = EditDistance(head, LowerAscii(p.substr(0, p.size() - 1)));
      if (d < best) {
        best = d;
        meant = prefix;
      }
    }
    if (meant != nullptr) reasons.push_back("it is spelt differently");
  } else if (meant == nullptr) {
    // With no colon at all, or only a late one, looks for a prefix's words followed by a blank
    // where the colon should be.
    for (const char* prefix : longestFirst) {
      const std::string p = prefix;
      if (StartsWithNoCase(s, p.substr(0, p.size() - 2) + " ")) {  // "File Copy " for "File Copy: "
        meant = prefix;
        reasons.push_back("the colon is missing");
        break;
      }
    }
  }
  if (meant == nullptr || reasons.empty()) return nullptr;
  why.clear();
  for (std::size_t i = 0; i < reasons.size(); ++i) why += (i ? "; " : "") + reasons[i];
  return meant;
}

struct Placement {
  // One file a line puts into the install folder. For a wildcard line, Destination is the line's
  // folder joined with the package file's own name.
  ManifestLine Line;
  const char* Prefix = nullptr;
  std::string Destination;  // relative to the install folder, as written
  fs::path Source;
};

// Keeps state across lines: the folders made so far, the failed and the planned "Make Dir: "
// lines, and the placements. Run moves report_ out, so each Checker serves one Run.
class Checker {
 public:
  Checker(const std::string& folder, const std::vector<std::string>& allowed)
      : folder_(folder), package_(folder), allowed_(allowed.begin(), allowed.end()) {}

  PackageReport Run() {
    // Without the package folder nothing else can be judged, so this is the only finding.
    // Otherwise all four checks run, whatever the earlier ones found.
    if (!PackageFolder::IsFolder(folder_)) {
      Add(Severity::Error, "no-package", "", "the package folder does not exist");
      return std::move(report_);
    }
    CheckSetup();
    CheckAgreement();
    CheckProduct();
    CheckManifest();
    return std::move(report_);
  }

 private:
  void Add(Severity level, const std::string& kind, const std::string& file, const std::string& message,
           const ManifestLine* line = nullptr) {
    Finding f;
    // An allowed kind is always reported as a warning, whatever level the check gave it. The
    // line's text is what setup read when the reader returned the line, and its raw bytes when the
    // reader passed over it.
    f.Level = allowed_.count(kind) ? Severity::Warning : level;
    f.Kind = kind;
    f.File = file;
    f.Message = message;
    if (line != nullptr) {
      f.Line = line->Number;
      f.Text = Shown(line->Read ? line->Line : line->Raw);
    }
    report_.Findings.push_back(f);
  }
  void AddLine(Severity level, const std::string& kind, const ManifestLine& line, const std::string& message) {
    Add(level, kind, kManifestName, message, &line);
  }

  void CheckSetup() {
    // Find ignores letter case, so "SETUP.EXE" counts; a folder with that name does not.
    const std::optional<fs::path> setup = package_.Find(kSetupName);
    if (!setup || !PackageFolder::IsFile(*setup))
      Add(Severity::Error, "no-setup", kSetupName, "missing: the package has no program to start");
  }

  // The wizard shows agreement.txt on a page of its own and asks the user to
  // accept it: without it the page is empty, and the user would accept a
  // licence nobody showed them. That is no package to ship: an error.
  void CheckAgreement() {
    const std::optional<fs::path> text = package_.Find(kAgreementName);
    std::error_code error;
    if (!text || !PackageFolder::IsFile(*text)) {
      Add(Severity::Error, "no-agreement", kAgreementName,
          "missing: the wizard's licence page would be empty, and the user would be asked to accept a licence "
          "nobody showed them");
      return;
    }
    // When the size cannot be read, error is set and the file is reported as empty; the encoding
    // check below is then skipped.
    const std::uintmax_t size = fs::file_size(*text, error);
    if (error || size == 0) {
      Add(Severity::Error, "no-agreement", kAgreementName,
          "empty: the wizard's licence page would be empty, and the user would be asked to accept a licence "
          "nobody showed them");
    } else if (size > kAgreementLimit) {
      Add(Severity::Warning, "long-agreement", kAgreementName,
          std::to_string(size) + " bytes: the wizard shows only the whole lines of its first 1 MiB");
    }
    // The wizard shows UTF-8 as what it is, and any other bytes in the code
    // page of the Windows it runs on, which need not be the one they were
    // written in. It judges the part it shows: whole lines within the limit.
    std::string bytes(static_cast<std::size_t>(kAgreementLimit), '\0');
    std::ifstream in(*text, std::ios::binary);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // For a file over the limit, the bytes are cut back to just after the last line feed, so a
    // line the wizard would cut short is not judged.
    if (size > kAgreementLimit && bytes.rfind('\n') != std::string::npos) bytes.resize(bytes.rfind('\n') + 1);
    if (!error && size != 0 && !IsValidUtf8(bytes)) {
      Add(Severity::Warning, "agreement-encoding", kAgreementName,
          "neither UTF-8 nor plain ASCII: the wizard shows its other characters as the code page of the user's "
          "Windows reads them, which may not be the one it was written in (save it as UTF-8)");
    }
  }

  void CheckProduct() {
    // product_ and productBytes_ stay set for CheckProductPlaced, which does nothing when product_
    // has been reset.
    product_ = package_.Find(kProductName);
    if (!product_ || !PackageFolder::IsFile(*product_)) {
      product_.reset();
      Add(Severity::Error, "no-product", kProductName,
          "missing: setup reads the version from it, finds none and refuses the package as damaged (exit code 1)");
      return;
    }
    if (!ReadWholeFile(*product_, productBytes_)) {
      Add(Severity::Error, "no-product", kProductName, "cannot be read");
      return;
    }
    const PeVersion version =
        ReadPeFileVersion(reinterpret_cast<const uint8_t*>(productBytes_.data()), productBytes_.size());
    if (!version.Found) {
      Add(Severity::Error, "no-version", kProductName,
          "no version information that setup can read (" + version.Problem +
              "): setup refuses the package as damaged (exit code 1)");
    } else if (version.Version.Major == 0) {
      Add(Severity::Error, "no-version", kProductName,
          "file version " + VersionText(version.Version) +
              ": setup takes a first number of 0 for no version and refuses the package as damaged (exit code 1)");
    } else {
      report_.HasProductVersion = true;
      report_.ProductVersion = version.Version;
    }
  }

  void CheckManifest() {
    const std::optional<fs::path> manifest = package_.Find(kManifestName);
    if (!manifest) {
      Add(Severity::Error, "no-manifest", kManifestName,
          "missing: setup refuses the package as damaged (exit code 1)");
      return;
    }
    std::string bytes;
    // Find also returns a folder that carries the manifest's name, which is why it is tested for
    // here.
    if (PackageFolder::IsFolder(*manifest) || !ReadWholeFile(*manifest, bytes)) {
      Add(Severity::Error, "no-manifest", kManifestName,
          "is no file that can be read: setup finds the name, reads no line and places nothing");
      return;
    }
    if (IsUtf16(bytes)) {
      Add(Severity::Error, "encoding", kManifestName,
          "is UTF-16 text: setup reads one byte a character and finds no line it knows; save it as ANSI text");
      return;
    }
    std::size_t end = std::string::npos;
    // Bytes after a Ctrl-Z byte are never split into lines, so ManifestLines counts only the text
    // before it.
    const std::vector<ManifestLine> lines = ManifestLines(TextModeBytes(bytes, end));
    report_.ManifestLines = static_cast<int>(lines.size());
    if (end != std::string::npos && bytes.find_first_not_of(" \t\r\n\x1A", end) != std::string::npos) {
      ManifestLine at;
      const std::string before = bytes.substr(0, end);
      at.Number = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
      const std::size_t start = before.rfind('\n') == std::string::npos ? 0 : before.rfind('\n') + 1;
      at.Line = bytes.substr(start, bytes.find_first_of("\r\n", end) - start);
      AddLine(Severity::Error, "text-end", at,
              "a Ctrl-Z byte (0x1A) on this line ends the file for setup, which reads it as text: "
              "nothing after it is read");
    }

    for (const ManifestLine& line : lines) {
      std::string argument;
      // The first pass records every "Make Dir: " line by folder key, in file order, including
      // lines that will fail. FolderMade and CheckMakeDir use this to say where a folder would
      // have been made.
      if (MatchPrefix(line.Line, logprefix::kMakeDir, argument)) makeDirLines_[FolderKey(argument)].push_back(line.Number);
    }
    // In file order, so made_ holds exactly the folders made by lines checked before the current
    // one.
    for (const ManifestLine& line : lines) CheckLine(line);
    CheckProductPlaced();
    CheckUninstallerPlaced();
  }

  static bool IsUtf16(const std::string& bytes) {
    // A byte-order mark, or at least a quarter of the bytes being zero. ASCII text saved as UTF-16
    // is about half zeros: "a\0b\0" has 2 zeros out of 4 bytes.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) return true;
    const std::size_t zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    return bytes.size() >= 4 && zeros * 4 >= bytes.size();
  }

  void CheckLine(const ManifestLine& line) {
    if (!line.Read) {
      std::string why, argument;
      // An over-long line is an error when it looks meant to carry a prefix, whether exactly or
      // nearly, and a warning otherwise.
      bool meant = MeantPrefix(line.Raw, line.Number == 1, why) != nullptr;
      for (const char* prefix : kPrefixes) meant = meant || MatchPrefix(line.Raw, prefix, argument);
      AddLine(meant ? Severity::Error : Severity::Warning, "long-line", line,
              std::to_string(line.Raw.size()) +
                  " bytes long: setup reads at most 511 bytes a line and ignores a longer line whole");
      return;
    }
    const std::size_t zero = line.Raw.find('\0');
    // Reported only when something other than blanks, CR and further NULs follows the first NUL,
    // since only then is anything lost.
    if (zero != std::string::npos && line.Raw.find_first_not_of(std::string(" \t\r\0", 4), zero) != std::string::npos)
      AddLine(Severity::Warning, "nul-byte", line,
              "a NUL byte after byte " + std::to_string(zero) + " ends this line for setup: the rest is not read");

    // The first prefix in kPrefixes order that matches decides how the line is checked, and each
    // line is checked under one prefix only.
    for (const char* prefix : kPrefixes) {
      std::string argument;
      if (!MatchPrefix(line.Line, prefix, argument)) continue;
      if (IsReplayedFileLine(prefix)) CheckReplayedFileLine(line, prefix, argument);
      else if (prefix == logprefix::kMakeDir) CheckMakeDir(line, argument);
      else if (IsInstallerPrefix(prefix)) CheckInstallerLine(line, prefix);
      else CheckDeletionLine(line, argument);
      return;
    }
    CheckUnknownLine(line);
  }

  void CheckUnknownLine(const ManifestLine& line) {
    // Lines holding only whitespace or NULs are passed over without a finding.
    if (line.Line.find_first_not_of(std::string(" \t\r\n\v\f\0", 7)) == std::string::npos) return;
    for (const char* prefix : kPrefixes) {
      // The line equals a prefix without its last blank: setup's reader has dropped the trailing
      // blank, so the prefix no longer matches.
      if (line.Line + " " == prefix) {
        AddLine(Severity::Warning, "prefix-alone", line,
                std::string("the prefix \"") + prefix +
                    "\" has nothing after it: setup reads the line without its last blank and ignores it");
        return;
      }
    }
    std::string why;
    if (const char* meant = MeantPrefix(line.Line, line.Number == 1, why)) {
      // A misspelt installer prefix is only a warning, since such a line has no place in a package
      // manifest anyway.
      AddLine(IsInstallerPrefix(meant) ? Severity::Warning : Severity::Error, "misspelt-prefix", line,
              std::string("setup ignores this line, which looks meant to begin with \"") + meant + "\": " + why);
      return;
    }
    AddLine(Severity::Warning, "unknown-line", line,
            "setup ignores this line: it begins with none of the prefixes setup knows");
  }

  void CheckReplayedFileLine(const ManifestLine& line, const char* prefix, const std::string& argument) {
    // When StripAnnotation changes the argument, the argument carries a note that setup does not
    // remove.
    if (StripAnnotation(argument) != argument) {
      AddLine(Severity::Error, "annotation", line,
              "setup takes the whole rest of the line, " + Quoted(argument) +
                  ", for the file name and places nothing: only the uninstaller drops a \" | \" note");
      return;
    }
    const FileSpec parsed = ParseFileSpec(argument);
    if (parsed.IsRenaming) CheckRenaming(line, prefix, parsed);
    else CheckPattern(line, prefix, parsed.Source);
  }

  // A name setup takes from this line only when it stays inside its folder.
  bool Inside(const ManifestLine& line, const std::string& name, const std::string& what, const char* folder) {
    // Reports the refusal and returns false; every caller stops checking the line at that point.
    if (StaysInside(name)) return true;
    AddLine(Severity::Error, "leaves-folder", line,
            what + " " + Quoted(name) + " does not stay inside the " + folder + " (" + WhyOutside(name) +
                "): setup does nothing with this line");
    return false;
  }

  void CheckRenaming(const ManifestLine& line, const char* prefix, const FileSpec& parsed) {
    if (parsed.Source.empty() || parsed.Destination.empty()) {
      AddLine(Severity::Error, "bad-name", line,
              std::string("the renaming has no ") + (parsed.Source.empty() ? "source" : "destination") +
                  " name: setup places nothing");
      return;
    }
    // The source is judged against the package folder and the destination against the install
    // folder, and the first refusal ends the check.
    if (!Inside(line, parsed.Source, "the source name", "package folder") ||
        !Inside(line, parsed.Destination, "the destination name", "install folder"))
      return;
    if (HasWildcard(parsed.Source) || HasWildcard(parsed.Destination)) {
      AddLine(Severity::Error, "bad-name", line,
              "a renaming places one file and takes no wildcards (" + Quoted(parsed.Source) + " > " +
                  Quoted(parsed.Destination) + "): setup places nothing");
      return;
    }
    // The missing-source findings and the folder check below both run, so one line can give both
    // findings. The placement is recorded only when the source is a file and the destination's
    // folder exists.
    const std::optional<fs::path> source = package_.Find(parsed.Source);
    if (!source) {
      AddLine(Severity::Error, "missing-source", line, Missing(parsed.Source) + ": the line places nothing");
    } else if (!PackageFolder::IsFile(*source)) {
      AddLine(Severity::Error, "missing-source", line,
              Quoted(parsed.Source) + " is a folder in the package: setup places files only");
    }
    const bool madeFolder = FolderMade(line, FolderOf(parsed.Destination));
    if (source && PackageFolder::IsFile(*source) && madeFolder) {
      placements_.push_back({line, prefix, parsed.Destination, *source});
      // Only plain copy lines add to PlacedFiles, the count FormatReport gives as placed on every
      // system.
      if (prefix == logprefix::kFileCopy) ++report_.PlacedFiles;
    }
  }

  void CheckPattern(const ManifestLine& line, const char* prefix, const std::string& pattern) {
    if (!Inside(line, pattern, "the name", "package folder")) return;
    const std::vector<std::string> parts = Parts(pattern);
    // Example: "docs\\*.txt" gives the folder "docs" and the search part "*.txt"; "*.txt" alone
    // gives the folder "", the package folder itself.
    const std::string folder = Joined(parts, parts.size() - 1);
    if (HasWildcard(folder)) {
      AddLine(Severity::Error, "bad-name", line,
              "wildcards count only in the last part of a name: the search looks for a folder named " +
                  Quoted(folder) + " and places nothing");
      return;
    }
    std::vector<fs::path> files;
    const std::optional<fs::path> where = package_.Find(folder);
    if (IsPathSeparator(pattern.back())) {
      AddLine(Severity::Error, "missing-source", line,
              Quoted(pattern) + " ends with a separator and names no file: setup places nothing");
    } else if (!where || !PackageFolder::IsFolder(*where)) {
      AddLine(Severity::Error, "missing-source", line,
              "the folder " + Quoted(folder) + " is not in the package: the line places nothing");
    } else {
      bool foldersMatched = false;
      files = package_.Matching(*where, parts.back(), foldersMatched);
      if (files.empty())
        AddLine(Severity::Error, "missing-source", line,
                foldersMatched ? Quoted(pattern) + " matches only folders in the package: setup places files only"
                               : Missing(pattern) + ": the line places nothing");
    }
    // Checked even when no file was found, so an order error in the "Make Dir: " lines is still
    // reported; with no files, nothing is placed.
    if (!FolderMade(line, folder)) return;
    for (const fs::path& file : files) {
      const std::string name = file.filename().string();
      placements_.push_back({line, prefix, folder.empty() ? name : folder + "\\" + name, file});
    }
    if (prefix == logprefix::kFileCopy) report_.PlacedFiles += static_cast<int>(files.size());
  }

  std::string Missing(const std::string& name) {
    // name is never empty here, because Inside has already refused empty names. A leading blank is
    // mentioned because the quoted output hides it easily.
    std::string text = HasWildcard(Parts(name).back()) ? Quoted(name) + " matches nothing in the package"
                                                       : Quoted(name) + " is not in the package";
    if (name.front() == ' ') text += " (the name begins with a blank)";
    return text;
  }

  // Whether the install folder's sub-folder `folder` has been made by the
  // lines before `line`; reports why not. Setup makes the install folder
  // itself before the first line.
  bool FolderMade(const ManifestLine& line, const std::string& folder) {
    const std::string key = FolderKey(folder);
    // An empty key is the install folder itself, which setup makes before the first line.
    if (key.empty() || made_.count(key)) return true;
    std::string why;
    const auto failed = failedMakeDir_.find(key);
    const auto planned = makeDirLines_.find(key);
    // A failed "Make Dir: " line is named first, then the first planned line for the folder, and
    // last the lack of any.
    if (failed != failedMakeDir_.end()) {
      why = "its \"Make Dir: \" line " + std::to_string(failed->second) + " makes nothing (see there)";
    } else if (planned != makeDirLines_.end()) {
      why = "its \"Make Dir: \" line comes only at line " + std::to_string(planned->second.front()) +
            ", after this one";
    } else {
      why = "no \"Make Dir: \" line makes it";
    }
    AddLine(Severity::Error, "make-dir-order", line,
            "the folder " + Quoted(folder) + " does not exist yet in the install folder (" + why +
                "): setup places nothing here");
    return false;
  }

  void CheckMakeDir(const ManifestLine& line, const std::string& argument) {
    if (!Inside(line, argument, "the folder", "install folder")) return;
    const std::string key = FolderKey(argument);
    if (HasWildcard(argument) || key.empty()) {
      AddLine(Severity::Error, "bad-name", line, "no folder can be named " + Quoted(argument));
      return;
    }
    const std::string parent = FolderOf(argument);
    const std::string parentKey = FolderKey(parent);
    // Each line makes one folder level, so the parent must already be in made_. Example: "Make
    // Dir: a\\b" before "Make Dir: a" fails, and lines placing files into a\b then point to this
    // line.
    if (!parentKey.empty() && !made_.count(parentKey)) {
      const auto planned = makeDirLines_.find(parentKey);
      std::string when = "no \"Make Dir: \" line makes it";
      if (planned != makeDirLines_.end()) {
        // The first "Make Dir: " line for the parent after this one. When there is none, every
        // such line came earlier and did not make the parent.
        const auto later = std::find_if(planned->second.begin(), planned->second.end(),
                                        [&](int n) { return n > line.Number; });
        if (later != planned->second.end())
          when = "its \"Make Dir: \" line comes only at line " + std::to_string(*later) + ", after this one";
        else
          when = "its \"Make Dir: \" line makes nothing";
      }
      AddLine(Severity::Error, "make-dir-order", line,
              "setup makes one folder level a line, and the parent folder " + Quoted(parent) +
                  " does not exist yet (" + when + "): this line makes nothing");
      // emplace keeps the first failing line for a folder, so later findings point to that line.
      failedMakeDir_.emplace(key, line.Number);
      return;
    }
    // A folder made twice is simply made; a repeated "Make Dir: " line is not a finding.
    made_.insert(key);
  }

  void CheckDeletionLine(const ManifestLine& line, const std::string& argument) {
    // Deletion lines are checked only for names that leave the install folder; whether the named
    // file exists is not checked.
    const std::string name = DeletionPattern(argument);
    if (StaysInside(name)) return;
    AddLine(Severity::Error, "leaves-folder", line,
            "the name " + Quoted(name) + " does not stay inside the install folder (" + WhyOutside(name) +
                "): neither setup nor the uninstaller deletes anything for this line");
  }

  void CheckInstallerLine(const ManifestLine& line, const char* prefix) {
    AddLine(Severity::Warning, "installer-line", line,
            std::string("setup writes \"") + prefix +
                "\" lines into the install log itself; in a package manifest the uninstaller would act on it (" +
                (prefix == logprefix::kMadeDir ? "remove the folder when it is below a Start-menu programs folder"
                                               : "delete the shortcut") +
                ")");
  }

  static bool Same(const fs::path& a, const fs::path& b, const std::string& aBytes) {
    std::error_code error;
    // The same file on disk, or a file with the same bytes as the product, which was read once
    // into aBytes.
    if (fs::equivalent(a, b, error)) return true;
    std::string bBytes;
    return ReadWholeFile(b, bBytes) && bBytes == aBytes;
  }

  // Setup checks after the installation that a line placed LmShot6.exe in
  // the install folder; without it a silent install ends with exit code 1603.
  // Another file under that name runs as the product, while setup shows and
  // registers the version of the package's own: an error on every system, a
  // warning where it is the 64-bit build placed on 64-bit Windows only.
  void CheckProductPlaced() {
    if (!product_) return;
    const std::string key = LowerAscii(kProductName);
    const Placement* always = nullptr;
    const Placement* sometimes = nullptr;
    for (const Placement& p : placements_) {
      // Only a placement directly in the install folder counts; "sub\\LmShot6.exe" has another key
      // and is passed over.
      if (FolderKey(p.Destination) != key) continue;
      if (!Same(*product_, p.Source, productBytes_)) {
        // Each placement of a different file under the product's name is reported: an error for a
        // plain copy line, a warning for the other copy prefixes.
        AddLine(p.Prefix == logprefix::kFileCopy ? Severity::Error : Severity::Warning, "product-replaced", p.Line,
                "places " + Quoted(p.Source.filename().string()) + " as " + kProductName +
                    ", which is not the package's own " + kProductName +
                    ", whose version setup shows and registers");
        continue;
      }
      // Keeps the first plain copy placement of the real product in always, and the first from any
      // other copy prefix in sometimes.
      if (p.Prefix == logprefix::kFileCopy) always = always ? always : &p;
      else sometimes = sometimes ? sometimes : &p;
    }
    if (always != nullptr) return;
    std::string message = std::string("no \"") + logprefix::kFileCopy + "\" line places " + kProductName;
    if (sometimes != nullptr)
      message += " (only the \"" + std::string(sometimes->Prefix) + "\" line " + std::to_string(sometimes->Line.Number) +
                 ", which applies on some systems only)";
    Add(Severity::Error, "product-not-placed", kManifestName,
        message + ": a silent install without it places no product and ends with exit code 1603");
  }

  // The uninstall entry and the group's uninstall shortcut start LmUnInst.exe
  // in the install folder.
  void CheckUninstallerPlaced() {
    const std::string key = LowerAscii(kUninstallerName);
    // Only a plain copy line placing the uninstaller at the top of the install folder counts, and
    // any source file is accepted.
    for (const Placement& p : placements_)
      if (p.Prefix == logprefix::kFileCopy && FolderKey(p.Destination) == key) return;
    Add(Severity::Warning, "no-uninstaller", kManifestName,
        std::string("no \"") + logprefix::kFileCopy + "\" line places " + kUninstallerName + " (\"" +
            logprefix::kFileCopy + kSetupName + " > " + kUninstallerName +
            "\"): the uninstall entry and shortcut would start a program that is not there");
  }

  std::string folder_;
  PackageFolder package_;
  std::set<std::string> allowed_;
  PackageReport report_;
  // Empty when the product program is missing or not a file.
  std::optional<fs::path> product_;
  std::string productBytes_;
  std::map<std::string, std::vector<int>> makeDirLines_;  // folder key: its "Make Dir: " lines
  std::set<std::string> made_;                            // folders made so far
  std::map<std::string, int> failedMakeDir_;              // folder key: the line that failed to make it
  // In the order of the lines, and within a wildcard line in the sorted order of the matched
  // files.
  std::vector<Placement> placements_;
};

}  // namespace

int PackageReport::Count(Severity level) const {
  return static_cast<int>(
      std::count_if(Findings.begin(), Findings.end(), [&](const Finding& f) { return f.Level == level; }));
}

PackageReport CheckPackage(const std::string& folder, const std::vector<std::string>& allowed) {
  Checker checker(folder, allowed);
  return checker.Run();
}

std::string FormatReport(const std::string& folder, const PackageReport& report) {
  std::ostringstream out;
  // Adds "/" unless the folder is empty or already ends in a separator. Each finding reads
  // "FOLDER/FILE:LINE: error: MESSAGE [KIND]", with the line's text indented below it.
  const std::string base = folder.empty() || IsPathSeparator(folder.back()) ? folder : folder + "/";
  for (const Finding& f : report.Findings) {
    out << base << f.File;
    if (f.Line > 0) out << ":" << f.Line;
    out << ": " << (f.Level == Severity::Error ? "error" : "warning") << ": " << f.Message << " [" << f.Kind
        << "]\n";
    if (!f.Text.empty()) out << "    " << f.Text << "\n";
  }
  if (report.HasProductVersion)
    out << base << kProductName << ": file version " << VersionText(report.ProductVersion) << " (setup shows "
        << FormatVersions("%d.%02d.%02d.%02d", report.ProductVersion) << ")\n";
  // 0 gives "no lines", 1 gives "1 file", and 2 gives "2 errors".
  const auto count = [](int n, const char* what) {
    return (n == 0 ? std::string("no") : std::to_string(n)) + " " + what + (n == 1 ? "" : "s");
  };
  out << base << kManifestName << ": " << count(report.ManifestLines, "line") << ", "
      << count(report.PlacedFiles, "file") << " placed on every system; "
      << count(report.Count(Severity::Error), "error") << ", " << count(report.Count(Severity::Warning), "warning")
      << "\n";
  return out.str();
}
