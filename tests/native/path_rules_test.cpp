// The path rules: which names from manifests and logs are used, which folders
// lie below which, joining and lengths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/path_rules.h"

using Strings = std::vector<std::string>;

// Accepted names mark the edges of the refused ones: dots inside or after letters ("a..b",
// "x...y", "Samples."), words that only start like a device ("COM10", "console.txt", "nul_file")
// and wildcards all pass.
TEST(PathRules, WhichSpecificationsStayInside) {
  const Strings accepted = {
      "LmShot6.exe", "Samples\\*.ls6", "Sub/*.txt", "a\\b\\c.txt", "my file.txt", "readme.txt | note",
      "a..b", "Samples.", ".hidden", "Sub\\", "x...y", "CONFIG.SYS", "console.txt", "COM10", "nul_file",
      "Caf\xE9\\\xA0.txt", "a\\\\b", "?", "*.*",
  };
  // The zero cases are built with explicit lengths because a plain literal would stop at the NUL,
  // so std::string("ok\0", 3) keeps all three bytes and the name must still be refused.
  const Strings refused = {
      "", "..", "..\\x", "../x", "a\\..\\..\\x", "a/../b", "Sub\\..", "Sub/..\\../x",  // parents
      ".", "a\\.\\b", "...", ". .", "a\\ ..\\b", "a\\.. \\b", " ", "a\\..  ",           // dots and blanks
      "\\x", "/x", "\\..\\..\\victim5\\z.txt", "\\\\server\\share\\x", "//server/share/x",  // root, server
      "\\\\?\\C:\\x", "\\\\.\\C:\\x",
      "C:\\x", "c:/x", "C:x", "x.txt:stream", "a\\b:c\\d", "::$DATA",                     // drives, streams
      "CON", "con.txt", "NUL ", "Nul .txt", "aux.log", "PRN", "COM1", "lpt9.x", "sub\\PRN\\x", "COM\xB9",
      "CONIN$", "conout$.txt", "CLOCK$",                                                   // devices
      std::string("a\0..\\b", 6), std::string("ok\0", 3),                                  // a zero
      "COM\x13", "tab\there", "line\nfeed",                                                // control characters
  };
  // Streaming the name into the expectation prints the failing entry, so one broken case does not
  // hide behind the loop.
  for (const std::string& name : accepted) EXPECT_TRUE(StaysInside(name)) << name;
  for (const std::string& name : refused) EXPECT_FALSE(StaysInside(name)) << name;
}

TEST(PathRules, FullPathsAndRoots) {
  // rootLength is the byte count of the root prefix: "C:\\x" gives 3 for "C:\",
  // "\\\\server\\share" gives 14, a trailing separator makes it 15, and the expected 0 for "1:\\x"
  // means a digit before the colon is no drive.
  struct Case { const char* path; bool full; bool root; std::size_t rootLength; } cases[] = {
      {"C:\\x", true, false, 3},          {"c:/x", true, false, 3},
      {"C:\\", true, true, 3},            {"C:", false, true, 2},
      {"C:x", false, false, 2},           {"1:\\x", false, false, 0},
      {"\\\\server\\share", true, true, 14}, {"\\\\server\\share\\", true, true, 15},
      {"\\\\server\\share\\x", true, false, 15}, {"\\\\server", false, true, 8},
      {"\\\\server\\", false, true, 9},   {"\\\\\\x", false, true, 4},
      {"\\\\?\\C:\\x", false, false, 7},  {"\\\\.\\C:", false, true, 6},
      {"\\x", false, false, 1},           {"\\", false, true, 1},
      {"x", false, false, 0},             {"", false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFullPath(c.path), c.full) << c.path;
    EXPECT_EQ(IsRoot(c.path), c.root) << c.path;
    EXPECT_EQ(RootLength(c.path), c.rootLength) << c.path;
  }
}

