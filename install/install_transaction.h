// One complete installation from the settings in theSetupState.
#pragma once
#include <string>
#include <vector>

#include "install/room_check.h"

// What an installation did, for the exit code and the finished page.
struct InstallOutcome {
  // The room asked for before anything changed; without it nothing ran.
  RoomCheck Room;
  bool Ran = false;
  // Files of the manifest that could not be placed, relative to the install
  // folder, in the order tried.
  std::vector<std::string> NotPlaced;
  // Files staged beside a copy in use, to take its place at the next restart.
  int Staged = 0;
  // Files in use moved aside for the new ones, deleted at the next restart.
  int MovedAside = 0;
  // The product executable is in the install folder as the package has it
  // (or staged to replace a copy in use), whatever its name in the package.
  bool ProductPlaced = false;
  // Shortcuts that were asked for and could not be made (their .lnk paths);
  // the group's folder counts as one when it cannot be made.
  std::vector<std::string> ShortcutsMissing;
  // The install log could not be written: an uninstallation would not know
  // what to remove.
  bool LogMissing = false;

  bool Succeeded() const {
    return Ran && ProductPlaced && NotPlaced.empty() && ShortcutsMissing.empty() && !LogMissing;
  }
  bool RestartNeeded() const { return Staged > 0 || MovedAside > 0; }
};

// The exit code that tells a deployment tool what became of the installation:
// 1603 when it did not succeed, 3010 when it did but something waits for the
// restart, 0 otherwise.
int ExitCodeOf(const InstallOutcome& outcome);

// Asks for room first: with too little on the install folder's volume it
// changes nothing. Then clears what an earlier installation left, places the
// files, makes the group and the shortcuts, writes the install log whole and
// the registry entries. The shortcuts and the registry entries are written
// only when the product executable is in place: an upgrade that could not
// place it keeps the earlier copy's shortcuts and entries, and a new
// installation that could not place it takes away what it placed. Asks
// nothing.
InstallOutcome RunInstallation();
