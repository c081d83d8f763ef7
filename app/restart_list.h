// Operations carried out at the next restart: deleting a file, and renaming a
// staged copy onto the file it replaces. Registered with MoveFileExA where the
// system offers it, otherwise as entries of the "rename" section of
// WININIT.INI. Both the installation (files in use) and the uninstaller (its
// own temporary copy) use them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Registers the deletion of `path` at the next restart: MoveFileExA, else a
// "NUL=" entry in the "rename" section of WININIT.INI. Nonzero when registered.
BOOL ScheduleDeleteAtReboot(const std::string& path);

// Registers the rename of `staged` onto `target` at the next restart:
// MoveFileExA, else a "target=staged" entry in the "rename" section of
// WININIT.INI. Paths of 260 bytes or more are refused (nothing registered).
void ScheduleRenameAtReboot(const std::string& target, const std::string& staged);

// The deletion of `target` and then the rename of `staged` onto it, both or
// neither: a restart that deleted the file with no copy to take its place
// would lose it. True when both are registered.
bool ScheduleReplaceAtReboot(const std::string& target, const std::string& staged);

// Appends one "key=value" entry to the "rename" section of WININIT.INI, after
// the existing ones. Refuses (returns FALSE, writes nothing) when the section
// with the new entry does not fit in 16,384 bytes.
BOOL AppendWininitRenameEntry(const std::string& entry);

// The same for several entries written together: all of them, after the
// existing ones and in their order, or none when they do not all fit.
BOOL AppendWininitRenameEntries(const std::vector<std::string>& entries);

// Takes out of the system's restart list and of WININIT.INI's "rename"
// section every operation that would act inside `folder` at the next restart:
// a deletion of one of its files, a staged copy waiting to be renamed into
// place, a rename of anything into it. Returns the files of the folder that
// those operations named (staged copies, files set for deletion), which the
// caller deals with now. Operations elsewhere stay as they were, in order.
std::vector<std::string> WithdrawRestartOperations(const std::string& folder);

// For tests: stands in for MoveFileExA in the rename and replacement
// registrations, so that the WININIT.INI road of the systems without
// restart-time MoveFileExA can be taken on one that has it. Null puts
// MoveFileExA back.
using RestartMoveFunction = BOOL(WINAPI*)(LPCSTR existing, LPCSTR replacement, DWORD flags);
void SetRestartMoveForTests(RestartMoveFunction move);