// What a stored install folder must be to be taken.
TEST(PathRules, LocalFolderPaths) {
  const Strings accepted = {"C:\\Program Files (x86)\\Lumishot 6", "d:/Apps/Lumishot 6/", "C:\\", "C:\\a\\\\b"};
  // The last entry is 3 + 258 = 261 bytes, and the test expects a folder of that length to be
  // refused.
  const Strings refused = {
      "",  "Lumishot 6", ".\\Lumishot 6", "..\\Lumishot 6", "C:", "C:Lumishot 6",       // relative
      "C:\\Program Files\\..\\Lumishot 6", "C:\\a\\.\\b",                      // dots
      "%ProgramFiles%\\Lumishot 6", "\\\\server\\share\\Lumishot 6", "\\Lumishot 6", // variables, servers, root
      "\\\\?\\C:\\Lumishot 6", "C:\\x:y", "C:\\NUL\\x", "C:\\" + std::string(258, 'x'),
  };
  for (const std::string& path : accepted) EXPECT_TRUE(IsLocalFolderPath(path)) << path;
  for (const std::string& path : refused) EXPECT_FALSE(IsLocalFolderPath(path)) << path;
}

TEST(PathRules, FoldersBelowAProgramsFolder) {
  const std::string programs = "C:\\Users\\u\\Programs";
  const Strings below = {
      programs + "\\Lumishot 6", "c:\\users\\U\\PROGRAMS\\A\\B\\", "C:/Users/u/Programs/G", programs + "\\G.",
  };
  // The folder itself, with or without a trailing separator, must be refused because only strictly
  // lower folders count; "Programs2" shares the text but not the folder, and "\\\\G" and "\\.\\G"
  // are refused even though other rules tolerate a doubled separator.
  const Strings notBelow = {
      programs, programs + "\\", programs + "2\\x", programs + "\\..\\..\\x", programs + "\\a\\..\\..\\x",
      programs + "\\\\G", "D:\\Users\\u\\Programs\\G", programs + "\\G:x", programs + "\\.\\G", "C:\\x",
      "Programs\\G", "",
  };
  for (const std::string& path : below) EXPECT_TRUE(IsBelowFolder(path, programs)) << path;
  for (const std::string& path : notBelow) EXPECT_FALSE(IsBelowFolder(path, programs)) << path;
  // A trailing separator on the folder argument does not change the answer.
  EXPECT_TRUE(IsBelowFolder(programs + "\\G", programs + "\\"));
  EXPECT_TRUE(IsBelowFolder("\\\\srv\\share\\p\\G", "\\\\srv\\share\\p"));
  // A root, a relative or an empty folder holds nothing: a programs folder
  // value of "C:\" must not make every folder on the drive a group.
  for (const char* folder : {"C:\\", "C:", "\\\\srv\\share", "Programs", ""})
    EXPECT_FALSE(IsBelowFolder("C:\\Programs\\G", folder)) << folder;
}

TEST(PathRules, ShortcutPaths) {
  const Strings shortcuts = {"C:\\Users\\u\\Programs\\G\\Lumishot 6.lnk", "C:\\x.LNK", "c:/a/b.Lnk",
                             "\\\\srv\\share\\x.lnk"};
  // 3 + 253 + 4 is 260 bytes, one more than the passing case below; the other entries lack a drive
  // or server, climb with "..", name a stream or a device, or end in a separator.
  const Strings others = {
      "C:\\victim\\x.txt", "x.lnk", "\\x.lnk", "C:x.lnk", "C:\\a\\..\\b.lnk", "C:\\a\\x.txt:y.lnk",
      "C:\\x.lnk\\", "C:\\a\\con.lnk", "\\\\?\\C:\\x.lnk", "C:\\" + std::string(253, 'a') + ".lnk", "",
  };
  for (const std::string& path : shortcuts) EXPECT_TRUE(IsShortcutPath(path)) << path;
  for (const std::string& path : others) EXPECT_FALSE(IsShortcutPath(path)) << path;
  // 3 bytes of "C:\", 252 of name and 4 of ".lnk" make 259, the longest shortcut path taken.
  EXPECT_TRUE(IsShortcutPath("C:\\" + std::string(252, 'a') + ".lnk"));  // 259 bytes
}

