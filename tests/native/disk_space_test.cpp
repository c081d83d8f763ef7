/*
 * Checks SpaceNeeded, which turns planned files and a cluster size into the bytes an installation
 * must find free, and FormatSize, which writes a byte count for a person, rounded up or down.
 */
#include <gtest/gtest.h>

#include "app/disk_space.h"

namespace {

// New has no file to replace; Over replaces an existing file of old bytes.
PlannedFile New(std::uint64_t bytes) { return PlannedFile{bytes, 0, false}; }
PlannedFile Over(std::uint64_t bytes, std::uint64_t old) { return PlannedFile{bytes, old, true}; }

}  // namespace

// What an installation needs beyond what the volume holds now: the margin, whole clusters, each new file whole beside the one
// it replaces, room given back by smaller successors only after they land.
TEST(DiskSpace, NeededAgainstFree) {
  constexpr std::uint64_t M = kSpaceMargin;
  struct Case {
    const char* what;
    std::vector<PlannedFile> files;
    std::uint64_t cluster;
    std::uint64_t needed;
  } cases[] = {
      {"nothing to place: the margin alone", {}, 4096, M},
      {"new files, rounded to clusters", {New(1), New(4096), New(4097)}, 4096, 4096 + 4096 + 8192 + M},
      {"a zero-byte file takes no cluster", {New(0)}, 4096, M},
      {"no cluster size: bytes as they are", {New(1), New(10)}, 0, 11 + M},
      {"a replacement needs its whole copy beside the old file", {Over(8192, 8192)}, 4096, 8192 + M},
      {"a smaller successor gives room back after it lands", {Over(4096, 40960), New(8192)}, 4096, 4096 + M},
      {"the peak, not the end: growth first, then shrinking",
       {New(40960), Over(4096, 81920)}, 4096, 40960 + 4096 + M},
      {"an upgrade that grows needs what it adds, and the largest copy in flight",
       {Over(12288, 8192), Over(12288, 8192)}, 4096, 4096 + 12288 + M},
  };
  // Worked example: Over(4096, 40960) then New(8192) at cluster 4096. The replacement needs its
  // 4096 bytes beside the old file, then frees 36864, so the new 8192 fits into freed room and the
  // peak stays 4096 + M. In the last case, the first Over needs its 12288 copy and keeps 4096 once
  // it lands, so the second peaks at 4096 + 12288.
  for (const Case& c : cases) EXPECT_EQ(SpaceNeeded(c.files, c.cluster), c.needed) << c.what;
}

TEST(DiskSpace, SizesAsAPersonReadsThem) {
  struct Case {
    std::uint64_t bytes;
    const char* up;
    const char* down;
  } cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1023, "1023 bytes", "1023 bytes"},
      {1024, "1.0 KB", "1.0 KB"},
      {1025, "1.1 KB", "1.0 KB"},
      {150 * 1024 * 1024 + 1, "150.1 MB", "150.0 MB"},
      {(1ull << 30) * 3 / 2, "1.50 GB", "1.50 GB"},
      {~0ull, "17179869184.00 GB", "17179869183.99 GB"},
  };
  for (const Case& c : cases) {
    // The two roundings differ only between tenths: 1025 bytes is 1.0009 KB, so up gives 1.1 and
    // down 1.0. Gigabytes get two decimals, and the largest 64-bit count still prints whole.
    EXPECT_EQ(FormatSize(c.bytes, Rounding::Up), c.up) << c.bytes;
    EXPECT_EQ(FormatSize(c.bytes, Rounding::Down), c.down) << c.bytes;
  }
}
