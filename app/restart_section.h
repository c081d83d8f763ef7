// The restart-time rename list of the older systems ("rename" section of
// WININIT.INI) as a block of zero-terminated "key=value" entries ended by one
// more zero. Portable: no Win32.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kRenameSectionCapacity = 16384;

// Appends `entry` at offset `used` (the length of the existing entries without
// the final zero), followed by its zero and the list's final zero. Returns false
// and leaves the block untouched when the result would not fit in `capacity`
// bytes or `used` lies outside the block.
bool AppendSectionEntry(std::vector<char>& block, std::size_t used, const std::string& entry,
                        std::size_t capacity = kRenameSectionCapacity);

// The same for several entries, in their order: all of them, or (when they do
// not all fit, or one is empty or holds a zero) none, the block untouched.
bool AppendSectionEntries(std::vector<char>& block, std::size_t used, const std::vector<std::string>& entries,
                          std::size_t capacity = kRenameSectionCapacity);

// One restart-time operation: `From` is deleted (`To` empty) or renamed onto
// `To`. Paths as the system keeps them: "\??\C:\...", and a "!" before `To`
// for a rename that replaces.
struct RestartOperation {
  std::string From;
  std::string To;
};

// The path of the file system that a kept path names: without "\??\" and
// without the "!" of a replacing rename.
std::string PlainRestartPath(const std::string& stored);

// A "rename" entry of WININIT.INI as an operation: "NUL=path" deletes path,
// "target=staged" renames staged onto target. An entry without "=" is no
// operation: both sides empty.
RestartOperation OperationOfEntry(const std::string& entry);

// The operations that would act inside `folder` at the next restart: those
// whose file lies in it (a file to delete, a staged copy to rename into
// place) and those that would rename something into it. `Withdrawn` tells,
// operation by operation, which to take out; `Files` are the files in the
// folder that they named, to be dealt with now instead.
struct RestartWithdrawal {
  std::vector<bool> Withdrawn;
  std::vector<std::string> Files;
};
RestartWithdrawal WithdrawBelow(const std::vector<RestartOperation>& operations, const std::string& folder);
