// Carrying out the package manifest: folders made and files placed from
// theSetupState.SourceDir into theSetupState.InstallDir; and what it will
// place, measured beforehand.
#pragma once
#include <string>
#include <vector>

#include "app/disk_space.h"
#include "install/file_placement.h"

// What a replay did.
struct ReplayOutcome {
  // Every file a line tried to place, in order, named relative to the
  // install folder, with what became of it.
  std::vector<PlacedFile> Files;
  // Folders that the replay made, in the order made (the install folder's
  // own levels first): what a failed new installation takes away again.
  std::vector<std::string> MadeFolders;
};

// Replays the manifest line by line: "Make Dir: " folders are made where they
// come, "File Copy: " files are placed, "File Copy x64: " files only under
// WOW64, and "File Copy ind: " files only when the system folder has no
// library of that name (looked at as data: no library code runs). A line
// whose name would leave its folder is passed over. A manifest that cannot be
// read changes nothing.
ReplayOutcome ReplayManifest(const std::string& manifestPath);

// The files the manifest will place, in the order it places them, with their
// sizes and those of the files they replace in the install folder ("File
// Copy ind: " lines counted as placing). Empty when the manifest cannot be read.
std::vector<PlannedFile> PlanManifest(const std::string& manifestPath);
