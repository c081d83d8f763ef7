#include "app/restart_list.h"

#include "app/path_rules.h"
#include "app/restart_section.h"
#include "app/setup_state.h"

namespace {

constexpr char kRenameEntrySeparator[] = "=";

RestartMoveFunction theRestartMove = MoveFileExA;

}  // namespace

BOOL AppendWininitRenameEntry(const std::string& entry) { return AppendWininitRenameEntries({entry}); }

BOOL AppendWininitRenameEntries(const std::vector<std::string>& entries) {
  std::vector<char> block(kRenameSectionCapacity, '\0');
  DWORD used = GetPrivateProfileSectionA(product::kRenameSection, block.data(),
                                         static_cast<DWORD>(block.size()), product::kWininitFile);
  // A section that filled the buffer came back cut short; writing it back
  // would lose entries.
  if (used >= kRenameSectionCapacity - 2) return FALSE;
  if (!AppendSectionEntries(block, used, entries)) return FALSE;
  return WritePrivateProfileSectionA(product::kRenameSection, block.data(), product::kWininitFile);
}

BOOL ScheduleDeleteAtReboot(const std::string& path) {
  if (MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return TRUE;
  return AppendWininitRenameEntry(product::kDeleteKeyPrefix + path);
}

void ScheduleRenameAtReboot(const std::string& target, const std::string& staged) {
  if (!FitsPath(target) || !FitsPath(staged)) return;
  if (theRestartMove(staged.c_str(), target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) return;
  AppendWininitRenameEntry(target + kRenameEntrySeparator + staged);
}

bool ScheduleReplaceAtReboot(const std::string& target, const std::string& staged) {
  if (!FitsPath(target) || !FitsPath(staged)) return false;
  const std::string rename = target + kRenameEntrySeparator + staged;
  // The deletion comes first: the rename is registered without
  // MOVEFILE_REPLACE_EXISTING.
  if (theRestartMove(target.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    if (theRestartMove(staged.c_str(), target.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT)) return true;
    // A system that took the one and refuses the other: the rename goes to the
    // older list, which the restart also carries out.
    return AppendWininitRenameEntries({rename}) != FALSE;
  }
  return AppendWininitRenameEntries({product::kDeleteKeyPrefix + target, rename}) != FALSE;
}

void SetRestartMoveForTests(RestartMoveFunction move) { theRestartMove = move ? move : MoveFileExA; }
