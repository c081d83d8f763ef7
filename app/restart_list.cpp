/*
 * Registers deletions and renames for the next restart and takes them back out again. Registration
 * first tries MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT, and falls back to appending entries to
 * the rename section through the private-profile calls. Withdrawal reads both the
 * PendingFileRenameOperations registry value and that section, and turns their contents into
 * RestartOperation lists. WithdrawBelow then flags the operations that touch the folder, and only
 * the unflagged ones are written back. The rename and replace paths call through theRestartMove,
 * which tests can swap; the deletion path calls MoveFileExA directly.
 */
#include "app/restart_list.h"

#include <algorithm>

#include "app/path_rules.h"
#include "app/restart_section.h"
#include "app/setup_state.h"
#include "framework/handles.h"

namespace {

constexpr char kRenameEntrySeparator[] = "=";
constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

// Converts with the ANSI code page in two passes: the first call only measures, the second fills.
// Because the length is passed explicitly, no terminator is counted. A failed measurement yields
// an empty string.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

bool AnyWithdrawn(const RestartWithdrawal& withdrawal) {
  return std::find(withdrawal.Withdrawn.begin(), withdrawal.Withdrawn.end(), true) != withdrawal.Withdrawn.end();
}

// The system's list: pairs of strings in one REG_MULTI_SZ value, the second
// empty for a deletion. Kept as read, so that what stays is written back
// exactly.
std::vector<std::string> WithdrawFromSystemList(const std::string& folder) {
  fw::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) !=
      ERROR_SUCCESS)
    return {};
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ || size == 0)
    return {};
  // The two extra zero characters guarantee that each string scan below stops inside the buffer,
  // even when the stored value lacks its closing zeros.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key.get(), kPendingValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  std::vector<std::wstring> strings;
  const size_t count = size / sizeof(wchar_t);
  for (size_t at = 0; at < count;) {
    const std::wstring one(data.data() + at);
    // Two zeros end the list; an empty string inside it is a deletion's target.
    if (one.empty() && strings.size() % 2 == 0) break;
    strings.push_back(one);
    at += one.size() + 1;
  }
  // An odd count, meaning a source with no second string before the data ran out, is padded with
  // an empty string. This keeps index 2*i+1 valid below, and the lone source is read as a
  // deletion.
  if (strings.size() % 2) strings.push_back(std::wstring());

  std::vector<RestartOperation> operations;
  // Operation i comes from strings 2i and 2i+1, so Withdrawn[i] maps straight back to those two
  // strings when rebuilding.
  for (size_t i = 0; i < strings.size(); i += 2) operations.push_back({Narrow(strings[i]), Narrow(strings[i + 1])});
  const RestartWithdrawal withdrawal = WithdrawBelow(operations, folder);
  // When nothing is withdrawn, the registry value is left untouched and no files are returned.
  if (!AnyWithdrawn(withdrawal)) return {};

  std::vector<wchar_t> kept;
  for (size_t i = 0; i < operations.size(); ++i) {
    if (withdrawal.Withdrawn[i]) continue;
    // Kept pairs are re-emitted from the wide strings as read, not from the narrowed copies, so
    // characters outside the ANSI code page survive the rewrite.
    for (const std::wstring* one : {&strings[2 * i], &strings[2 * i + 1]}) {
      kept.insert(kept.end(), one->begin(), one->end());
      kept.push_back(L'\0');
    }
  }
  // Withdrawing every pair deletes the value. Otherwise the extra zero forms the double-zero end
  // of REG_MULTI_SZ, and the byte size counts it.
  if (kept.empty()) {
    RegDeleteValueW(key.get(), kPendingValue);
  } else {
    kept.push_back(L'\0');
    RegSetValueExW(key.get(), kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  }
  return withdrawal.Files;
}

std::vector<std::string> WithdrawFromWininit(const std::string& folder) {
  std::vector<char> block(kRenameSectionCapacity, '\0');
  const DWORD used = GetPrivateProfileSectionA(product::kRenameSection, block.data(),
                                               static_cast<DWORD>(block.size()), product::kWininitFile);
  // A section cut short by the buffer is not written back: entries would be lost.
  if (used == 0 || used >= kRenameSectionCapacity - 2) return {};
  std::vector<std::string> entries;
  // Entries end at the first empty string, which is the block's closing double zero.
  for (size_t at = 0; at < used && block[at] != '\0';) {
    entries.emplace_back(block.data() + at);
    at += entries.back().size() + 1;
  }
  std::vector<RestartOperation> operations;
  for (const std::string& entry : entries) operations.push_back(OperationOfEntry(entry));
  const RestartWithdrawal withdrawal = WithdrawBelow(operations, folder);
  if (!AnyWithdrawn(withdrawal)) return {};
  std::vector<char> kept;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (withdrawal.Withdrawn[i]) continue;
    kept.insert(kept.end(), entries[i].begin(), entries[i].end());
    kept.push_back('\0');
  }
  // The terminator after the last entry. With no entry kept, kept would be a single zero, so a
  // second one is added and the section is rewritten with no entries.
  kept.push_back('\0');
  if (kept.size() == 1) kept.push_back('\0');
  WritePrivateProfileSectionA(product::kRenameSection, kept.data(), product::kWininitFile);
  return withdrawal.Files;
}

// Used by the rename and replace registrations; SetRestartMoveForTests swaps it.
RestartMoveFunction theRestartMove = MoveFileExA;

}  // namespace

BOOL AppendWininitRenameEntry(const std::string& entry) { return AppendWininitRenameEntries({entry}); }

// Reads the whole section, appends at offset used (its length without the final zero), and
// rewrites the whole section. A missing section gives used 0, so the entries start the block.
// Because AppendSectionEntries is all or none, nothing is written when they do not fit.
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
  // The fallback key is kDeleteKeyPrefix followed by the path. No FitsPath check is made on this
  // road.
  return AppendWininitRenameEntry(product::kDeleteKeyPrefix + path);
}

void ScheduleRenameAtReboot(const std::string& target, const std::string& staged) {
  // A path failing FitsPath registers nothing, and since the function returns void the caller gets
  // no sign of it.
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
  // When the deletion cannot be registered, both entries go into one append, so the section holds
  // both of them or neither.
  return AppendWininitRenameEntries({product::kDeleteKeyPrefix + target, rename}) != FALSE;
}

std::vector<std::string> WithdrawRestartOperations(const std::string& folder) {
  std::vector<std::string> files = WithdrawFromSystemList(folder);
  // System-list files come first, then those from the section. They are concatenated without
  // de-duplication, so a file named in both lists appears twice.
  for (std::string& file : WithdrawFromWininit(folder)) files.push_back(std::move(file));
  return files;
}

// A null argument restores MoveFileExA.
void SetRestartMoveForTests(RestartMoveFunction move) { theRestartMove = move ? move : MoveFileExA; }
