/*
 * Table-driven checks of small path, version, command-word, restart-section, restart-list and
 * UTF-8 helpers. Each test feeds a set of inputs through one helper and compares the results with
 * expected values, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_words.h"
#include "app/paths.h"
#include "app/version_number.h"
#include "app/restart_section.h"
#include "app/text_encoding.h"

TEST(ParentFolder, Cases) {
  struct Case { const char* path; const char* parent; } cases[] = {
      {"C:\\A\\B\\x.lnk", "C:\\A\\B"},
      {"C:\\A\\B\\", "C:\\A"},
      {"x.lnk", ""},
      {"\\x.lnk", ""},
      {"\\", ""},
      {"", ""},
      {"C:\\x", "C:"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
}

// Each part after the first is padded to at least two digits but never cut.
TEST(Version, PackingAndText) {
  VersionNumber v{6, 10, 3, 1};
  EXPECT_EQ(FormatVersions("%d.%02d.%02d.%02d", v), "6.10.03.01");
  EXPECT_EQ(FormatVersionShort(v), "6.10.03");
  // Packing keeps the order of the parts, so a later fourth part gives a larger number.
  EXPECT_GT(PackVersion(v), PackVersion({6, 10, 3, 0}));
  EXPECT_LT(PackVersion(v), PackVersion({6, 10, 3, 2}));
  // A part of 100 or more carries into the next one.
  EXPECT_EQ(PackVersion({6, 9, 100, 0}), PackVersion({6, 10, 0, 0}));
  // A part of 70 needs no padding, 1 becomes 01, and the short form leaves out the fourth part.
  EXPECT_EQ(FormatVersionShort({6, 70, 1, 9}), "6.70.01");
  const VersionNumber widest{65535, 65535, 65535, 65535};
  // Five-digit parts are written in full even under %02d.
  EXPECT_EQ(FormatVersions("%d.%02d.%02d.%02d", widest), "65535.65535.65535.65535");
}

TEST(Version, QuestionsNameOneOrTwoVersionsInOrder) {
  // The version questions as the string table words them.
  const std::string older =
      "Lumishot v. %d.%02d.%02d.%02d is already installed on this machine. You are trying to install an older "
      "version %d.%02d.%02d.%02d .\n\nDo you still want to continue?";
  // installed fills the first four %d and package the next four, in that order.
  const VersionNumber installed{6, 70, 1, 3}, package{6, 10, 3, 0};
  EXPECT_EQ(FormatVersions(older, installed, &package),
            "Lumishot v. 6.70.01.03 is already installed on this machine. You are trying to install an older "
            "version 6.10.03.00 .\n\nDo you still want to continue?");
  EXPECT_EQ(FormatVersions("Lumishot ver. %d.%02d.%02d.%02d is already installed", package),
            "Lumishot ver. 6.10.03.00 is already installed");
  // Longer than any fixed buffer the texts were once formatted into.
  const std::string longFormat = std::string(600, 'x') + " %d";
  // A format with only one %d takes just the first part, 6, and all 600 leading bytes are kept.
  EXPECT_EQ(FormatVersions(longFormat, installed), std::string(600, 'x') + " 6");
}

TEST(CommandWords, CaseAndPosition) {
  // The index is where the search starts. From 1, "-S" matches "-s"; from 2, the later "/S"
  // matches; 4 lies past the last word, so nothing is found.
  std::vector<std::string> args = {"setup.exe", "-S", "-install", "/S"};
  EXPECT_TRUE(HasWordFrom(args, 1, {"-s"}));
  EXPECT_TRUE(HasWordFrom(args, 2, {"/s", "-s"}));
  EXPECT_FALSE(HasWordFrom(args, 4, {"/s", "-s"}));
  // Whole words only: "-ss" is not "-s", and "s" without its sign is another word.
  EXPECT_FALSE(HasWordFrom({"setup.exe", "-ss", "s"}, 1, {"-s"}));
  EXPECT_TRUE(EqualsNoCase("-NoDeskIco", "-nodeskico"));
  // Words of different length never match, even when one is a prefix of the other.
  EXPECT_FALSE(EqualsNoCase("-nodeskic", "-nodeskico"));
  // Only ASCII letters fold: a byte above 127 matches only itself.
  EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4"));
}

namespace {
// Walks zero-terminated strings until the end of the block or an empty one, joining them with ";":
// a=b\0c=d\0\0 gives "a=b;c=d;".
std::string Entries(const std::vector<char>& block) {
  std::string all;
  for (size_t i = 0; i < block.size() && block[i]; i += std::strlen(block.data() + i) + 1)
    all += std::string(block.data() + i) + ";";
  return all;
}
}  // namespace

TEST(RestartSection, AppendsAfterExistingEntries) {
  std::vector<char> block = {'a', '=', 'b', '\0', 'c', '=', 'd', '\0', '\0'};
  // Offset 8 is the first zero of the closing pair, where the new entry starts. The 12-byte entry
  // then needs its own zero and a closing zero at 8 + 12 and 8 + 13.
  ASSERT_TRUE(AppendSectionEntry(block, 8, "NUL=C:\\x.tmp"));
  EXPECT_EQ(Entries(block), "a=b;c=d;NUL=C:\\x.tmp;");
  EXPECT_EQ(block[8 + 12], '\0');
  EXPECT_EQ(block[8 + 13], '\0');

  std::vector<char> empty;
  // The first entry is 8 bytes plus its zero, so the second goes in at offset 9.
  ASSERT_TRUE(AppendSectionEntry(empty, 0, "NUL=C:\\y"));
  ASSERT_TRUE(AppendSectionEntry(empty, 9, "NUL=C:\\z"));
  EXPECT_EQ(Entries(empty), "NUL=C:\\y;NUL=C:\\z;");
}

TEST(RestartSection, RefusesWhatDoesNotFit) {
  const std::string entry = "NUL=C:\\x";  // 8 bytes, 10 with both zeros
  std::vector<char> block(100, 'k');
  // The zero at 89 ends the last entry, so new entries start at 90.
  block[89] = '\0';
  std::vector<char> before = block;
  // 90 + 8 + 2 = 100, the limit exactly. At 91 the same entry needs 101, so it is refused and the
  // block is left as it was.
  EXPECT_TRUE(AppendSectionEntry(block, 90, entry, 100));     // exactly fills 100 bytes
  block = before;
  EXPECT_FALSE(AppendSectionEntry(block, 91, entry, 100));    // one byte short
  EXPECT_EQ(block, before);
  // An offset beyond the limit and an empty entry are both refused.
  EXPECT_FALSE(AppendSectionEntry(block, 200, entry, 100));   // offset outside
  EXPECT_FALSE(AppendSectionEntry(block, 0, "", 100));
}

TEST(RestartSection, SeveralEntriesAllOrNone) {
  const std::vector<std::string> pair = {"NUL=C:\\p\\a.exe", "C:\\p\\a.exe=C:\\p\\a.exe.new"};
  // Each entry with its zero, then one zero closing the section: 14 + 1 + 25 + 1 + 1 = 42.
  const size_t both = pair[0].size() + 1 + pair[1].size() + 1 + 1;
  std::vector<char> block = {'k', '=', 'v', '\0', '\0'};
  ASSERT_TRUE(AppendSectionEntries(block, 4, pair, 4 + both));
  EXPECT_EQ(Entries(block), "k=v;" + pair[0] + ";" + pair[1] + ";");

  // One byte short for the second entry: neither is written.
  block = {'k', '=', 'v', '\0', '\0'};
  const std::vector<char> before = block;
  EXPECT_FALSE(AppendSectionEntries(block, 4, pair, 4 + both - 1));
  EXPECT_EQ(block, before);
  // An empty entry makes the whole call fail, even with room to spare.
  EXPECT_FALSE(AppendSectionEntries(block, 4, {pair[0], ""}, 100));
  EXPECT_EQ(block, before);
}

// The restart-time operations an uninstallation takes back: those that would
// act inside the install folder (a file deleted, a staged copy renamed into
// place, anything renamed into it); the others stay.
TEST(RestartList, OperationsInsideTheFolderAreWithdrawn) {
  // The folder ends in a backslash, so "Lumishot 6 Tools" is not inside it.
  const std::string folder = "C:\\Program Files\\Lumishot 6\\";
  const std::vector<RestartOperation> operations = {
      {"\\??\\C:\\Program Files\\Lumishot 6\\LmShot6.exe", ""},
      {"\\??\\C:\\Program Files\\Lumishot 6\\LmShot6.exe.new", "\\??\\C:\\Program Files\\Lumishot 6\\LmShot6.exe"},
      {"\\??\\C:\\Temp\\uni1A2B.tmp", ""},
      {"\\??\\C:\\Temp\\staged.dll", "!\\??\\c:\\program files\\lumishot 6\\x.dll"},
      {"\\??\\C:\\Program Files\\Lumishot 6 Tools\\a.exe", ""},
      {"\\??\\C:\\Program Files\\Lumishot 6\\..\\Other\\b.exe", ""},
      {"\\??\\C:\\Other\\new.exe", "\\??\\C:\\Other\\old.exe"},
  };
  const RestartWithdrawal withdrawal = WithdrawBelow(operations, folder);
  // The fourth operation shows that a rename target is matched without regard to letter case or
  // its leading "!". The ".." path leaves the folder, so it is not withdrawn, although its text
  // begins with the folder's.
  EXPECT_EQ(withdrawal.Withdrawn, (std::vector<bool>{true, true, false, true, false, false, false}));
  EXPECT_EQ(withdrawal.Files, (std::vector<std::string>{"C:\\Program Files\\Lumishot 6\\LmShot6.exe",
                                                        "C:\\Program Files\\Lumishot 6\\LmShot6.exe.new"}));

  // The older systems' list: "NUL=path" deletes, "target=staged" renames.
  struct Case {
    const char* entry;
    const char* from;
    const char* to;
  } cases[] = {
      {"NUL=C:\\A\\x.old", "C:\\A\\x.old", ""},
      {"nul=C:\\A\\x.old", "C:\\A\\x.old", ""},
      {"C:\\A\\x.exe=C:\\A\\x.exe.new", "C:\\A\\x.exe.new", "C:\\A\\x.exe"},
      {"no equals sign", "", ""},
  };
  for (const Case& c : cases) {
    // In "target=staged", From is the right side and To the left, so the staged file is renamed
    // onto the target. NUL on the left, in any letter case, means deletion with an empty To, and
    // an entry without "=" gives both fields empty.
    const RestartOperation operation = OperationOfEntry(c.entry);
    EXPECT_EQ(operation.From, c.from) << c.entry;
    EXPECT_EQ(operation.To, c.to) << c.entry;
  }
  EXPECT_EQ(PlainRestartPath("!\\??\\C:\\x"), "C:\\x");
}

// IsValidUtf8 must accept the empty string and text that starts with a byte order mark, and reject
// overlong forms, surrogate halves, cut sequences, stray continuation bytes and values beyond
// U+10FFFF.
TEST(TextEncoding, WellFormedUtf8Only) {
  const std::vector<std::string> utf8 = {
      "", "plain ASCII\r\n", "M\xC3\xBCller", "\xE2\x82\xAC 10", "\xF0\x9F\x93\xB7 camera",
      "\xEF\xBB\xBFmarked", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
      "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",  // the edges of each form
  };
  const std::vector<std::string> other = {
      "M\xFCller",            // the ANSI code page
      "M\xC3",                // cut after its first byte
      "\xE2\x82",             // cut inside a three-byte character
      "\xC3\x28",             // a second byte that is none
      "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",  // overlong forms
      "\xED\xA0\x80",         // a surrogate half
      "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF",  // beyond U+10FFFF
      "\x80", "a\xBF",        // a continuation byte alone
      "\xE2\x28\xAC",
  };
  for (const std::string& text : utf8) EXPECT_TRUE(IsValidUtf8(text)) << text;
  for (const std::string& text : other) EXPECT_FALSE(IsValidUtf8(text)) << text;
  // The mark counts only as the first three bytes; two of them, or the mark later in the text, do
  // not.
  EXPECT_TRUE(StartsWithUtf8Mark("\xEF\xBB\xBFx"));
  EXPECT_FALSE(StartsWithUtf8Mark("\xEF\xBB"));
  EXPECT_FALSE(StartsWithUtf8Mark("x\xEF\xBB\xBF"));
}
