// How much room an installation needs on its volume, and how that is said.
// Portable: no Win32.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One file an installation is about to place: its size, and the size of the
// file of that name it replaces (0 for a file new to the folder).
struct PlannedFile {
  std::uint64_t NewBytes = 0;
  std::uint64_t OldBytes = 0;
  bool Replaces = false;
};

// Room beyond the files themselves: the install log, the shortcuts, the
// file system's own records.
inline constexpr std::uint64_t kSpaceMargin = 1024 * 1024;

// Bytes rounded up to whole clusters (a cluster of 0 counts bytes as they are).
std::uint64_t OnDisk(std::uint64_t bytes, std::uint64_t cluster);

// The most the volume must hold beyond what it holds now while the files are
// placed in order: each new file is whole beside the one it replaces before
// that one goes, so the peak is the growth so far plus the file being
// written. The margin is added.
std::uint64_t SpaceNeeded(const std::vector<PlannedFile>& files, std::uint64_t cluster);

// "512 bytes", "14.2 KB", "151.3 MB", "2.05 GB": a size as a person reads it.
// What is needed is rounded up and what is free down, so that a volume one
// byte short never reads as large enough.
enum class Rounding { Up, Down };
std::string FormatSize(std::uint64_t bytes, Rounding rounding);
