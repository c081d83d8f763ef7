// The temporary copy: its command line, how it is kept from changing before it
// starts, and the restart-time list of the older systems in WININIT.INI
// (called directly: MoveFileExA does not fail here).
#include <gtest/gtest.h>

#include <set>

#include "framework/app.h"
#include "tests/support/test_support.h"
#include "app/restart_list.h"
#include "uninstall/relaunch.h"

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(Relaunch, CommandLineQuotesPathsWithBlanksOrTabs) {
  struct Case { const char* copy; const char* uninstaller; bool silent; const char* line; } cases[] = {
      {"C:\\Temp\\uni1A.tmp", "C:\\Apps\\LmUnInst.exe", false,
       "C:\\Temp\\uni1A.tmp -delself C:\\Apps\\LmUnInst.exe"},
      {"C:\\Temp\\uni1A.tmp", "C:\\Program Files\\Lumishot 6\\LmUnInst.exe", true,
       "C:\\Temp\\uni1A.tmp -delself \"C:\\Program Files\\Lumishot 6\\LmUnInst.exe\" -s"},
      {"C:\\Documents and Settings\\u\\Temp\\uni2.tmp", "C:\\A\tB\\LmUnInst.exe", false,
       "\"C:\\Documents and Settings\\u\\Temp\\uni2.tmp\" -delself \"C:\\A\tB\\LmUnInst.exe\""},
  };
  for (const Case& c : cases) EXPECT_EQ(RelaunchCommandLine(c.copy, c.uninstaller, c.silent), c.line);
}

namespace {

// Runs `program` with `arguments`; its exit code, or -1 when it did not start.
int RunToEnd(const std::string& program, const std::string& arguments) {
  std::string line = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return -1;
  CloseHandle(info.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code))
    code = static_cast<DWORD>(-2);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

std::set<std::string> TemporaryCopies() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::set<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((std::string(temp) + "uni*.tmp").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.insert(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

}  // namespace

// Between copying and starting, the copy is held: no one can write, delete or
// rename it, and the system starts it all the same. (This test program's own
// file stands in for the program; it lists its tests and ends.)
TEST(TemporaryCopy, HeldCopyCannotChangeAndStillStarts) {
  TempFolder folder{"lmcopy"};
  const std::string copy = folder / "uni1.tmp";
  WriteFile(copy, "");  // as GetTempFileNameA leaves it
  const std::string image = ReadFile(ModuleFileName(nullptr));
  ASSERT_GT(image.size(), 1000u);
  ASSERT_TRUE(WriteTemporaryCopy(copy, image));
  fw::UniqueHandle held = HoldExactCopy(copy, image);
  ASSERT_TRUE(held);

  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (DWORD access : {DWORD{GENERIC_WRITE}, DWORD{FILE_APPEND_DATA}, DWORD{DELETE}}) {
    SCOPED_TRACE(access);
    EXPECT_FALSE(fw::UniqueHandle(CreateFileA(copy.c_str(), access, shareAll, nullptr, OPEN_EXISTING, 0, nullptr)));
  }
  EXPECT_FALSE(DeleteFileA(copy.c_str()));
  EXPECT_FALSE(MoveFileA(copy.c_str(), (folder / "moved.tmp").c_str()));
  EXPECT_EQ(RunToEnd(copy, "--gtest_list_tests"), 0) << "the system does not start a held copy";
  EXPECT_TRUE(ReadFile(copy) == image);
}

// What is not exactly a copy of its own is refused: a file changed after it was
// written, a name that another file's content stands behind (a hard link: the
// write would go to that file), and a file that someone else holds open.
TEST(TemporaryCopy, RefusesWhatIsNotExactlyItsOwnCopy) {
  TempFolder folder{"lmcopy"};
  const std::string copy = folder / "uni2.tmp";
  const std::string image = "MZ" + std::string(200000, 'p') + "end";
  WriteFile(copy, "");
  ASSERT_TRUE(WriteTemporaryCopy(copy, image));
  ASSERT_TRUE(HoldExactCopy(copy, image));

  std::string changed = image;
  changed[150000] = 'q';
  for (const std::string& content : {changed, image + "x", image.substr(0, image.size() - 1)}) {
    WriteFile(copy, content);
    EXPECT_FALSE(HoldExactCopy(copy, image)) << content.size();
  }

  const std::string other = folder / "other.bin";
  const std::string link = folder / "uni3.tmp";
  WriteFile(other, "another file's content");
  ASSERT_TRUE(CreateHardLinkA(link.c_str(), other.c_str(), nullptr));
  EXPECT_FALSE(WriteTemporaryCopy(link, image));
  EXPECT_EQ(ReadFile(other), "another file's content");

  WriteFile(copy, "");
  {
    fw::UniqueHandle writer(CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(writer);
    EXPECT_FALSE(WriteTemporaryCopy(copy, image));
    WriteFile(copy, image);
    EXPECT_FALSE(HoldExactCopy(copy, image)) << "held while another program can still write it";
  }
}

// A copy that the system cannot start is deleted: nothing is left in the Temp
// folder, and the call returns.
TEST(TemporaryCopy, AFailedStartLeavesNoCopy) {
  TempFolder folder{"lmcopy"};
  const std::string notAProgram = folder / "LmUnInst.exe";
  WriteFile(notAProgram, "not a program");
  const std::set<std::string> before = TemporaryCopies();
  RelaunchCopyOf(notAProgram, true);
  EXPECT_EQ(TemporaryCopies(), before);
}

namespace {

std::string WininitPath() {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows) + "\\WININIT.INI";
}

// Keeps whatever WININIT.INI the prefix had, and puts it back afterwards: the
// system would act on our entries at its next start.
class Wininit : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = WininitPath();
    had_ = Exists(path_);
    if (had_) saved_ = ReadFile(path_);
    DeleteFileA(path_.c_str());
  }
  void TearDown() override {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "WININIT.INI");  // flush the profile cache
    DeleteFileA(path_.c_str());
    if (had_) WriteFile(path_, saved_);
  }
  std::string Section() {
    std::string block(16384, '\0');
    DWORD n = GetPrivateProfileSectionA("rename", &block[0], 16384, "WININIT.INI");
    block.resize(n);
    for (char& c : block) if (c == '\0') c = ';';
    return block;
  }
  std::string path_;
  bool had_ = false;
  std::string saved_;
};

}  // namespace

