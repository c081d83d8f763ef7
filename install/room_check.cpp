/*
 * Measures, before anything changes, whether the install folder's volume can hold what the
 * manifest places. CheckRoomForInstallation plans the manifest with PlanManifest and sums the new
 * bytes, then reads the free space and cluster size through FreeSpaceAt and compares them with
 * SpaceNeeded's total.
 */
#include "install/room_check.h"

#include <windows.h>

#include "app/disk_space.h"
#include "app/path_rules.h"
#include "app/paths.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "install/manifest_replay.h"

bool FreeSpaceAt(const std::string& folder, std::uint64_t& freeBytes, std::uint64_t& cluster) {
  // Zeroed first, so a failed read leaves both at zero.
  freeBytes = cluster = 0;
  std::string existing = folder;
  while (!existing.empty() && !fw::FolderExists(existing) && !IsRoot(existing)) existing = ParentFolder(existing);
  // The folder not made yet is measured on its nearest existing parent, found by climbing up.
  const std::string asked = FolderPrefix(existing);
  if (!FitsPath(asked)) return false;
  ULARGE_INTEGER available{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(asked.c_str(), &available, &total, &totalFree)) return false;
  // The bytes available to this user, which a quota can make smaller than the volume's total free
  // space.
  freeBytes = available.QuadPart;
  char volume[MAX_PATH];
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  // When the volume path or the cluster geometry cannot be read, cluster stays zero and the call
  // still succeeds.
  if (GetVolumePathNameA(asked.c_str(), volume, MAX_PATH) &&
      GetDiskFreeSpaceA(volume, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
  return true;
}

RoomCheck CheckRoomForInstallation() {
  const SetupState& s = theSetupState;
  RoomCheck check;
  // The planned files are counted into Placed even when the free space cannot be read later.
  const std::vector<PlannedFile> planned = PlanManifest(s.SourceDir + product::kInstallLog);
  for (const PlannedFile& file : planned) check.Placed += file.NewBytes;
  std::uint64_t freeBytes = 0, cluster = 0;
  // A volume that does not say how much it holds is not a reason to refuse.
  if (!FreeSpaceAt(s.InstallDir, freeBytes, cluster)) return check;
  check.Needed = SpaceNeeded(planned, cluster);
  check.Free = freeBytes;
  // Reached only after a successful read; otherwise Enough keeps its default of true.
  check.Enough = check.Needed <= check.Free;
  return check;
}
