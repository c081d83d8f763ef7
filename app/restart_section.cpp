/*
 * Builds and reads the rename section's block of zero-terminated entries and decides which restart
 * operations lie inside a folder. Appending measures the whole addition before writing, so a
 * refusal leaves the block unchanged. OperationOfEntry and PlainRestartPath turn raw entries into
 * comparable paths. WithdrawBelow uses them to give each input operation one flag, in input order.
 */
#include "app/restart_section.h"

#include <cstring>

#include "app/ascii.h"
#include "app/path_rules.h"

bool AppendSectionEntry(std::vector<char>& block, std::size_t used, const std::string& entry,
                        std::size_t capacity) {
  return AppendSectionEntries(block, used, {entry}, capacity);
}

bool AppendSectionEntries(std::vector<char>& block, std::size_t used, const std::vector<std::string>& entries,
                          std::size_t capacity) {
  // Since used is at most capacity, capacity - used below cannot underflow.
  if (used > block.size() || used > capacity || entries.empty()) return false;
  // each entry with its zero, and the zero that ends the list
  std::size_t needed = 1;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry.find('\0') != std::string::npos) return false;
    needed += entry.size() + 1;
  }
  // For example, capacity 16384, used 16370 and the entry "NUL=C:\a" (8 bytes) need 1+9=10 bytes.
  // The 14 bytes left are enough, so the append goes ahead.
  if (capacity - used < needed) return false;
  if (block.size() < used + needed) block.resize(used + needed);
  // Writing starts at used, over the old final zero.
  std::size_t at = used;
  for (const std::string& entry : entries) {
    std::memcpy(block.data() + at, entry.data(), entry.size());
    at += entry.size();
    block[at++] = '\0';
  }
  block[at] = '\0';
  return true;
}

std::string PlainRestartPath(const std::string& stored) {
  std::string path = stored;
  if (!path.empty() && path[0] == '!') path.erase(0, 1);
  if (path.compare(0, 4, "\\??\\") == 0) path.erase(0, 4);
  return path;
}

RestartOperation OperationOfEntry(const std::string& entry) {
  const std::string::size_type equals = entry.find('=');
  if (equals == std::string::npos) return RestartOperation{};
  // The split is at the first "=", so a value may itself contain "=".
  const std::string key = entry.substr(0, equals), value = entry.substr(equals + 1);
  // The key names the target, the value the file that takes its place;
  // "NUL" as the key deletes the value.
  if (EqualsNoCase(key, "NUL")) return RestartOperation{value, std::string()};
  // A rename: From is the staged file (the value) and To is the target (the key).
  return RestartOperation{value, key};
}

RestartWithdrawal WithdrawBelow(const std::vector<RestartOperation>& operations, const std::string& folder) {
  RestartWithdrawal withdrawal;
  withdrawal.Withdrawn.assign(operations.size(), false);
  for (std::size_t i = 0; i < operations.size(); ++i) {
    const std::string from = PlainRestartPath(operations[i].From);
    // Only an operation whose own file lies in the folder adds that file to Files.
    if (IsBelowFolder(from, folder)) {
      withdrawal.Withdrawn[i] = true;
      withdrawal.Files.push_back(from);
    } else if (!operations[i].To.empty() && IsBelowFolder(PlainRestartPath(operations[i].To), folder)) {
      withdrawal.Withdrawn[i] = true;
    }
  }
  return withdrawal;
}