TEST_F(Wininit, ExistingSectionKeepsItsEntriesAndGainsOneAtTheEnd) {
  WriteFile(path_, "[other]\r\nx=1\r\n[rename]\r\nC:\\a.dll=C:\\a.new\r\nNUL=C:\\b.old\r\n");
  ASSERT_TRUE(AppendWininitRenameEntry("NUL=C:\\Temp\\uni7.tmp"));
  EXPECT_EQ(Section(), "C:\\a.dll=C:\\a.new;NUL=C:\\b.old;NUL=C:\\Temp\\uni7.tmp;");
  EXPECT_EQ(GetPrivateProfileIntA("other", "x", 0, "WININIT.INI"), 1u);
}

TEST_F(Wininit, MissingSectionIsCreatedAndCallsKeepTheirOrder) {
  ASSERT_TRUE(AppendWininitRenameEntry("NUL=C:\\first.tmp"));
  EXPECT_EQ(Section(), "NUL=C:\\first.tmp;");
  ASSERT_TRUE(AppendWininitRenameEntry("NUL=C:\\second.tmp"));
  EXPECT_EQ(Section(), "NUL=C:\\first.tmp;NUL=C:\\second.tmp;");
}

TEST_F(Wininit, SectionThatWouldOverflowIsRefusedAndLeftAlone) {
  // Entries filling all but a few bytes of the 16,384-byte block.
  std::string content = "[rename]\r\n";
  size_t used = 0;
  int i = 0;
  while (used < 16384 - 120) {
    std::string entry = "NUL=C:\\padding\\file" + std::to_string(i++) + std::string(60, 'x');
    content += entry + "\r\n";
    used += entry.size() + 1;
  }
  WriteFile(path_, content);
  const std::string before = Section();
  const std::string longPath = "NUL=C:\\" + std::string(200, 'y');
  EXPECT_FALSE(AppendWininitRenameEntry(longPath));
  EXPECT_EQ(Section(), before);

  // A section larger than the block comes back cut short: never written back.
  std::string huge = "[rename]\r\n";
  for (int j = 0; j < 400; ++j) huge += "NUL=C:\\" + std::string(50, 'z') + std::to_string(j) + "\r\n";
  WriteFile(path_, huge);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "WININIT.INI");
  EXPECT_FALSE(AppendWininitRenameEntry("NUL=C:\\x"));
  EXPECT_EQ(ReadFile(path_), huge);
}
