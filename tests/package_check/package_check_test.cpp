// The package checker on small package folders made here: a sound one, and
// one for each fault it reports, each found with its kind, its severity and
// the manifest line it is on, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/package_check/small_pe.h"
#include "tools/package_check/package_check.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A folder of its own under the test's temporary folder, removed at the end.
class PackageDir {
 public:
  // The name joins the clock's tick count with a per-process counter, so two folders made within
  // one tick still differ.
  PackageDir() {
    // Static, so the count is shared by every PackageDir in the process and only grows.
    static int counter = 0;
    path_ = fs::path(testing::TempDir()) /
            ("lmpkg_" + std::to_string(fs::file_time_type::clock::now().time_since_epoch().count()) + "_" +
             std::to_string(++counter));
    fs::create_directories(path_);
  }
  ~PackageDir() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor, which
    // would terminate the test run.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Path() const { return path_.string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // Parent folders are made first, so nested names such as "Samples/Welcome.ls6" or
    // "LmUnInst.log/x" can be written in one call.
    fs::create_directories((path_ / name).parent_path());
    // Binary mode keeps "\r\n" and NUL bytes exactly as given, and trunc replaces an earlier file
    // of the same name, which the change functions rely on to overwrite a sound file.
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // remove_all takes a file or a whole folder, so it serves both "setup.exe" and a manifest that
  // was made a folder.
  void Remove(const std::string& name) const { fs::remove_all(path_ / name); }

 private:
  fs::path path_;
};

