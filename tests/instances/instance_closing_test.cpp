// The start-up's handling of running instances, with stand-ins of the product
// registered in this test program's own list: the question and its answers, the
// words that skip it, and which processes are closed.
#include <gtest/gtest.h>

#include <memory>

#include "app/program_objects.h"
#include "framework/strings.h"
#include "resource_ids.h"
#include "tests/instances/instances_test_support.h"
#include "tests/support/startup_run.h"
#include "tests/support/test_support.h"

namespace {

using instances_testing::OwnListName;
using instances_testing::RunningFixture;
using testing_support::RunStartup;
using testing_support::StartupRun;

std::string Text(UINT id) { return fw::LoadResourceString(nullptr, id); }

std::string WithCount(std::string format, const std::string& n) {
  const size_t at = format.find("%d");
  if (at != std::string::npos) format.replace(at, 2, n);
  return format;
}

constexpr char kSetup[] = "C:\\pkg\\setup.exe";
constexpr char kUninstaller[] = "C:\\Program Files\\Lumishot 6\\LmUnInst.exe";
const std::string kClosed = "close 1001";

class InstanceClosing : public ::testing::Test {
 protected:
  // The list holds only the stand-ins each test starts, and this process where
  // the test registers it. Stand-ins that were terminated stay listed, so each
  // test starts from an empty list.
  void SetUp() override {
    theInstanceManager.ResetInstanceList();
    ASSERT_EQ(theInstanceManager.CountInstances(), 0);
  }
  void TearDown() override {
    theInstanceManager.ResetInstanceList();
    theInstanceManager.RegisterInstance(GetCurrentProcessId());
  }
  // A guarded stand-in refuses termination, so only the close request can end
  // it: setup waits just 10 ms before terminating, and on a busy machine the
  // stand-in may not have run by then. Unguarded ones show the termination.
  enum Guard { kGuarded, kUnguarded };
  std::unique_ptr<RunningFixture> StartStandIn(const std::string& windows = "main", Guard guard = kGuarded) {
    auto fixture = std::make_unique<RunningFixture>(OwnListName(), windows, guard == kGuarded ? "-guard" : "");
    EXPECT_TRUE(fixture->started());
    if (guard == kGuarded) {
      EXPECT_TRUE(fixture->HasRecord("guarded"));
      EXPECT_FALSE(fw::UniqueHandle(OpenProcess(PROCESS_TERMINATE, FALSE, fixture->pid())))
          << "the guard does not keep others from terminating the stand-in";
    }
    return fixture;
  }
  void RegisterSelf() { ASSERT_TRUE(theInstanceManager.RegisterInstance(GetCurrentProcessId())); }
  static bool Closed(const RunningFixture& f) { return f.WaitForExit(10000) && f.HasRecord(kClosed); }
};

TEST_F(InstanceClosing, TwoInstancesAreAskedAboutAndClosedOnYesOnly) {
  auto a = StartStandIn();
  auto b = StartStandIn();
  RegisterSelf();
  ASSERT_EQ(theInstanceManager.CountInstances(), 3);
  CDWordArray ids;
  ASSERT_TRUE(theInstanceManager.ListInstanceIds(ids));
  EXPECT_EQ(ids, (CDWordArray{a->pid(), b->pid(), GetCurrentProcessId()}));

  const std::string question = WithCount(Text(IDS_INSTANCES_OPEN), "2");
  ASSERT_NE(question, Text(IDS_INSTANCES_OPEN));
  StartupRun no = RunStartup(kSetup, {}, IDNO);
  ASSERT_EQ(no.boxes.size(), 2u);
  EXPECT_EQ(no.boxes[0].text, question);
  EXPECT_EQ(no.boxes[0].caption, "Lumishot Setup");
  EXPECT_EQ(no.boxes[0].style, 0x34u);
  EXPECT_EQ(no.boxes[0].owner, nullptr);
  EXPECT_EQ(no.boxes[1].text, Text(IDS_SETUP_ABORTED));
  EXPECT_EQ(no.boxes[1].caption, "Lumishot Setup");
  EXPECT_EQ(no.boxes[1].style, 0x40u);
  EXPECT_TRUE(no.result);
  EXPECT_EQ(no.exitCode, 1602) << "declined, as deployment tools read it";
  EXPECT_EQ(no.mode, '-') << "setup went on after No";
  EXPECT_TRUE(a->Running());
  EXPECT_TRUE(b->Running());
  EXPECT_FALSE(a->HasRecord(kClosed));
  EXPECT_FALSE(b->HasRecord(kClosed));

  StartupRun yes = RunStartup(kSetup, {}, IDYES);
  ASSERT_EQ(yes.boxes.size(), 1u);
  EXPECT_EQ(yes.boxes[0].text, question);
  EXPECT_EQ(yes.mode, 'S');
  EXPECT_TRUE(Closed(*a));
  EXPECT_TRUE(Closed(*b));
}

// A silent run never asks, wherever its switch stands; the uninstaller never
// asks it (its confirmation covers the closing).
TEST_F(InstanceClosing, WhichStartsAskBeforeClosing) {
  struct Case {
    const char* program;
    std::vector<std::string> words;
    bool asks;
    char mode;
  } cases[] = {
      {kSetup, {"-install", "-s"}, false, 'S'},
      {kSetup, {"-instdir", "D:\\X", "/s"}, false, 'S'},
      {kSetup, {"-install", "/S"}, false, 'S'},
      {kSetup, {"-s"}, false, 'S'},
      {kSetup, {"/QUIET", "-install"}, false, 'S'},
      {kSetup, {"-install"}, true, '-'},
      {kUninstaller, {"-s"}, false, 'U'},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += " " + w;
    SCOPED_TRACE(std::string(c.program) + words);
    theInstanceManager.ResetInstanceList();
    auto fixture = StartStandIn();
    RegisterSelf();
    StartupRun run = RunStartup(c.program, c.words, IDNO);
    EXPECT_EQ(run.mode, c.mode);
    if (c.asks) {
      ASSERT_EQ(run.boxes.size(), 2u);
      EXPECT_EQ(run.boxes[0].text, Text(IDS_ONE_INSTANCE_OPEN));
      EXPECT_EQ(run.boxes[0].style, 0x34u);
      EXPECT_EQ(run.boxes[1].text, Text(IDS_SETUP_ABORTED));
      EXPECT_TRUE(fixture->Running());
      EXPECT_FALSE(fixture->HasRecord(kClosed));
    } else {
      EXPECT_EQ(run.boxes.size(), 0u);
      EXPECT_TRUE(Closed(*fixture));
    }
  }
}

TEST_F(InstanceClosing, TheUninstallerClosesAfterItsConfirmation) {
  auto fixture = StartStandIn();
  RegisterSelf();
  StartupRun run = RunStartup(kUninstaller, {}, IDYES);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, Text(IDS_UNINSTALL_CONFIRM));
  EXPECT_EQ(run.mode, 'U');
  EXPECT_TRUE(Closed(*fixture));
}

