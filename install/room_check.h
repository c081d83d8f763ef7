// Whether the install folder's volume has room for what the manifest places,
// asked before anything is changed.
#pragma once
#include <cstdint>
#include <string>

struct RoomCheck {
  bool Enough = true;        // also when the free space cannot be read
  std::uint64_t Needed = 0;  // bytes, margin included
  std::uint64_t Free = 0;    // bytes this user may still write there
  std::uint64_t Placed = 0;  // bytes of the files the manifest places
};

// The free space, and the cluster size, of the volume that holds `folder`,
// or its nearest parent that exists (a folder not made yet). False when
// neither can be read.
bool FreeSpaceAt(const std::string& folder, std::uint64_t& freeBytes, std::uint64_t& cluster);

// The room theSetupState's manifest needs in its install folder (what it
// adds over the files it replaces), against the volume's free space.
RoomCheck CheckRoomForInstallation();