TEST(PathRules, GroupNamesHoldOnlyCharactersOfFolderNames) {
  // Separators and ".." parts are usable here because containment is a separate rule, and "\x7F"
  // passes while "\x1F" below fails, so only bytes below 32 count as control characters.
  const Strings usable = {
      "Lumishot 6", "My Tools\\Sub", "Tools/Extras", "..\\..\\Escape", "Caf\xE9 & Co. (2)", "a;b,c=d+e[1]{2}~'!@#$%^",
      "x.", "\x7F", "",  // the length rule is the page's
  };
  // Refused names hold a character a Windows file name cannot hold (":", "*", "?", "\"", "<", ">",
  // "|") or a byte below 32, the NUL included.
  const Strings refused = {
      "Tools | Extras?", "a:b", "C:\\Tools", "<Tools>", "say \"hi\"", "Tools*", "what?", "a>b", "a<b",
      "tab\there", "line\nfeed", "cr\r", std::string("zero\0x", 6), "\x1F",
  };
  for (const std::string& name : usable) EXPECT_TRUE(IsUsableGroupName(name)) << name;
  for (const std::string& name : refused) EXPECT_FALSE(IsUsableGroupName(name)) << name;
}

TEST(PathRules, JoiningTrimmingAndLevels) {
  EXPECT_EQ(JoinPath("C:\\a", "b"), "C:\\a\\b");
  EXPECT_EQ(JoinPath("C:\\a\\", "b"), "C:\\a\\b");
  // No separator is added when the folder already ends in either kind, and the one it ends in is
  // kept as written.
  EXPECT_EQ(JoinPath("C:\\a/", "b"), "C:\\a/b");
  EXPECT_EQ(FolderPrefix("C:\\a"), "C:\\a\\");
  EXPECT_EQ(FolderPrefix("C:\\a/"), "C:\\a/");
  // An empty folder gives an empty prefix rather than a lone separator.
  EXPECT_EQ(FolderPrefix(""), "");
  EXPECT_EQ(WithBackslashes("a/b\\c/"), "a\\b\\c\\");
  EXPECT_FALSE(FitsPath(""));
  // FitsPath takes 1 to 259 bytes: 259 passes, 260 fails, and the empty string fails.
  EXPECT_TRUE(FitsPath(std::string(259, 'p')));
  EXPECT_FALSE(FitsPath(std::string(260, 'p')));

  // Blanks, control whitespace and separators are stripped from both ends, and "/" inside becomes
  // "\\".
  EXPECT_EQ(TrimmedFolderName(" /My Tools/Sub\\ \t\r\n"), "My Tools\\Sub");
  EXPECT_EQ(TrimmedFolderName("\\\\ / "), "");
  EXPECT_EQ(TrimmedFolderName("..\\..\\x"), "..\\..\\x");  // trimming is not the containment rule

  // Each level runs from the first folder below the root down to the folder itself, with "/"
  // turned into "\\" and surrounding whitespace trimmed; a root or empty folder has no levels, and
  // a doubled separator survives in the last level.
  struct Levels { const char* folder; Strings levels; } cases[] = {
      {"C:\\a\\b", {"C:\\a", "C:\\a\\b"}},
      {"C:/a/b/", {"C:\\a", "C:\\a\\b"}},
      {" C:\\Program Files\\Lumishot 6 \r\n", {"C:\\Program Files", "C:\\Program Files\\Lumishot 6"}},
      {"\\\\srv\\share\\a\\b", {"\\\\srv\\share\\a", "\\\\srv\\share\\a\\b"}},
      {"C:\\a\\\\b", {"C:\\a", "C:\\a\\\\b"}},
      {"C:\\", {}},
      {"\\\\srv\\share\\", {}},
      {"", {}},
  };
  for (const Levels& c : cases) EXPECT_EQ(FolderLevels(c.folder), c.levels) << c.folder;

  // DriveAndFolder keeps everything through the last separator, or just "C:" for a drive-relative
  // name, and gives "" for a bare name or an empty path.
  struct Folder { const char* path; const char* folder; } folders[] = {
      {"C:\\P\\LmUnInst.exe", "C:\\P\\"}, {"LmUnInst.exe", ""}, {"C:x.exe", "C:"},
      {"\\\\srv\\share\\u.exe", "\\\\srv\\share\\"}, {"sub/u.exe", "sub/"}, {"", ""},
  };
  for (const Folder& f : folders) EXPECT_EQ(DriveAndFolder(f.path), f.folder) << f.path;
}
