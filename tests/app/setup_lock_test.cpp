// The setups' lock: one holder at a time, and a system that gives no lock
// does not stop the run that asks for one.
#include <gtest/gtest.h>

#include "app/setup_lock.h"
#include "framework/handles.h"
#include "tests/support/test_support.h"

namespace {

// Runs the cases under a lock name of their own and gives the test program's
// name back afterwards.
class SetupLockTest : public testing::Test {
 protected:
  const std::string name_ = TestProgramListName() + ".LockCases";
  void SetUp() override { SetSetupLockNameForTests(name_); }
  void TearDown() override { SetSetupLockNameForTests(TestProgramListName() + ".SetupLock"); }
};

struct Wait {
  SetupLock* lock;
  bool got;
};

DWORD WINAPI WaitBriefly(void* p) {
  Wait* w = static_cast<Wait*>(p);
  w->got = w->lock->Acquire(50);
  return 0;
}

}  // namespace

TEST_F(SetupLockTest, SecondHolderWaitsAndGivesUp) {
  SetupLock first, second;
  ASSERT_TRUE(first.Acquire(0));
  EXPECT_TRUE(first.Held());
  // A mutex belongs to a thread, and takes its own thread again: the second
  // holder asks from another one, as another process would.
  Wait wait{&second, true};
  const fw::UniqueHandle thread(CreateThread(nullptr, 0, WaitBriefly, &wait, 0, nullptr));
  ASSERT_TRUE(thread);
  WaitForSingleObject(thread.get(), INFINITE);
  EXPECT_FALSE(wait.got);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_FALSE(first.Held());
}

TEST_F(SetupLockTest, NameOfAnotherKindOfObjectCountsAsHeld) {
  // The name is an event's: the system makes no mutex of it.
  const fw::UniqueHandle squatter(CreateEventA(nullptr, TRUE, FALSE, name_.c_str()));
  ASSERT_TRUE(squatter);
  SetupLock lock;
  EXPECT_TRUE(lock.Acquire(0));
  EXPECT_TRUE(lock.Held());
  lock.Release();
  EXPECT_FALSE(lock.Held());
}
