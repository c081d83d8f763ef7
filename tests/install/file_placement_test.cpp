// File placement on Wine: files held open by another process, a running executable at
// the destination, the restart-time registrations, and what `wineboot -r` (the
// restart) makes of them; then the pattern copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/command_words.h"
#include "app/registry_access.h"
#include "app/setup_state.h"
#include "framework/files.h"
#include "framework/handles.h"
#include "framework/strings.h"
#include "install/file_placement.h"
#include "install/install_transaction.h"
#include "install/shortcuts.h"
#include "resource_ids.h"
#include "tests/support/test_support.h"
#include "tests/uninstall/registry_test_keys.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";

std::string HolderExe() { return GetOwnFolder() + "\\holder.exe"; }

// A running copy of holder.exe (from `program`), holding `held` open without sharing.
class Holder {
 public:
  Holder(const std::string& program, const std::vector<std::string>& held) {
    static int counter = 0;
    const std::string base = "lm_holder_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, (base + "_stop").c_str());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (base + "_ready").c_str());
    std::string commandLine = "\"" + program + "\" " + base + "_stop " + base + "_ready";
    for (const std::string& path : held) commandLine += " \"" + path + "\"";
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      HANDLE waitFor[] = {ready, process_};
      ready_ = WaitForMultipleObjects(2, waitFor, FALSE, 30000) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
  }
  ~Holder() { Stop(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool ready() const { return ready_; }
  void Stop() {
    if (process_ != nullptr) {
      SetEvent(stop_);
      if (WaitForSingleObject(process_, 30000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
      WaitForSingleObject(process_, 30000);
      CloseHandle(process_);
      process_ = nullptr;
    }
    if (stop_ != nullptr) CloseHandle(stop_);
    stop_ = nullptr;
  }

 private:
  HANDLE stop_ = nullptr;
  HANDLE process_ = nullptr;
  bool ready_ = false;
};

// PendingFileRenameOperations as stored: pairs of NT paths, an empty second
// one for a deletion; each string ends in a NUL, and one more NUL ends the list.
std::vector<std::wstring> PendingStrings() {
  std::vector<std::wstring> strings;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return strings;
  DWORD size = 0;
  std::vector<wchar_t> data;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
      size = 0;
  }
  RegCloseKey(key);
  const size_t count = size / sizeof(wchar_t);
  for (size_t i = 0; i + 1 < count;) {
    std::wstring one(data.data() + i);
    strings.push_back(one);
    i += one.size() + 1;
  }
  if (strings.size() % 2) strings.pop_back();
  return strings;
}

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += static_cast<char>(c);  // the test paths are ASCII
  return s;
}

// Drops the "\\??\\" of an NT path; a "!" in front (MOVEFILE_REPLACE_EXISTING) stays.
std::string Plain(std::string s) {
  const size_t at = !s.empty() && s[0] == '!' ? 1 : 0;
  if (s.compare(at, 4, "\\??\\") == 0) s.erase(at, 4);
  return s;
}

bool Under(std::string path, const std::string& folder) {
  if (!path.empty() && path[0] == '!') path.erase(0, 1);
  return path.size() >= folder.size() && EqualsNoCase(path.substr(0, folder.size()), folder);
}

using Operation = std::pair<std::string, std::string>;  // {path, new path}; an empty new path deletes
using Operations = std::vector<Operation>;

// The registered operations that touch `folder`, in their order.
Operations PendingUnder(const std::string& folder) {
  std::vector<std::wstring> strings = PendingStrings();
  Operations found;
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    Operation op{Plain(Narrow(strings[i])), Plain(Narrow(strings[i + 1]))};
    if (Under(op.first, folder) || Under(op.second, folder)) {
      // Case as the file system reports it may differ from ours; compare folded.
      op.first = fw::LowerCaseAnsi(op.first);
      op.second = fw::LowerCaseAnsi(op.second);
      found.push_back(op);
    }
  }
  return found;
}

Operation Deletion(const std::string& path) { return {fw::LowerCaseAnsi(path), ""}; }
Operation Rename(const std::string& from, const std::string& to) { return {fw::LowerCaseAnsi(from), fw::LowerCaseAnsi(to)}; }

// Takes this test's registrations out of the list again, leaving all others.
void ForgetPendingUnder(const std::string& folder) {
  std::vector<std::wstring> strings = PendingStrings();
  std::vector<wchar_t> kept;
  size_t pairs = 0;
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    const std::string a = Plain(Narrow(strings[i])), b = Plain(Narrow(strings[i + 1]));
    if (Under(a, folder) || Under(b, folder)) continue;
    for (size_t k = i; k <= i + 1; ++k) {
      kept.insert(kept.end(), strings[k].begin(), strings[k].end());
      kept.push_back(L'\0');
    }
    ++pairs;
  }
  kept.push_back(L'\0');
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  if (pairs == 0)
    RegDeleteValueA(key, kPendingValue);
  else
    RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The restart: Wine's wineboot -r carries out the registered operations and the
// "rename" section of WININIT.INI.
void Restart() {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  std::string commandLine = std::string(system) + "\\wineboot.exe -r";
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      << GetLastError();
  CloseHandle(info.hThread);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  EXPECT_EQ(code, 0u);
}

std::vector<std::string> WininitRenameSection() {
  std::vector<char> block(16384, '\0');
  DWORD n = GetPrivateProfileSectionA("rename", block.data(), static_cast<DWORD>(block.size()), "WININIT.INI");
  std::vector<std::string> entries;
  for (DWORD i = 0; i < n && block[i]; i += static_cast<DWORD>(std::string(block.data() + i).size()) + 1)
    entries.emplace_back(block.data() + i);
  return entries;
}

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// The same folder by way of Wine's drive Z: (its Unix path with "\" for "/");
// empty where the system has no such spelling.
std::string ThroughDriveZ(const std::string& folder) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_unix_file_name"));
  if (unixName == nullptr) return std::string();
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH) == 0) return std::string();
  char* path = unixName(wide);
  if (path == nullptr) return std::string();
  std::string z = std::string("Z:") + path;
  HeapFree(GetProcessHeap(), 0, path);
  for (char& c : z)
    if (c == '/') c = '\\';
  return z;
}