// Only the first N = count - 1 entries are handled: an instance registered after
// this program's count stays.
TEST_F(InstanceClosing, AnInstanceListedAfterTheOwnIdKeepsRunning) {
  auto a = StartStandIn();
  RegisterSelf();
  auto b = StartStandIn();
  CDWordArray ids;
  ASSERT_TRUE(theInstanceManager.ListInstanceIds(ids));
  ASSERT_EQ(ids, (CDWordArray{a->pid(), GetCurrentProcessId(), b->pid()}));

  StartupRun run = RunStartup(kSetup, {"-install", "-s"}, IDYES);
  EXPECT_EQ(run.boxes.size(), 0u);
  EXPECT_TRUE(Closed(*a));
  EXPECT_TRUE(b->Running());
  EXPECT_FALSE(b->HasRecord(kClosed));
}

// Only running products are counted and closed. The list also holds an id that
// another program wrote there (its process has no window and another file
// name), the id of a product that was killed (its process has ended, though a
// handle still keeps it known to the system), and that of one whose process is
// gone altogether, as a killed uninstaller leaves it: none of them is counted
// in the question or terminated. A product without a window is known by its
// file name: terminated, without a close request landing anywhere.
TEST_F(InstanceClosing, OnlyRunningProductsAreCountedAndClosed) {
  testing_support::TempFolder folder{"lmunrelated"};
  const std::string unrelatedProgram = folder / "Unrelated.exe";
  ASSERT_TRUE(CopyFileA(instances_testing::StandInPath().c_str(), unrelatedProgram.c_str(), FALSE));

  auto shown = StartStandIn();
  auto hidden = StartStandIn("none", kUnguarded);
  auto unrelated = std::make_unique<RunningFixture>(OwnListName(), "none", "", unrelatedProgram);
  ASSERT_TRUE(unrelated->started());
  auto killed = StartStandIn("none", kUnguarded);
  ASSERT_TRUE(TerminateProcess(killed->process(), 1));
  ASSERT_TRUE(killed->WaitForExit(10000));
  DWORD goneId = 0;
  {
    auto gone = StartStandIn("none", kUnguarded);
    goneId = gone->pid();
    ASSERT_TRUE(TerminateProcess(gone->process(), 1));
    ASSERT_TRUE(gone->WaitForExit(10000));
  }
  RegisterSelf();
  CDWordArray ids;
  ASSERT_TRUE(theInstanceManager.ListInstanceIds(ids));
  ASSERT_EQ(ids, (CDWordArray{shown->pid(), hidden->pid(), unrelated->pid(), killed->pid(), goneId,
                              GetCurrentProcessId()}));

  StartupRun no = RunStartup(kSetup, {}, IDNO);
  ASSERT_EQ(no.boxes.size(), 2u);
  EXPECT_EQ(no.boxes[0].text, WithCount(Text(IDS_INSTANCES_OPEN), "2"));
  EXPECT_TRUE(shown->Running());
  EXPECT_TRUE(hidden->Running());

  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
  }
  StartupRun yes = RunStartup(kSetup, {}, IDYES);
  ASSERT_EQ(yes.boxes.size(), 1u);
  EXPECT_EQ(yes.mode, 'S');
  EXPECT_TRUE(Closed(*shown));
  EXPECT_TRUE(hidden->WaitForExit(10000));
  EXPECT_FALSE(hidden->HasRecord(kClosed));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the request landed in this thread's queue";
  Sleep(200);
  EXPECT_TRUE(unrelated->Running()) << "a process that is not the product was terminated";
  EXPECT_FALSE(unrelated->HasRecord(kClosed));
}

// The uninstaller ends inside the hand-over, without its exit-time clean-up: it
// withdraws from the list before, so that no id of it is left behind. Setup
// stays listed while it runs.
TEST_F(InstanceClosing, TheUninstallerWithdrawsBeforeItHandsOver) {
  struct Case {
    const char* program;
    std::vector<std::string> words;
    char mode;
    bool listed;
  } cases[] = {
      {kUninstaller, {"-s"}, 'U', false},
      {kUninstaller, {}, 'U', false},
      {kSetup, {"-install", "-s"}, 'S', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    theInstanceManager.ResetInstanceList();
    RegisterSelf();
    StartupRun run = RunStartup(c.program, c.words, IDYES);
    EXPECT_EQ(run.mode, c.mode);
    CDWordArray ids;
    ASSERT_TRUE(theInstanceManager.ListInstanceIds(ids));
    EXPECT_EQ(ids, c.listed ? CDWordArray{GetCurrentProcessId()} : CDWordArray{});
  }
}

}  // namespace
