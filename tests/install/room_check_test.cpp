// The free space asked for before an installation: the install folder's
// volume, also when the folder is not made yet.
#include <gtest/gtest.h>

#include <string>

#include "install/room_check.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::TempFolder;

std::uint64_t Difference(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

TEST(RoomCheck, AFolderNotMadeYetCountsOnItsNearestParent) {
  TempFolder root{"lmroom"};
  std::uint64_t parentFree = 0, parentCluster = 0, free = 0, cluster = 0;
  ASSERT_TRUE(FreeSpaceAt(root.path(), parentFree, parentCluster));
  EXPECT_GT(parentFree, 0u);
  EXPECT_GT(parentCluster, 0u);
  ASSERT_TRUE(FreeSpaceAt(root / "not\\made\\yet", free, cluster));
  // Other programs write to the same volume meanwhile.
  EXPECT_LT(Difference(free, parentFree), 256ull << 20);
  EXPECT_EQ(cluster, parentCluster);
  // A file in the way is no folder: its folder's volume answers.
  testing_support::WriteFile(root / "file", "x");
  EXPECT_TRUE(FreeSpaceAt(root / "file\\sub", free, cluster));
}

TEST(RoomCheck, ADriveThatIsNotThereHasNoAnswer) {
  std::uint64_t free = 1, cluster = 1;
  // Drives from the end of the alphabet down, the first that does not exist.
  for (char drive = 'Y'; drive > 'D'; --drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_NO_ROOT_DIR) continue;
    EXPECT_FALSE(FreeSpaceAt(root + "Lumishot 6", free, cluster)) << root;
    EXPECT_EQ(free, 0u);
    return;
  }
  GTEST_SKIP() << "every drive letter is taken";
}