// A package folder and an install folder, and the restart list kept clean of them.
class Placement : public testing::Test {
 protected:
  void TearDown() override { ForgetPendingUnder(root.path()); }
  TempFolder root{"lmplace"};
  std::string pkg = root / "Pkg";
  std::string dst = root / "Lumishot 6";
  void SetUp() override {
    CreateDirectoryA(pkg.c_str(), nullptr);
    CreateDirectoryA(dst.c_str(), nullptr);
  }
};

}  // namespace

TEST_F(Placement, CopiesReplacesAndRenames) {
  WriteFile(pkg + "\\readme.txt", "readme 6.10");
  CreateDirectoryA((dst + "\\Docs").c_str(), nullptr);

  EXPECT_NE(PlaceFile("readme.txt", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(dst + "\\readme.txt"), "readme 6.10");

  // A read-only hidden destination is replaced, and the copy has the source's attributes.
  WriteFile(dst + "\\readme.txt", "readme 6.9");
  SetFileAttributesA((dst + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_NE(PlaceFile("readme.txt", pkg + "\\", dst, nullptr), 0);
  EXPECT_EQ(ReadFile(dst + "\\readme.txt"), "readme 6.10");
  EXPECT_EQ(Attributes(dst + "\\readme.txt") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);

  // A new name with a folder part, relative to the destination.
  EXPECT_NE(PlaceFile("readme.txt", pkg, dst + "\\", "Docs\\Read me.txt"), 0);
  EXPECT_EQ(ReadFile(dst + "\\Docs\\Read me.txt"), "readme 6.10");

  // A missing source: 0, and the destination stays as it is.
  WriteFile(dst + "\\gone.txt", "kept");
  EXPECT_EQ(PlaceFile("gone.txt", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(dst + "\\gone.txt"), "kept");

  EXPECT_EQ(PendingUnder(root.path()), Operations{});
}

// The old file keeps its name and content until the whole new copy takes its
// place: a source that cannot be read, or is missing or a folder, leaves it
// (and nothing else) behind, and no partial copy.
TEST_F(Placement, AFailedCopyLeavesTheOldFileWhole) {
  WriteFile(pkg + "\\LmShot6.exe", "LmShot6 6.10");
  CreateDirectoryA((pkg + "\\Folder.exe").c_str(), nullptr);
  for (const char* name : {"LmShot6.exe", "Missing.exe", "Folder.exe"}) WriteFile(dst + "\\" + name, "old");
  SetFileAttributesA((dst + "\\LmShot6.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  fw::UniqueHandle held(
      CreateFileA((pkg + "\\LmShot6.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  for (const char* name : {"LmShot6.exe", "Missing.exe", "Folder.exe"}) {
    EXPECT_EQ(PlaceOneFile(name, pkg, dst, nullptr), PlaceResult::Failed) << name;
    EXPECT_EQ(PlaceOneFile(name, pkg, dst, "Renamed.exe"), PlaceResult::Failed) << name;
    EXPECT_EQ(ReadFile(dst + "\\" + name), "old") << name;
    EXPECT_FALSE(Exists(dst + "\\" + name + ".lmtmp")) << name;
  }
  EXPECT_EQ(Attributes(dst + "\\LmShot6.exe") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(Exists(dst + "\\Renamed.exe"));
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
}

// A run that was stopped half-way leaves its partial copies; the next one
// writes over them, read-only or not, and leaves none.
TEST_F(Placement, PartialCopiesOfAStoppedRunAreWrittenOver) {
  for (const char* name : {"new.dll", "old.dll"}) {
    WriteFile(pkg + "\\" + name, "whole");
    WriteFile(dst + "\\" + name + ".lmtmp", "half");
    SetFileAttributesA((dst + "\\" + name + ".lmtmp").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  SetFileAttributesA((pkg + "\\new.dll").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(dst + "\\old.dll", "old");
  EXPECT_EQ(PlaceMatchingFiles("*.dll", pkg, dst), 2);
  for (const char* name : {"new.dll", "old.dll"}) {
    EXPECT_EQ(ReadFile(dst + "\\" + name), "whole") << name;
    EXPECT_FALSE(Exists(dst + "\\" + name + ".lmtmp")) << name;
  }
  // And once more, over the read-only copy the first run placed.
  EXPECT_EQ(PlaceMatchingFiles("new.dll", pkg, dst), 1);
  EXPECT_FALSE(Exists(dst + "\\new.dll.lmtmp"));
}

// The install log is written whole: over the old one, and not at all when
// it cannot be (its folder gone); the old one stays until the new one is whole.
TEST_F(Placement, ContentIsWrittenWholeOrNotAtAll) {
  const std::string log = dst + "\\LmUnInst.log";
  WriteFile(log, "old log");
  EXPECT_EQ(PlaceContent("new log\r\n", log), PlaceResult::Placed);
  EXPECT_EQ(ReadFile(log), "new log\r\n");
  EXPECT_FALSE(Exists(log + ".lmtmp"));
  EXPECT_EQ(PlaceContent("x", root / "no such folder\\LmUnInst.log"), PlaceResult::Failed);
  EXPECT_FALSE(Exists(root / "no such folder"));
}

TEST_F(Placement, SameFolderWithoutNewNameCopiesNothing) {
  WriteFile(pkg + "\\a.txt", "a");
  FILETIME before{}, after{};
  {
    HANDLE h = CreateFileA((pkg + "\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
  }
  std::string otherCase = fw::LowerCaseAnsi(pkg) + "\\";
  for (const std::string& dest : {otherCase, pkg + "\\", pkg, pkg + "/"}) {
    EXPECT_NE(PlaceFile("a.txt", pkg, dest, nullptr), 0) << dest;
    // Nonzero even for a file that is not there: the folders alone decide.
    EXPECT_NE(PlaceFile("missing.txt", pkg, dest, nullptr), 0) << dest;
  }
  // The source as a folder with "/" at its end, against the same folder with "\".
  EXPECT_NE(PlaceFile("a.txt", pkg + "/", pkg, nullptr), 0);
  EXPECT_EQ(ReadFile(pkg + "\\a.txt"), "a");
  EXPECT_FALSE(Exists(pkg + "\\missing.txt"));
  HANDLE h = CreateFileA((pkg + "\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &after);
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
}

TEST_F(Placement, SameFolderWithNewName) {
  WriteFile(pkg + "\\a.txt", "a");
  WriteFile(pkg + "\\b.txt", "old b");
  EXPECT_NE(PlaceFile("a.txt", pkg, fw::LowerCaseAnsi(pkg), "b.txt"), 0);
  EXPECT_EQ(ReadFile(pkg + "\\b.txt"), "a");
  EXPECT_EQ(ReadFile(pkg + "\\a.txt"), "a");

  // The file's own name as the new name leaves the file alone (deleting it
  // first would leave nothing to copy).
  EXPECT_NE(PlaceFile("a.txt", pkg, pkg, "A.TXT"), 0);
  EXPECT_EQ(ReadFile(pkg + "\\a.txt"), "a");

  // A destination in use is left untouched, and the result is nonzero.
  WriteFile(pkg + "\\c.txt", "old c");
  {
    Holder holder(HolderExe(), {pkg + "\\c.txt"});
    ASSERT_TRUE(holder.ready());
    EXPECT_NE(PlaceFile("a.txt", pkg, pkg, "c.txt"), 0);
  }
  EXPECT_EQ(ReadFile(pkg + "\\c.txt"), "old c");
  EXPECT_FALSE(Exists(pkg + "\\c.txt.new"));
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
}

TEST_F(Placement, HeldOpenIsStagedAsNewAndReplacedAtRestart) {
  const std::string d = dst + "\\LmShot6.ini";
  WriteFile(pkg + "\\LmShot6.ini", "settings 6.10");
  WriteFile(d, "settings 6.9");
  Holder holder(HolderExe(), {d});
  ASSERT_TRUE(holder.ready());

  EXPECT_EQ(PlaceFile("LmShot6.ini", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(d + ".new"), "settings 6.10");
  EXPECT_FALSE(Exists(d + ".old"));
  // The target's deletion first, then the rename of the staged copy onto it.
  EXPECT_EQ(PendingUnder(root.path()), (Operations{Deletion(d), Rename(d + ".new", d)}));

  holder.Stop();
  EXPECT_EQ(ReadFile(d), "settings 6.9");
  Restart();
  EXPECT_EQ(ReadFile(d), "settings 6.10");
  EXPECT_FALSE(Exists(d + ".new"));
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
}

// One match of a pattern in use: it is staged, and the matches after it are
// still placed (they once all stayed at the old version).
TEST_F(Placement, AStagedFileDoesNotEndItsPattern) {
  std::vector<std::string> names;
  for (const char* name : {"a.dll", "b.dll", "c.dll", "d.dll"}) {
    WriteFile(pkg + "\\" + name, std::string("new ") + name);
    WriteFile(dst + "\\" + name, std::string("old ") + name);
  }
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((pkg + "\\*.dll").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do names.emplace_back(entry.cFileName);
  while (FindNextFileA(find, &entry));
  FindClose(find);
  const std::string held = dst + "\\" + names.front();  // the first the search returns
  {
    Holder holder(HolderExe(), {held});
    ASSERT_TRUE(holder.ready());
    EXPECT_EQ(PlaceMatchingFiles("*.dll", pkg, dst), 3);
  }
  EXPECT_EQ(ReadFile(held), "old " + names.front());
  EXPECT_EQ(ReadFile(held + ".new"), "new " + names.front());
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(ReadFile(dst + "\\" + names[i]), "new " + names[i]);
  EXPECT_EQ(PendingUnder(root.path()), (Operations{Deletion(held), Rename(held + ".new", held)}));
}

// An upgrade while the install log is held open without sharing: the log is
// replaced only at the restart, by the staged copy of the manifest, so the
// lines the installation adds (the group, the shortcuts) go into that copy.
// They were once appended to nothing, and the next uninstallation left the
// group and its shortcuts behind.
TEST_F(Placement, InstallLogInUseGetsItsLinesInTheStagedCopy) {
  const std::string programs = GetRegString(HKEY_CURRENT_USER, product::kShellFoldersKey, "Programs");
  ASSERT_FALSE(programs.empty());
  const std::string group = "Lumishot Placement Test " + std::to_string(GetCurrentProcessId());
  const std::string groupFolder = programs + "\\" + group;
  struct Restore {
    SetupState state = theSetupState;
    std::string groupFolder;
    ~Restore() {
      theSetupState = state;
      testing_support::RemoveTree(groupFolder);
      for (const char* key : {product::kProductKey, product::kUninstallKey, product::kAppPathsKey})
        regtest::RemoveTree(HKEY_LOCAL_MACHINE, key);
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvantic");  // only when nothing else is left in it
    }
  } restore{theSetupState, groupFolder};

  const std::string manifest = "File Copy: LmShot6.exe\r\n";
  WriteFile(pkg + "\\LmUnInst.log", manifest);
  WriteFile(pkg + "\\LmShot6.exe", "LmShot6 6.10");
  const std::string log = dst + "\\LmUnInst.log";
  const std::string oldLog = "File Copy: LmShot6.exe\r\n\r\nShell Link: C:\\old\\Lumishot 6.lnk\r\n";
  WriteFile(log, oldLog);
  SetupState& s = theSetupState;
  s.SourceDir = pkg;
  s.InstallDir = dst;
  s.IsNewInstall = 0;
  s.AllUsers = 0;
  s.DesktopIcon = 0;
  s.AutoStart = 0;
  s.GroupName = group;
  {
    Holder holder(HolderExe(), {log});
    ASSERT_TRUE(holder.ready());
    const InstallOutcome outcome = RunInstallation();
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(outcome.Staged, 1);  // the log, for the restart
  }

  std::string expected = manifest + "\r\nMade Dir: " + groupFolder + "\r\n";
  for (UINT id : {IDS_PRODUCT_NAME, IDS_HELP_SHORTCUT, IDS_README_SHORTCUT, IDS_UNINSTALL_SHORTCUT})
    expected += "Shell Link: " + groupFolder + "\\" + LoadResString(id) + ".lnk\r\n";
  expected += "Installed File: LmShot6.exe\r\n";
  EXPECT_EQ(ReadFile(dst + "\\LmShot6.exe"), "LmShot6 6.10");
  EXPECT_EQ(ReadFile(log), oldLog);
  EXPECT_EQ(ReadFile(log + ".new"), expected);
  EXPECT_EQ(PendingUnder(root.path()), (Operations{Deletion(log), Rename(log + ".new", log)}));
  Restart();
  EXPECT_EQ(ReadFile(log), expected);
}

TEST_F(Placement, NoStagedCopyMeansNothingRegistered) {
  const std::string d = dst + "\\LmShot6.ini";
  WriteFile(pkg + "\\LmShot6.ini", "settings 6.10");
  WriteFile(d, "settings 6.9");
  WriteFile(d + ".new", "an earlier staging");
  {
    Holder holder(HolderExe(), {d, d + ".new"});
    ASSERT_TRUE(holder.ready());
    EXPECT_EQ(PlaceFile("LmShot6.ini", pkg, dst, nullptr), 0);
    EXPECT_EQ(PendingUnder(root.path()), Operations{});
  }
  EXPECT_EQ(ReadFile(d), "settings 6.9");
  EXPECT_EQ(ReadFile(d + ".new"), "an earlier staging");
}

TEST_F(Placement, RunningExecutableIsMovedAsideAndReplacedAtOnce) {
  const std::string d = dst + "\\LmShot6.exe";
  WriteFile(pkg + "\\LmShot6.exe", "LmShot6 6.10");
  ASSERT_TRUE(CopyFileA(HolderExe().c_str(), d.c_str(), FALSE));
  Holder running(d, {});
  ASSERT_TRUE(running.ready());
  ASSERT_FALSE(DeleteFileA(d.c_str()));  // what makes it a file in use

  EXPECT_NE(PlaceFile("LmShot6.exe", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(d), "LmShot6 6.10");
  EXPECT_TRUE(Exists(d + ".old"));
  EXPECT_FALSE(Exists(d + ".new"));
  EXPECT_EQ(PendingUnder(root.path()), Operations{Deletion(d + ".old")});

  running.Stop();
  Restart();
  EXPECT_FALSE(Exists(d + ".old"));
  EXPECT_EQ(ReadFile(d), "LmShot6 6.10");
}

TEST_F(Placement, LeftoverOldThatCannotGoMakesOld2TheName) {
  const std::string d = dst + "\\LmShot6.exe";
  WriteFile(pkg + "\\LmShot6.exe", "LmShot6 6.10");
  WriteFile(d + ".old", "left by an earlier update");
  ASSERT_TRUE(CopyFileA(HolderExe().c_str(), d.c_str(), FALSE));
  // The running program holds its own leftover ".old" open.
  Holder running(d, {d + ".old"});
  ASSERT_TRUE(running.ready());

  EXPECT_NE(PlaceFile("LmShot6.exe", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(d), "LmShot6 6.10");
  EXPECT_TRUE(Exists(d + ".old2"));
  EXPECT_EQ(PendingUnder(root.path()), (Operations{Deletion(d + ".old"), Deletion(d + ".old2")}));

  running.Stop();
  Restart();
  EXPECT_FALSE(Exists(d + ".old"));
  EXPECT_FALSE(Exists(d + ".old2"));
}

namespace {
BOOL WINAPI RestartMoveUnavailable(LPCSTR, LPCSTR, DWORD) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
}  // namespace

TEST_F(Placement, RenameFallsBackOnWininitIni) {
  const std::string target = dst + "\\LmShot6.ini";
  WriteFile(target, "settings 6.9");
  WriteFile(target + ".new", "settings 6.10");
  WriteFile(dst + "\\stale.tmp", "x");
  const std::string earlier = "NUL=" + dst + "\\stale.tmp";
  ASSERT_TRUE(WritePrivateProfileSectionA("rename", (earlier + '\0').c_str(), "WININIT.INI"));

  SetRestartMoveForTests(RestartMoveUnavailable);
  ScheduleRenameAtReboot(target, target + ".new");
  SetRestartMoveForTests(nullptr);

  EXPECT_EQ(WininitRenameSection(), (std::vector<std::string>{earlier, target + "=" + target + ".new"}));
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
  Restart();
  EXPECT_EQ(ReadFile(target), "settings 6.10");
  EXPECT_FALSE(Exists(target + ".new"));
  EXPECT_FALSE(Exists(dst + "\\stale.tmp"));
}

namespace {
// The "rename" section of WININIT.INI as it was, put back at the end.
class KeepWininitSection {
 public:
  KeepWininitSection() : entries_(WininitRenameSection()) {}
  ~KeepWininitSection() {
    std::string block;
    for (const std::string& e : entries_) block += e + '\0';
    block += '\0';
    WritePrivateProfileStringA("rename", nullptr, nullptr, "WININIT.INI");
    if (!entries_.empty()) WritePrivateProfileSectionA("rename", block.data(), "WININIT.INI");
  }

 private:
  std::vector<std::string> entries_;
};

// Fills the section with entries of its own until `room` bytes of the 16,384
// are left for new entries and the final zero. Returns the length the system
// reports for the section, which the test compares with what it meant.
size_t FillWininitSectionLeaving(size_t room) {
  std::string block;
  const size_t used = 16384 - room;
  for (int i = 0; block.size() < used; ++i) {
    const std::string key = "K" + std::to_string(i) + "=";
    size_t value = used - block.size() - key.size() - 1;
    if (value > 900) value = value - 900 < 20 ? 450 : 900;  // leave the next entry room for its key
    block += key + std::string(value, 'v') + '\0';
  }
  block += '\0';
  WritePrivateProfileStringA("rename", nullptr, nullptr, "WININIT.INI");
  WritePrivateProfileSectionA("rename", block.data(), "WININIT.INI");
  std::vector<char> read(16384, '\0');
  return GetPrivateProfileSectionA("rename", read.data(), static_cast<DWORD>(read.size()), "WININIT.INI");
}

// The test's stand-in for MoveFileExA, taken away again whatever happens.
class RestartMoveStandIn {
 public:
  explicit RestartMoveStandIn(RestartMoveFunction move) { SetRestartMoveForTests(move); }
  ~RestartMoveStandIn() { SetRestartMoveForTests(nullptr); }
};
}  // namespace

// Without restart-time MoveFileExA, a file in use is staged only when both its
// deletion and the rename of the staged copy fit in WININIT.INI: a deletion
// alone would leave the restart to remove the product file with nothing in
// its place.
TEST_F(Placement, StagingThroughWininitWritesBothEntriesOrNone) {
  KeepWininitSection keep;
  const std::string d = dst + "\\LmShot6.ini";
  WriteFile(pkg + "\\LmShot6.ini", "settings 6.10");
  WriteFile(d, "settings 6.9");
  const std::string deletion = "NUL=" + d, rename = d + "=" + d + ".new";
  const size_t both = deletion.size() + 1 + rename.size() + 1 + 1;
  Holder holder(HolderExe(), {d});
  ASSERT_TRUE(holder.ready());
  RestartMoveStandIn unavailable(RestartMoveUnavailable);

  ASSERT_EQ(FillWininitSectionLeaving(both - 1), 16384 - both + 1);  // room for the deletion, not for both
  std::vector<std::string> before = WininitRenameSection();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(PlaceFile("LmShot6.ini", pkg, dst, nullptr), 0);
  EXPECT_EQ(WininitRenameSection(), before);
  EXPECT_FALSE(Exists(d + ".new"));

  ASSERT_EQ(FillWininitSectionLeaving(both), 16384 - both);
  before = WininitRenameSection();
  EXPECT_EQ(PlaceOneFile("LmShot6.ini", pkg, dst, nullptr), PlaceResult::Staged);
  before.push_back(deletion);
  before.push_back(rename);
  EXPECT_EQ(WininitRenameSection(), before);
  EXPECT_EQ(ReadFile(d + ".new"), "settings 6.10");
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
  holder.Stop();
  EXPECT_EQ(ReadFile(d), "settings 6.9");
}

TEST_F(Placement, PatternThatMatchesNothingCreatesNoFolder) {
  const std::string deep = root / "new\\a\\b";
  EXPECT_EQ(PlaceMatchingFiles("*.chm", pkg, deep), 0);
  EXPECT_FALSE(Exists(root / "new"));
}

TEST_F(Placement, MissingDestinationIsCreatedLevelByLevel) {
  WriteFile(pkg + "\\one.dll", "1");
  WriteFile(pkg + "\\two.dll", "2");
  WriteFile(pkg + "\\three.txt", "3");
  struct Case { std::string dest; std::string check; } cases[] = {
      {root / "d1\\a\\b", root / "d1\\a\\b"},
      {root / "d2\\a\\b\\", root / "d2\\a\\b"},
      {root / "d3/a/b", root / "d3\\a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceMatchingFiles("*.dll", pkg, c.dest), 2) << c.dest;
    EXPECT_EQ(ReadFile(c.check + "\\one.dll"), "1") << c.dest;
    EXPECT_EQ(ReadFile(c.check + "\\two.dll"), "2") << c.dest;
    EXPECT_FALSE(Exists(c.check + "\\three.txt")) << c.dest;
  }
}

TEST_F(Placement, PatternWithAFolderPartCopiesIntoThatSubFolder) {
  CreateDirectoryA((pkg + "\\Help").c_str(), nullptr);
  WriteFile(pkg + "\\Help\\LmShot6Man.chm", "manual");
  WriteFile(pkg + "\\Help\\Tips.chm", "tips");
  WriteFile(pkg + "\\Top.chm", "top");

  // The sub-folder is not made here: without it nothing is placed.
  EXPECT_EQ(PlaceMatchingFiles("Help\\*.chm", pkg, dst), 0);
  EXPECT_FALSE(Exists(dst + "\\Help"));

  CreateDirectoryA((dst + "\\Help").c_str(), nullptr);
  EXPECT_EQ(PlaceMatchingFiles("Help\\*.chm", pkg + "\\", dst), 2);
  EXPECT_EQ(ReadFile(dst + "\\Help\\LmShot6Man.chm"), "manual");
  EXPECT_EQ(ReadFile(dst + "\\Help\\Tips.chm"), "tips");
  EXPECT_FALSE(Exists(dst + "\\Top.chm"));
  EXPECT_FALSE(Exists(dst + "\\LmShot6Man.chm"));
}

// Folders are no files to place: a match that is one is passed over, and a
// folder in a file's place is not moved aside (Sampl* once took the installed
// Samples folder to Samples.old).
TEST_F(Placement, FoldersArePassedOverAndNeverMovedAside) {
  for (const char* name : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}) WriteFile(pkg + "\\" + name, name);
  for (const std::string& folder : {pkg + "\\f25", pkg + "\\Samples", dst + "\\Samples"})
    CreateDirectoryA(folder.c_str(), nullptr);
  WriteFile(pkg + "\\Samples\\a.ls6", "new sample");
  WriteFile(dst + "\\Samples\\a.ls6", "installed sample");
  WriteFile(pkg + "\\Sampler.txt", "sampler");

  EXPECT_EQ(PlaceMatchingFiles("f*", pkg, dst), 4);
  for (const char* name : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}) EXPECT_EQ(ReadFile(dst + "\\" + name), name);
  EXPECT_FALSE(Exists(dst + "\\f25"));

  EXPECT_EQ(PlaceMatchingFiles("Sampl*", pkg, dst), 1);
  EXPECT_EQ(PlaceFile("Samples", pkg, dst, nullptr), 0);
  EXPECT_EQ(ReadFile(dst + "\\Sampler.txt"), "sampler");
  EXPECT_EQ(ReadFile(dst + "\\Samples\\a.ls6"), "installed sample");
  EXPECT_FALSE(Exists(dst + "\\Samples.old"));
  EXPECT_FALSE(Exists(dst + "\\Samples.new"));

  // A file whose name a folder takes at the destination fails, and the folder stays.
  CreateDirectoryA((dst + "\\g.txt").c_str(), nullptr);
  WriteFile(pkg + "\\g.txt", "g");
  EXPECT_EQ(PlaceFile("g.txt", pkg, dst, nullptr), 0);
  EXPECT_EQ(Attributes(dst + "\\g.txt") & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(PendingUnder(root.path()), Operations{});
}

// "Sub/*.txt" copies from Sub into Sub, as "Sub\*.txt" does.
TEST_F(Placement, ForwardSlashesAreSeparators) {
  CreateDirectoryA((pkg + "\\Sub").c_str(), nullptr);
  CreateDirectoryA((dst + "\\Sub").c_str(), nullptr);
  WriteFile(pkg + "\\Sub\\a.txt", "sub a");
  WriteFile(pkg + "\\a.txt", "top a");
  EXPECT_EQ(PlaceMatchingFiles("Sub/*.txt", pkg, dst), 1);
  EXPECT_EQ(ReadFile(dst + "\\Sub\\a.txt"), "sub a");
  EXPECT_FALSE(Exists(dst + "\\a.txt"));
}

// Names that reach outside the package or the install folder place nothing,
// however they are written.
TEST_F(Placement, NamesOutsideTheirFoldersAreRefused) {
  WriteFile(pkg + "\\readme.txt", "readme");
  WriteFile(root / "outside.txt", "outside");
  for (const char* name : {"..\\outside.txt", "../outside.txt", "Sub\\..\\..\\outside.txt", "...\\outside.txt"}) {
    EXPECT_EQ(PlaceFile(name, pkg, dst, nullptr), 0) << name;
    EXPECT_EQ(PlaceMatchingFiles(name, pkg, dst), 0) << name;
  }
  const std::string absolute = root / "outside.txt";
  EXPECT_EQ(PlaceMatchingFiles(absolute, pkg, dst), 0);
  for (const std::string& newName : {std::string("..\\escaped.txt"), root / "escaped.txt", std::string("x:y.txt"),
                                     std::string("\\escaped.txt"), std::string("CON")})
    EXPECT_EQ(PlaceFile("readme.txt", pkg, dst, newName.c_str()), 0) << newName;
  EXPECT_FALSE(Exists(root / "escaped.txt"));
  EXPECT_FALSE(Exists(dst + "\\outside.txt"));
  EXPECT_EQ(ReadFile(root / "outside.txt"), "outside");
}

// The install folder given under another spelling of the package folder: the
// same folder, so nothing is deleted (the package's files once went, and
// nothing was installed). The same file under another name stays too.
TEST_F(Placement, TheSourceIsNeverDeletedUnderAnotherSpelling) {
  WriteFile(pkg + "\\a.txt", "package a");
  CreateDirectoryA((root / "x").c_str(), nullptr);
  for (const std::string& same : {root / "x\\..\\Pkg", root / "x/../Pkg/", root / ".\\Pkg"}) {
    EXPECT_NE(PlaceFile("a.txt", pkg, same, nullptr), 0) << same;
    EXPECT_EQ(PlaceMatchingFiles("*.txt", pkg, same), 1) << same;
    EXPECT_NE(PlaceFile("a.txt", same, pkg, "A.TXT"), 0) << same;
    EXPECT_EQ(ReadFile(pkg + "\\a.txt"), "package a") << same;
  }

  // Through drive Z:, which shows the whole file system again: the folder
  // strings differ after canonicalisation, the file is one. (Windows has its
  // own second spellings: short names, junctions, a share of a local folder.)
  const std::string z = ThroughDriveZ(pkg);
  if (z.empty()) GTEST_SKIP() << "no drive Z: spelling on this system";
  ASSERT_NE(fw::FullPathName(z), fw::FullPathName(pkg));
  EXPECT_NE(PlaceFile("a.txt", pkg, z, nullptr), 0);
  EXPECT_EQ(PlaceMatchingFiles("*.txt", z, pkg), 1);
  EXPECT_EQ(ReadFile(pkg + "\\a.txt"), "package a");
}
