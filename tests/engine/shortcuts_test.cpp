// Shortcuts as the shell-link object saves them, and their install-log lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/setup_state.h"
#include "install/shortcuts.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Exists;
using testing_support::MessageBoxRecorder;
using testing_support::ReadFile;
using testing_support::TempFolder;

// Each test gets its own temporary install and link folders, a message-box recorder and an empty
// log, so no state carries over between tests.
class Shortcuts : public ::testing::Test {
 protected:
  TempFolder install{"lmlnk_install"};
  TempFolder links{"lmlnk_links"};
  // Records the boxes shown while the fixture lives; the tests use it to check that CreateShortcut
  // asks the user nothing.
  MessageBoxRecorder boxes;
  std::string log;  // the install log's lines, as the installation collects them
};

// Both calls append to the same log, so the lines come in call order; the working folder may be a
// string or null.
TEST_F(Shortcuts, EachSavedShortcutIsLoggedInOrder) {
  const std::string product = links / "Lumishot 6.lnk", help = links / "Lumishot 6 Help.lnk";
  EXPECT_TRUE(SUCCEEDED(CreateShortcut(install / "LmShot6.exe", product, "%APPDATA%", &log)));
  EXPECT_TRUE(SUCCEEDED(CreateShortcut(install / "LmShot6Man.chm", help, nullptr, &log)));
  EXPECT_TRUE(Exists(product));
  EXPECT_TRUE(Exists(help));
  // Lines as they go on disk: CRLF, the link path exactly as given.
  EXPECT_EQ(log, "Shell Link: " + product + "\r\nShell Link: " + help + "\r\n");
  EXPECT_TRUE(boxes.calls.empty());
}

// A plain file already at the link path does not stop the save: its content changes and exactly
// one line is logged.
TEST_F(Shortcuts, ExistingShortcutIsOverwritten) {
  const std::string link = links / "Lumishot 6.lnk";
  testing_support::WriteFile(link, "not a shortcut");
  EXPECT_TRUE(SUCCEEDED(CreateShortcut(install / "LmShot6.exe", link, nullptr, &log)));
  EXPECT_NE(ReadFile(link), "not a shortcut");
  EXPECT_EQ(log, "Shell Link: " + link + "\r\n");
}

// A failed save returns a failing HRESULT and adds no line, so the log only names shortcuts that
// exist; it shows no box either.
TEST_F(Shortcuts, ShortcutIntoMissingFolderLeavesNoFileAndNoLine) {
  const std::string link = links / "missing\\Lumishot 6.lnk";
  EXPECT_TRUE(FAILED(CreateShortcut(install / "LmShot6.exe", link, "%APPDATA%", &log)));
  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(log, "");
  EXPECT_TRUE(boxes.calls.empty());
}

// The system would take a longer link path than it can later open; none is made.
TEST_F(Shortcuts, LinkPathsAndTargetsBeyondTheirLimits) {
  const std::string folder = links.path() + "\\";
  // Builds a path of exactly n characters: the folder with its backslash, 'k' padding, then ".lnk"
  // (4). With a 30-character folder, n = 259 gives 225 k's.
  auto linkOfLength = [&](size_t n) { return folder + std::string(n - folder.size() - 4, 'k') + ".lnk"; };
  // "C:\" is 3 characters and ".exe" is 4, hence n - 7 of padding; targetOfLength(40) is 40
  // characters long.
  auto targetOfLength = [](size_t n) { return "C:\\" + std::string(n - 7, 't') + ".exe"; };
  struct Case {
    const char* what;
    std::string target, link;
    bool made;
  } cases[] = {
      {"link path of 259 characters", targetOfLength(40), linkOfLength(259), true},
      {"link path of 260 characters", targetOfLength(40), linkOfLength(260), false},
      {"target of 511 bytes", targetOfLength(511), folder + "t511.lnk", true},
      {"target of 512 bytes", targetOfLength(512), folder + "t512.lnk", false},
      {"quoted target of 511 bytes within the quotes", "\"" + targetOfLength(511) + "\"", folder + "q511.lnk", true},
  };
  // The limits are a link path under 260 characters and a target under 512 bytes. The quoted case
  // is 513 bytes in all yet is made, so the surrounding quotes do not count toward the limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so the expectations see only that case's line.
    log.clear();
    HRESULT hr = CreateShortcut(c.target, c.link, nullptr, &log);
    if (c.made) {
      EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
      EXPECT_TRUE(Exists(c.link));
      EXPECT_EQ(log, "Shell Link: " + c.link + "\r\n");
    } else {
      // Over-long input is refused with E_INVALIDARG before anything is written, which leaves no
      // file and no line.
      EXPECT_EQ(hr, E_INVALIDARG);
      EXPECT_FALSE(Exists(c.link));
      EXPECT_EQ(log, "");
    }
  }
}

// Leaves shortcuts in the folder named by LM_SHORTCUT_OUT for the independent
// .lnk reader of shortcut_details.sh, which checks what they hold; skipped
// without it.
TEST(ShortcutDetails, MadeForTheReader) {
  const char* out = std::getenv("LM_SHORTCUT_OUT");
  // An empty value counts as unset.
  if (!out || !*out) GTEST_SKIP() << "LM_SHORTCUT_OUT not set";
  const std::string folder = out;
  const std::string app = "C:\\Program Files\\Lumishot 6";
  struct Row {
    const char* link;
    std::string target;
    const char* workFolder;
  } rows[] = {
      {"Lumishot 6.lnk", app + "\\LmShot6.exe", "%APPDATA%"},
      {"Lumishot 6 Help.lnk", app + "\\LmShot6Man.chm", nullptr},
      {"Read about Lumishot 6.lnk", app + "\\readme.txt", nullptr},
      {"Uninstall Lumishot 6.lnk", app + "\\LmUnInst.exe", nullptr},
      {"Quoted.lnk", "\"" + app + "\\LmShot6.exe\"", "%APPDATA%"},
      {"Leading quote.lnk", "\"" + app + "\\readme.txt", nullptr},
      {"Trailing quote.lnk", app + "\\readme.txt\"", nullptr},
  };
  MessageBoxRecorder boxes;
  for (const Row& row : rows) {
    // Called without a log argument. The rows with only a leading or only a trailing quote are
    // judged by the outside reader, not here; this test checks only success and the absence of
    // boxes.
    EXPECT_TRUE(SUCCEEDED(CreateShortcut(row.target, folder + "\\" + row.link, row.workFolder))) << row.link;
  }
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
