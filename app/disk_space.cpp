/*
 * Works out the room an installation needs by rounding each file to whole clusters and tracking
 * the highest point the volume's fill reaches while files replace their predecessors in order.
 * FormatSize turns byte counts into short text, rounding in the direction the caller asks for.
 */
#include "app/disk_space.h"

#include <algorithm>
#include <cstdio>

std::uint64_t OnDisk(std::uint64_t bytes, std::uint64_t cluster) {
  if (cluster == 0 || bytes == 0) return bytes;
  // 5000 bytes in 4096-byte clusters: 1 whole cluster and a remainder, so 2 clusters, 8192 bytes.
  const std::uint64_t clusters = bytes / cluster + (bytes % cluster != 0 ? 1 : 0);
  return clusters * cluster;
}

std::uint64_t SpaceNeeded(const std::vector<PlannedFile>& files, std::uint64_t cluster) {
  // Signed growth: a smaller successor gives room back once it has taken its
  // predecessor's name.
  std::int64_t growth = 0;
  // Peak starts at 0, so a plan that frees room overall still needs only the margin.
  std::int64_t peak = 0;
  for (const PlannedFile& file : files) {
    const auto added = static_cast<std::int64_t>(OnDisk(file.NewBytes, cluster));
    const auto freed = file.Replaces ? static_cast<std::int64_t>(OnDisk(file.OldBytes, cluster)) : 0;
    // The peak is taken before the old file is freed. Example: A adds 8192 and replaces 4096, so
    // the peak is 8192 and growth becomes 4096; then B adds 4096, so the peak is max(8192, 8192) =
    // 8192.
    peak = std::max(peak, growth + added);
    growth += added - freed;
  }
  peak = std::max(peak, growth);
  return static_cast<std::uint64_t>(peak) + kSpaceMargin;
}

std::string FormatSize(std::uint64_t bytes, Rounding rounding) {
  struct Unit {
    const char* name;
    std::uint64_t size;
  };
  static const Unit units[] = {{"GB", 1ull << 30}, {"MB", 1ull << 20}, {"KB", 1ull << 10}};
  char text[48];
  // Units run largest first, so the first one the size reaches is used.
  for (const Unit& unit : units) {
    if (bytes < unit.size) continue;
    // Tenths (hundredths for gigabytes).
    const std::uint64_t scale = unit.size >= (1ull << 30) ? 100 : 10;
    const std::uint64_t whole = bytes / unit.size, rest = bytes % unit.size;
    std::uint64_t parts = whole * scale + rest * scale / unit.size;
    // 1500 bytes in KB: whole 1, rest 476, 4760/1024 = 4, remainder 664; Down gives "1.4 KB", Up
    // gives "1.5 KB".
    if (rounding == Rounding::Up && rest * scale % unit.size != 0) ++parts;
    std::snprintf(text, sizeof text, scale == 100 ? "%llu.%02llu %s" : "%llu.%llu %s",
                  static_cast<unsigned long long>(parts / scale), static_cast<unsigned long long>(parts % scale),
                  unit.name);
    return text;
  }
  // Sizes below 1024 are shown as plain bytes.
  std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}