// Every line ends in CR LF, the last included, so a manifest never ends mid-line.
std::string Crlf(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Program(uint16_t a, uint16_t b, uint16_t c, uint16_t d, bool resources = true) {
  const std::vector<uint8_t> image = smallpe::Image(a, b, c, d, resources);
  return std::string(image.begin(), image.end());
}

// Findings name these 1-based manifest lines; lines appended by With start at 9.
const Lines kSoundManifest = {
    "File Copy: LmShot6.exe",                //  1
    "File Copy: setup.exe > LmUnInst.exe",   //  2
    "File Copy: readme.txt",                 //  3
    "Make Dir: Samples",                     //  4
    "File Copy: Samples\\*.ls6",             //  5
    "File Copy x64: LmShotFx64.dll",         //  6
    "File Copy ind: LmShotFx.dll",           //  7
    "File Del: LmShot6.exe.old",             //  8
};

// Every file setup needs, and a manifest whose every line places something.
void MakeSoundPackage(const PackageDir& p, const Lines& manifest) {
  // setup.exe only needs to exist; the checker is not expected to read a version from it.
  p.Write("setup.exe", "MZ setup");
  p.Write("LmShot6.exe", Program(6, 10, 3, 1));
  p.Write("agreement.txt", "LICENCE\r\nYou may use it.\r\n");
  p.Write("readme.txt", "Read me\r\n");
  p.Write("Samples/Welcome.ls6", "one");
  p.Write("Samples/Shapes.ls6", "two");
  p.Write("LmShotFx64.dll", "MZ 64");
  p.Write("LmShotFx.dll", "MZ fx");
  // The manifest is stored as LmUnInst.log in CR LF form, after every file it names, so a sound
  // manifest finds all its sources.
  p.Write("LmUnInst.log", Crlf(manifest));
}

Lines With(const Lines& added) {
  Lines lines = kSoundManifest;
  lines.insert(lines.end(), added.begin(), added.end());
  return lines;
}

// line is 0 for findings about the package as a whole (no manifest, no product, no agreement)
// rather than a single manifest line.
struct Expected {
  const char* kind;
  Severity level;
  int line;
  const char* part;  // a part of the message
};

// Reducing a finding to text like "missing-source error at 9" lets whole lists be sorted and
// compared in one expectation.
std::string Describe(const std::string& kind, Severity level, int line) {
  return kind + (level == Severity::Error ? " error" : " warning") + " at " + std::to_string(line);
}

// The report's findings against the expected ones, in any order.
void ExpectFindings(const PackageReport& report, const std::vector<Expected>& expected, const std::string& what) {
  // The check is done twice: sorted kind, level and line lists must be equal, which catches extra,
  // missing and duplicated findings regardless of order, and then each expected message part must
  // appear in some finding of that kind and line.
  std::vector<std::string> found, wanted;
  std::string all;
  for (const Finding& f : report.Findings) {
    found.push_back(Describe(f.Kind, f.Level, f.Line));
    // all gathers every finding with its message and its line text, so a failure shows exactly
    // what the checker said.
    all += "\n  " + found.back() + ": " + f.Message + " | " + f.Text;
  }
  for (const Expected& e : expected) wanted.push_back(Describe(e.kind, e.level, e.line));
  std::sort(found.begin(), found.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(found, wanted) << what << ":" << all;
  for (const Expected& e : expected) {
    // Level is left out here because the sorted comparison already checked it; two expectations of
    // the same kind and line may match the same finding.
    const auto match = std::find_if(report.Findings.begin(), report.Findings.end(), [&](const Finding& f) {
      return f.Kind == e.kind && f.Line == e.line && f.Message.find(e.part) != std::string::npos;
    });
    EXPECT_NE(match, report.Findings.end()) << what << ": no " << e.kind << " at " << e.line << " saying \""
                                            << e.part << "\"" << all;
  }
}

// E and W keep the case tables below to one line per finding.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// The file-copy line of 511 bytes that reaches Samples\Welcome.ls6 (the
// system reads the run of separators as one), and one byte longer.
std::string LineOfLength(std::size_t length) {
  // "File Copy: Samples" is 18 bytes and "Welcome.ls6" 11, so length 511 fills 482 backslashes and
  // 512 fills 483.
  const std::string start = "File Copy: Samples", end = "Welcome.ls6";
  return start + std::string(length - start.size() - end.size(), '\\') + end;
}

}  // namespace

TEST(PackageCheck, SoundPackage) {
  PackageDir p;
  MakeSoundPackage(p, kSoundManifest);
  const PackageReport report = CheckPackage(p.Path());
  ExpectFindings(report, {}, "sound package");
  ASSERT_TRUE(report.HasProductVersion);
  EXPECT_EQ(FormatVersions("%d.%02d.%02d.%02d", report.ProductVersion), "6.10.03.01");
  EXPECT_EQ(report.ManifestLines, 8);
  // The "File Copy x64: ", "File Copy ind: " and "File Del: " lines are not in this count;
  // "Samples\\*.ls6" adds the two written samples.
  EXPECT_EQ(report.PlacedFiles, 5);  // LmShot6.exe, LmUnInst.exe, readme.txt, two samples
}

TEST(PackageCheck, LinesSetupCarriesOut) {
  const std::vector<Lines> sound = {
      {"File Copy: README.TXT"},                            // any letter case
      {"File Copy: samples/W?lcome.LS6"},                   // "/" as "\", a wildcard in the last part
      {"File Copy: Samples\\\\Shapes.ls6"},                 // a run of separators is one
      {"File Copy: *.dll"},
      {"File Copy: setup.exe  >  LmUnInst.exe"},            // blanks around ">"
      {"File Copy: readme.txt\t  "},                        // trailing blanks are no part of the line
      {"Make Dir: Samples\\Old", "File Copy: readme.txt > Samples\\Old\\readme.txt"},  // one level at a time
      {"File Overwrite: LmShot6.ini"},
      {"File Del: old.dll | left by 6.0"},                  // notes are for the uninstaller
      {""},
      {LineOfLength(511)},                                  // the longest line setup reads
  };
  // A fresh folder per entry keeps one variant's files and manifest from reaching the next.
  for (const Lines& lines : sound) {
    PackageDir p;
    MakeSoundPackage(p, With(lines));
    // The first added line labels a failure.
    ExpectFindings(CheckPackage(p.Path()), {}, lines.front());
  }
  // A "Make Dir: " line and a renaming may come before anything is placed,
  // and the product may come from a sub-folder when it is the same file.
  PackageDir p;
  // This manifest has no plain "File Copy: LmShot6.exe"; the product is renamed from Build, while
  // MakeSoundPackage still writes the root LmShot6.exe.
  MakeSoundPackage(p, {"Make Dir: Samples", "File Copy: setup.exe > LmUnInst.exe", "File Copy: Samples\\*.ls6",
                       "File Copy: Build\\LmShot6.exe > LmShot6.exe"});
  // The same bytes as the root copy, which is what makes the renamed sub-folder file count as the
  // product.
  p.Write("Build/LmShot6.exe", Program(6, 10, 3, 1));
  ExpectFindings(CheckPackage(p.Path()), {}, "folder and renaming first");
}

TEST(PackageCheck, BrokenPackages) {
  struct Case {
    const char* what;
    Lines manifest;
    // A plain function pointer suffices because every change lambda captures nothing; nullptr
    // means the manifest alone breaks the package.
    void (*change)(const PackageDir&);
    std::vector<Expected> expected;
  } cases[] = {
      // Sources.
      {"renaming of a missing file", With({"File Copy: gone.exe > x.exe"}), nullptr,
       {{"missing-source", E, 9, "\"gone.exe\" is not in the package"}}},
      {"pattern matching nothing", With({"File Copy: *.hlp"}), nullptr,
       {{"missing-source", E, 9, "matches nothing"}}},
      {"name with a blank before it", With({"File Copy:  readme.txt"}), nullptr,
       {{"missing-source", E, 9, "begins with a blank"}}},
      {"pattern matching folders only", With({"File Copy: Sampl*"}), nullptr,
       {{"missing-source", E, 9, "matches only folders"}}},
      {"renaming of a folder", With({"File Copy: Samples > Copies"}), nullptr,
       {{"missing-source", E, 9, "is a folder"}}},
      {"pattern in a folder the package lacks", With({"Make Dir: Docs", "File Copy: Docs\\*.txt"}), nullptr,
       {{"missing-source", E, 10, "the folder \"Docs\" is not in the package"}}},
      {"wildcards outside the last part, in a renaming, no destination",
       With({"File Copy: Sam*\\Welcome.ls6", "File Copy: *.dll > all.dll", "File Copy: readme.txt >"}), nullptr,
       {{"bad-name", E, 9, "only in the last part"}, {"bad-name", E, 10, "no wildcards"},
        {"bad-name", E, 11, "no destination"}}},
      // Folders.
      {"Make Dir after the files that need it", With({"File Copy: Docs\\a.txt", "Make Dir: Docs"}),
       [](const PackageDir& p) { p.Write("Docs/a.txt", "a"); },
       {{"make-dir-order", E, 9, "comes only at line 10"}}},
      {"no Make Dir for a destination", With({"File Copy: readme.txt > Docs\\readme.txt"}), nullptr,
       {{"make-dir-order", E, 9, "no \"Make Dir: \" line makes it"}}},
      {"Make Dir two levels below an unmade folder", With({"Make Dir: Docs\\Old", "Make Dir: Docs"}), nullptr,
       {{"make-dir-order", E, 9, "line 10, after this one"}}},
      {"files into a folder whose Make Dir failed",
       With({"Make Dir: Docs\\Old", "File Copy: readme.txt > docs\\old\\r.txt"}), nullptr,
       {{"make-dir-order", E, 9, "parent folder \"Docs\""}, {"make-dir-order", E, 10, "line 9 makes nothing"}}},
      // Lines setup does not read as meant.
      {"annotation on a replayed line", With({"File Copy ind: LmShotFx.dll | where the system lacks it"}), nullptr,
       {{"annotation", E, 9, "whole rest of the line"}}},
      {"lines over 511 bytes", With({LineOfLength(512), std::string(600, 'x'), "File Copy: gone.txt"}), nullptr,
       {{"long-line", E, 9, "512 bytes long"}, {"long-line", W, 10, "600 bytes"},
        {"missing-source", E, 11, "gone.txt"}}},
      {"names that leave their folders",
       With({"File Copy: ..\\secret.txt", "File Copy: readme.txt > C:\\Windows\\readme.txt", "Make Dir: \\Temp",
             "File Del: Samples\\..\\..\\boot.ini", "File Copy: readme.txt > Samples\\aux.txt"}),
       nullptr,
       {{"leaves-folder", E, 9, "dots and blanks"}, {"leaves-folder", E, 10, "holds a \":\""},
        {"leaves-folder", E, 11, "begins with"}, {"leaves-folder", E, 12, "dots and blanks"},
        {"leaves-folder", E, 13, "names a device"}}},
      {"misspelt prefixes",
       With({"File copy: readme.txt", " File Copy: readme.txt", "File Copy:readme.txt", "Fle Copy: readme.txt",
             "File Copy readme.txt", "make dir: Docs", "File Copy x86: LmShotFx64.dll", "Made dir: C:\\Docs"}),
       nullptr,
       {{"misspelt-prefix", E, 9, "letter case"}, {"misspelt-prefix", E, 10, "blanks come before it"},
        {"misspelt-prefix", E, 11, "no blank follows the colon"}, {"misspelt-prefix", E, 12, "spelt differently"},
        {"misspelt-prefix", E, 13, "colon is missing"}, {"misspelt-prefix", E, 14, "\"Make Dir: \""},
        {"misspelt-prefix", E, 15, "\"File Copy x64: \""}, {"misspelt-prefix", W, 16, "\"Made Dir: \""}}},
      {"byte-order mark before the first line", {"\xEF\xBB\xBF" "File Copy: LmShot6.exe",
                                                  "File Copy: setup.exe > LmUnInst.exe"},
       nullptr,
       {{"misspelt-prefix", E, 1, "byte-order mark"}, {"product-not-placed", E, 0, "exit code 1603"}}},
      {"prefixes alone", With({"File Copy:", "Make Dir:   "}), nullptr,
       {{"prefix-alone", W, 9, "\"File Copy: \""}, {"prefix-alone", W, 10, "\"Make Dir: \""}}},
      {"lines setup writes itself",
       With({"Made Dir: C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Lumishot 6",
             "Shell Link: C:\\Users\\Public\\Desktop\\Lumishot 6.lnk"}),
       nullptr, {{"installer-line", W, 9, "remove the folder"}, {"installer-line", W, 10, "delete the shortcut"}}},
      {"line of no known prefix", With({"Registry: HKLM\\Software\\Orvantic"}), nullptr,
       {{"unknown-line", W, 9, "none of the prefixes"}}},
      {"NUL byte inside a line", With({std::string("File Copy: readme.txt\0.bak", 26)}), nullptr,
       {{"nul-byte", W, 9, "after byte 21"}}},
      {"Ctrl-Z ends the text", With({"File Copy: readme.txt\x1A", "File Copy: LmShotFx.dll"}), nullptr,
       {{"text-end", E, 9, "nothing after it is read"}}},
      // The manifest as a whole.
      {"manifest missing", kSoundManifest, [](const PackageDir& p) { p.Remove("LmUnInst.log"); },
       {{"no-manifest", E, 0, "damaged (exit code 1)"}}},
      {"manifest is a folder", kSoundManifest,
       [](const PackageDir& p) { p.Remove("LmUnInst.log"); p.Write("LmUnInst.log/x", ""); },
       {{"no-manifest", E, 0, "reads no line"}}},
      {"manifest in UTF-16", kSoundManifest,
       [](const PackageDir& p) {
         // A UTF-16 little-endian byte-order mark starts the text, so the manifest parses as the
         // sound one only if the encoding is ignored.
         std::string wide = "\xFF\xFE";
         // Brace initialisation makes the two-byte string {c, '\0'}, not c copies of NUL, so each
         // ASCII byte becomes a UTF-16 code unit.
         for (char c : Crlf(kSoundManifest)) wide += std::string{c, '\0'};
         p.Write("LmUnInst.log", wide);
       },
       {{"encoding", E, 0, "UTF-16"}}},
      {"product not placed", {"File Copy: setup.exe > LmUnInst.exe"}, nullptr,
       {{"product-not-placed", E, 0, "exit code 1603"}}},
      {"product placed on 64-bit Windows only", {"File Copy x64: LmShot6.exe", "File Copy: setup.exe > LmUnInst.exe"},
       nullptr, {{"product-not-placed", E, 0, "only the \"File Copy x64: \" line 1"}}},
      {"another file placed as the product", With({"File Copy: setup.exe > LmShot6.exe"}), nullptr,
       {{"product-replaced", E, 9, "\"setup.exe\" as LmShot6.exe"}}},
      {"the 64-bit build placed as the product on 64-bit Windows",
       With({"File Copy x64: setup.exe > LmShot6.exe"}), nullptr,
       {{"product-replaced", W, 9, "\"setup.exe\" as LmShot6.exe"}}},
      {"uninstaller not placed", {"File Copy: LmShot6.exe"}, nullptr,
       {{"no-uninstaller", W, 0, "LmUnInst.exe"}}},
      // The other files.
      {"setup.exe missing", kSoundManifest, [](const PackageDir& p) { p.Remove("setup.exe"); },
       {{"no-setup", E, 0, "no program to start"}, {"missing-source", E, 2, "setup.exe"},
        {"no-uninstaller", W, 0, "LmUnInst.exe"}}},
      {"agreement missing", kSoundManifest, [](const PackageDir& p) { p.Remove("agreement.txt"); },
       {{"no-agreement", E, 0, "licence page would be empty"}}},
      {"agreement empty", kSoundManifest, [](const PackageDir& p) { p.Write("agreement.txt", ""); },
       {{"no-agreement", E, 0, "empty"}}},
      {"agreement beyond 1 MiB", kSoundManifest,
       [](const PackageDir& p) { p.Write("agreement.txt", std::string(1024 * 1024 + 1, 'x')); },
       {{"long-agreement", W, 0, "first 1 MiB"}}},
      {"agreement in an ANSI code page", kSoundManifest,
       [](const PackageDir& p) { p.Write("agreement.txt", "Licensor: M\xFCller GmbH\r\n"); },
       {{"agreement-encoding", W, 0, "neither UTF-8 nor plain ASCII"}}},
      {"agreement in UTF-8 with its mark", kSoundManifest,
       [](const PackageDir& p) { p.Write("agreement.txt", "\xEF\xBB\xBFLicensor: M\xC3\xBCller GmbH\r\n"); }, {}},
      {"agreement in UTF-8 without a mark", kSoundManifest,
       [](const PackageDir& p) { p.Write("agreement.txt", "Licensor: M\xC3\xBCller \xE2\x80\x94 \xCE\xA9\r\n"); }, {}},
      {"agreement in UTF-8 beyond 1 MiB, a character across the limit", kSoundManifest,
       [](const PackageDir& p) {
         // 1 MiB - 2 bytes of 'x' plus "\n" end one byte short of 1 MiB, so the two-byte
         // "\xC3\xBC" starts on the last byte inside the limit and ends beyond it; only the length
         // warning is expected, no encoding one.
         std::string text = std::string(1024 * 1024 - 2, 'x') + "\n";
         p.Write("agreement.txt", text + "\xC3\xBC and more\n");
       },
       {{"long-agreement", W, 0, "first 1 MiB"}}},
      {"product missing", kSoundManifest, [](const PackageDir& p) { p.Remove("LmShot6.exe"); },
       {{"no-product", E, 0, "exit code 1"}, {"missing-source", E, 1, "LmShot6.exe"}}},
      {"product without version information", kSoundManifest,
       [](const PackageDir& p) { p.Write("LmShot6.exe", Program(6, 10, 3, 1, false)); },
       {{"no-version", E, 0, "no resources"}}},
      {"product of version 0.9", kSoundManifest,
       [](const PackageDir& p) { p.Write("LmShot6.exe", Program(0, 9, 0, 0)); },
       {{"no-version", E, 0, "file version 0.9.0.0"}}},
      {"product that is no program", kSoundManifest,
       [](const PackageDir& p) { p.Write("LmShot6.exe", "#!/bin/sh\n" + std::string(100, '#')); },
       {{"no-version", E, 0, "not a Windows program"}}},
  };
  // A fresh folder per case; the change runs after the sound package is written so it can remove
  // or overwrite any of its files.
  for (const Case& c : cases) {
    PackageDir p;
    MakeSoundPackage(p, c.manifest);
    if (c.change) c.change(p);
    ExpectFindings(CheckPackage(p.Path()), c.expected, c.what);
  }
}

TEST(PackageCheck, NamesFoundInAnyLetterCase) {
  PackageDir p;
  MakeSoundPackage(p, kSoundManifest);
  const std::pair<const char*, const char*> renamed[] = {
      {"setup.exe", "SETUP.EXE"}, {"LmShot6.exe", "lmshot6.exe"}, {"agreement.txt", "Agreement.TXT"},
      {"LmUnInst.log", "lmuninst.LOG"}, {"Samples", "SAMPLES"}, {"readme.txt", "ReadMe.txt"}};
  // On a case-sensitive file system the renamed files no longer match the manifest's spelling, so
  // a clean report shows the checker finds package names in any letter case.
  for (const auto& [from, to] : renamed) fs::rename(fs::path(p.Path()) / from, fs::path(p.Path()) / to);
  const PackageReport report = CheckPackage(p.Path());
  ExpectFindings(report, {}, "names in other letter case");
  EXPECT_TRUE(report.HasProductVersion);
  // Renaming keeps the same five placed files, including both samples in the renamed folder.
  EXPECT_EQ(report.PlacedFiles, 5);
}

TEST(PackageCheck, AllowedKindsAreWarnings) {
  PackageDir p;
  MakeSoundPackage(p, kSoundManifest);
  p.Write("LmShot6.exe", Program(6, 10, 3, 1, false));
  // The second argument lists kinds to demote: "no-version" becomes a warning with the same
  // message.
  ExpectFindings(CheckPackage(p.Path(), {"no-version"}), {{"no-version", W, 0, "no resources"}}, "allowed");
  // Listing a kind that does not occur leaves the actual finding an error.
  ExpectFindings(CheckPackage(p.Path(), {"missing-source"}), {{"no-version", E, 0, "no resources"}}, "other kind");
}

TEST(PackageCheck, Report) {
  PackageDir p;
  // The tab and the "\xE9" bytes test escaping: the report must print them as "\\t" and "\\xE9".
  MakeSoundPackage(p, With({"Fle Copy: read\tme.txt", "File Copy: \xE9t\xE9.txt"}));
  // The trailing "/" makes folder + "LmUnInst.log" the exact location the report prints.
  const std::string folder = p.Path() + "/";
  // Each finding is "location:line: level: message [kind]" followed by its line indented four
  // spaces, then the product version line and a summary counting all 10 lines, the 5 placed files
  // and the findings.
  EXPECT_EQ(FormatReport(folder, CheckPackage(p.Path())),
            folder + "LmUnInst.log:9: error: setup ignores this line, which looks meant to begin with \"File Copy: \": "
                     "it is spelt differently [misspelt-prefix]\n"
                     "    Fle Copy: read\\tme.txt\n" +
                folder + "LmUnInst.log:10: error: \"\\xE9t\\xE9.txt\" is not in the package: the line places nothing "
                         "[missing-source]\n"
                         "    File Copy: \\xE9t\\xE9.txt\n" +
                folder + "LmShot6.exe: file version 6.10.3.1 (setup shows 6.10.03.01)\n" + folder +
                "LmUnInst.log: 10 lines, 5 files placed on every system; 2 errors, no warnings\n");
}
