// The whole removal of an installed copy: image types given back, the logged
// files, folders and shortcuts gone, the install folder removed when empty,
// the default-name shortcuts and group gone in every scope. Runs alone: it
// changes machine-wide keys and folders and puts them back.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/registry_access.h"
#include "app/restart_list.h"
#include "app/setup_state.h"
#include "tests/support/test_support.h"
#include "tests/uninstall/registry_test_keys.h"
#include "uninstall/uninstall_transaction.h"

namespace {

using testing_support::Exists;
using testing_support::TempFolder;
using testing_support::WriteFile;

void MakeFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// The process's current folder, put back at the end (the removal moves it).
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() { GetCurrentDirectoryA(MAX_PATH, saved_); }
  ~KeepCurrentFolder() { SetCurrentDirectoryA(saved_); }

 private:
  char saved_[MAX_PATH] = {};
};

// ---- image types ---------------------------------------------------------

constexpr UINT kAssocMessage = WM_APP + 17;
int theNotifications = 0;

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kAssocMessage) {
    ++theNotifications;
    return 0;
  }
  return DefWindowProcA(window, message, w, l);
}

// Counts the shell's association-change notifications sent by this process.
class AssocNotifications {
 public:
  AssocNotifications() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = NotifyWindowProc;
    wc.lpszClassName = "LmAssocNotifyTest";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop_);
    SHChangeNotifyEntry entry = {desktop_, TRUE};
    id_ = SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel, SHCNE_ASSOCCHANGED,
                                 kAssocMessage, 1, &entry);
    theNotifications = 0;
  }
  ~AssocNotifications() {
    if (id_) SHChangeNotifyDeregister(id_);
    if (window_) DestroyWindow(window_);
    if (desktop_) CoTaskMemFree(desktop_);
  }
  bool Registered() const { return id_ != 0; }
  int Count() {  // after letting posted notifications arrive
    for (DWORD end = GetTickCount() + 300; GetTickCount() < end; Sleep(10)) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return theNotifications;
  }

 private:
  HWND window_ = nullptr;
  LPITEMIDLIST desktop_ = nullptr;
  ULONG id_ = 0;
};

// How one image type stands before and after the removal. A null text is a missing value.
struct TypeCase {
  const char* ext;
  const char* handler;
  const char* old;
  const char* handlerAfter;
  const char* oldAfter;
};

const std::string kLongText(600, 'a');
const std::vector<TypeCase> kTypes = {
    // The product's handler gives way to the one it replaced.
    {".png", "C:\\Program Files\\Lumishot 6\\LmShot6.exe \"%1\"", "OtherViewer.png", "OtherViewer.png", nullptr},
    // Nothing kept: the product's handler goes.
    {".gif", "\"C:\\Lumishot\\LmShot6.exe\" /open", nullptr, nullptr, nullptr},
    // Another program's handler stays, with its "LmShotOld".
    {".jpg", "PaintApp.Picture", "Earlier.Picture", "PaintApp.Picture", "Earlier.Picture"},
    // The product's name is compared in its own letter case.
    {".tif", "C:\\Apps\\lmshot6.EXE", "Earlier.Tiff", "C:\\Apps\\lmshot6.EXE", "Earlier.Tiff"},
    // A kept handler that is the product itself, or one too long to read, is not put back.
    {".tga", "LmShot6.exe", "C:\\Old Copy\\LmShot6.exe", nullptr, nullptr},
    {".bmp", "LmShot6.exe", kLongText.c_str(), nullptr, nullptr},
};

// One value as it was, to be put back.
struct SavedValue {
  HKEY root;
  std::string path;
  const char* name;
  bool existed;
  std::string text;
  void Restore() const {
    if (existed) {
      regtest::SetText(root, path, name, text);
    } else {
      HKEY key;
      if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
      }
    }
  }
};

// The extension keys of the classes root as they were; keys made by the test go again.
class ClassesGuard {
 public:
  void Keep(const std::string& ext) {
    if (!regtest::KeyExists(HKEY_CLASSES_ROOT, ext)) {
      madeKeys_.push_back(ext);
      return;
    }
    for (const char* name : {static_cast<const char*>(nullptr), product::kOldHandlerValue}) {
      SavedValue v{HKEY_CLASSES_ROOT, ext, name, false, {}};
      v.existed = regtest::GetText(HKEY_CLASSES_ROOT, ext, name, &v.text);
      values_.push_back(v);
    }
  }
  ~ClassesGuard() {
    for (const auto& v : values_) v.Restore();
    for (const auto& ext : madeKeys_) regtest::RemoveTree(HKEY_CLASSES_ROOT, ext);
  }

 private:
  std::vector<SavedValue> values_;
  std::vector<std::string> madeKeys_;
};

enum class Choices { PerUser, Classes };

class ImageTypes : public ::testing::TestWithParam<Choices> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(regtest::KeyExists(HKEY_CURRENT_USER, product::kFileExtsKey))
        << "the per-user FileExts key exists already; this test would change it";
    for (const auto& t : kTypes) classes.Keep(t.ext);
    if (GetParam() == Choices::PerUser) {
      root = HKEY_CURRENT_USER;
      prefix = std::string(product::kFileExtsKey) + "\\";
      handlerName = product::kHandlerValue;
      regtest::MakeKey(HKEY_CURRENT_USER, product::kFileExtsKey);
    }
  }
  void TearDown() override {
    if (GetParam() == Choices::PerUser) regtest::RemoveTree(HKEY_CURRENT_USER, product::kFileExtsKey);
  }
  void Plant(const TypeCase& t) {
    if (t.handler) regtest::SetText(root, prefix + t.ext, handlerName, t.handler);
    if (t.old) regtest::SetText(root, prefix + t.ext, product::kOldHandlerValue, t.old);
  }
  void ExpectValue(const std::string& ext, const char* name, const char* expected) {
    std::string text;
    const bool present = regtest::GetText(root, prefix + ext, name, &text);
    if (expected) {
      EXPECT_TRUE(present && text == expected) << (name ? name : "(default)") << " is '" << text << "'";
    } else {
      EXPECT_FALSE(present) << (name ? name : "(default)") << " is still '" << text << "'";
    }
  }

  ClassesGuard classes;
  KeepCurrentFolder current;
  HKEY root = HKEY_CLASSES_ROOT;
  std::string prefix;
  const char* handlerName = nullptr;
};

TEST_P(ImageTypes, TheProductsTypesGoBackOthersStayOneNotification) {
  for (const auto& t : kTypes) Plant(t);
  // With the per-user choices in use, the classes root is not where the handlers live.
  std::string pngClass;
  regtest::GetText(HKEY_CLASSES_ROOT, ".png", nullptr, &pngClass);
  if (GetParam() == Choices::PerUser) regtest::SetText(HKEY_CLASSES_ROOT, ".gif", nullptr, "C:\\X\\LmShot6.exe");
  AssocNotifications notifications;
  ASSERT_TRUE(notifications.Registered());

  RunUninstallation("", "");

  for (const auto& t : kTypes) {
    SCOPED_TRACE(t.ext);
    ExpectValue(t.ext, handlerName, t.handlerAfter);
    ExpectValue(t.ext, product::kOldHandlerValue, t.oldAfter);
  }
  if (GetParam() == Choices::PerUser) {
    std::string text;
    EXPECT_TRUE(regtest::GetText(HKEY_CLASSES_ROOT, ".gif", nullptr, &text) && text == "C:\\X\\LmShot6.exe");
    EXPECT_TRUE(regtest::GetText(HKEY_CLASSES_ROOT, ".png", nullptr, &text) && text == pngClass);
  }
  EXPECT_EQ(notifications.Count(), 1) << "four types changed: one notification for all";
}

TEST_P(ImageTypes, NoTypeOfTheProductNoNotification) {
  Plant(kTypes[2]);
  Plant(kTypes[3]);
  AssocNotifications notifications;
  ASSERT_TRUE(notifications.Registered());
  RunUninstallation("", "");
  ExpectValue(kTypes[2].ext, handlerName, kTypes[2].handlerAfter);
  ExpectValue(kTypes[3].ext, product::kOldHandlerValue, kTypes[3].oldAfter);
  EXPECT_EQ(notifications.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Where, ImageTypes, ::testing::Values(Choices::PerUser, Choices::Classes),
                         [](const auto& info) { return info.param == Choices::PerUser ? "FileExts" : "ClassesRoot"; });

// ---- files, folders, shortcuts --------------------------------------------

class Files : public ::testing::Test {
 protected:
  std::string Inst(const std::string& name) const { return install / name; }
  void Put(const std::string& path) const { WriteFile(path, "x"); }

  TempFolder work{"lmuninst_work"};
  TempFolder install{"lmuninst_inst"};
  KeepCurrentFolder current;
};

class EmptiedFolder : public Files, public ::testing::WithParamInterface<const char*> {};

// Also after an image type was given back: the change notification that
// follows may start a program, which must not inherit the folder as its own.
TEST_P(EmptiedFolder, GoesAlsoWhenItIsTheCurrentFolder) {
  ClassesGuard classes;
  classes.Keep(".wpg");
  regtest::SetText(HKEY_CLASSES_ROOT, ".wpg", nullptr, "C:\\Lumishot 6\\LmShot6.exe");
  MakeFolder(Inst("Samples"));
  Put(Inst("LmShot6.exe"));
  Put(Inst("Samples\\Welcome.ls6"));
  WriteFile(Inst("LmUnInst.log"), "File Copy: LmShot6.exe\r\nMake Dir: Samples\r\nFile Copy: Samples\\*.ls6\r\n");
  SetCurrentDirectoryA(install.path().c_str());
  const UninstallOutcome outcome = RunUninstallation(install.path() + GetParam(), "");
  EXPECT_FALSE(Exists(install.path()));
  EXPECT_TRUE(outcome.Complete());
  EXPECT_TRUE(outcome.AtRestart.empty());
}

INSTANTIATE_TEST_SUITE_P(Ending, EmptiedFolder, ::testing::Values("\\", ""),
                         [](const auto& info) { return std::string(info.param).empty() ? "Bare" : "Backslash"; });

// An empty or relative folder must not make the logs' names relative to the
// current folder.
TEST_F(Files, AFolderThatIsNotAFullPathTouchesNoFile) {
  MakeFolder(work / "relative");
  for (const std::string& f : {work / "victim.txt", work / "relative\\victim.txt"}) Put(f);
  for (const std::string& log : {work / "LmUnInst.log", work / "relative\\LmUnInst.log"})
    WriteFile(log, "File Copy: victim.txt\r\nFile Del: *.txt\r\n");
  for (const char* folder : {"", "relative\\", "relative"}) {
    SCOPED_TRACE(folder);
    SetCurrentDirectoryA(work.path().c_str());
    RunUninstallation(folder, "");
    for (const std::string& kept : {work / "victim.txt", work / "relative\\victim.txt", work / "LmUnInst.log",
                                    work / "relative\\LmUnInst.log"})
      EXPECT_TRUE(Exists(kept)) << kept;
  }
}

// A loaded profile of the test's own (the system lets a subkey of HKEY_USERS
// stand in for one) whose shell folders point into the test's folder.
class DefaultNames : public Files {
 protected:
  void TearDown() override {
    for (const auto& p : profiles) regtest::RemoveTree(HKEY_USERS, p);
    testing_support::RemoveTree("C:\\Lumishot 6");
  }
  void Profile(const std::string& name, const std::string& startup, const std::string& desktop,
               const std::string& programs) {
    const std::string profile = name + std::to_string(GetCurrentProcessId());
    profiles.push_back(profile);
    const std::string key = profile + "\\" + product::kShellFoldersKey;
    regtest::SetText(HKEY_USERS, key, "Startup", startup);
    regtest::SetText(HKEY_USERS, key, "Desktop", desktop);
    regtest::SetText(HKEY_USERS, key, "Programs", programs);
  }
  std::vector<std::string> profiles;
};

TEST_F(DefaultNames, ShortcutsAndGroupGoInEveryScope) {
  std::vector<std::string> gone, kept;
  const std::string link = "\\Lumishot 6.lnk";
  // All users: the machine's own folders.
  const std::string commonDesktop = GetRegString(HKEY_LOCAL_MACHINE, product::kShellFoldersKey, "Common Desktop");
  const std::string commonStartup = GetRegString(HKEY_LOCAL_MACHINE, product::kShellFoldersKey, "Common Startup");
  const std::string commonGroup =
      GetRegString(HKEY_LOCAL_MACHINE, product::kShellFoldersKey, "Common Programs") + "\\Lumishot 6";
  ASSERT_FALSE(commonDesktop.empty() || commonStartup.empty() || commonGroup == "\\Lumishot 6");
  ASSERT_FALSE(Exists(commonGroup)) << "the machine already has the group";
  MakeFolder(commonGroup);
  gone = {commonDesktop + link, commonStartup + link, commonGroup + link, commonGroup + "\\Lumishot 6 Help.lnk"};
  // A group under the product's name loses the product's shortcuts, not what
  // the user put there, and stays with it.
  kept = {commonDesktop + "\\Lumishot 6 Tools.lnk", commonGroup + "\\notes of mine.txt"};
  // A profile with its folders in the test's folder.
  for (const char* f : {"Startup", "Desktop", "Programs", "Programs\\Lumishot 6"}) MakeFolder(work / f);
  Profile("LmTestProfile", work / "Startup", work / "Desktop", work / "Programs");
  gone.insert(gone.end(), {work / "Startup" + link, work / "Desktop" + link,
                           work / "Programs\\Lumishot 6\\Uninstall Lumishot 6.lnk"});
  // A profile with an empty Programs folder and relative others: nothing at
  // the root of the drive goes.
  Profile("LmTestBlank", "Startup", "", "");
  MakeFolder("C:\\Lumishot 6");
  kept.push_back("C:\\Lumishot 6\\keep.txt");
  for (const auto& f : gone) Put(f);
  for (const auto& f : kept) Put(f);
  gone.push_back(work / "Programs\\Lumishot 6");
  // The removal makes the root of the current drive its current folder: C:.
  SetCurrentDirectoryA(work.path().c_str());

  RunUninstallation(install.path() + "\\", "");

  for (const auto& f : gone) EXPECT_FALSE(Exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(Exists(f)) << f;
  DeleteFileA(kept[0].c_str());
  testing_support::RemoveTree(commonGroup);
}

// The group lies in a loaded profile's programs folder, where a "Made Dir: "
// line may remove it.
TEST_F(DefaultNames, LoggedItemsGoAndAUsersFileKeepsTheFolder) {
  const std::string start = work / "Start", group = start + "\\My Tools", desk = work / "Desk";
  Profile("LmTestLogged", work / "NoStartup", work / "NoDesktop", start);
  MakeFolder(start);
  MakeFolder(group);
  MakeFolder(desk);
  MakeFolder(Inst("Samples"));
  for (const std::string& f : {Inst("LmShot6.exe"), Inst("readme.txt"), Inst("Samples\\Welcome.ls6"),
                               Inst("Samples\\Shapes.ls6"), Inst("LmShot6.exe.old"), Inst("old.dll"),
                               Inst("mine.txt"), start + "\\keep.txt", group + "\\Lumishot 6.lnk",
                               group + "\\Uninstall Lumishot 6.lnk", desk + "\\Lumishot 6.lnk",
                               desk + "\\Old Lumishot.lnk"})
    Put(f);
  SetFileAttributesA(Inst("readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(Inst("LmUnInst.log"),
            "File Copy: LmShot6.exe\r\nFile Copy: setup.exe > LmUnInst.exe\r\nFile Copy: readme.txt\r\n"
            "Make Dir: Samples\r\nFile Copy: Samples\\*.ls6\r\nFile Del: LmShot6.exe.old\r\n\r\n"
            "Made Dir: " + group + "\r\nShell Link: " + group + "\\Lumishot 6.lnk\r\n"
            "Shell Link: " + group + "\\Uninstall Lumishot 6.lnk\r\nShell Link: " + desk + "\\Lumishot 6.lnk\r\n");
  WriteFile(Inst("install.log"), "File Copy: old.dll\r\nShell Link: " + desk + "\\Old Lumishot.lnk\r\n");
  SetCurrentDirectoryA(install.path().c_str());

  RunUninstallation(install.path() + "\\", "");

  for (const std::string& gone : {Inst("LmShot6.exe"), Inst("readme.txt"), Inst("Samples"), Inst("LmShot6.exe.old"),
                                  Inst("old.dll"), Inst("LmUnInst.log"), group, desk + "\\Lumishot 6.lnk",
                                  desk + "\\Old Lumishot.lnk"})
    EXPECT_FALSE(Exists(gone)) << gone;
  // The group's parent still holds a file; the older log is read, not deleted.
  for (const std::string& kept : {start + "\\keep.txt", Inst("install.log"), Inst("mine.txt")})
    EXPECT_TRUE(Exists(kept)) << kept;
}

// ---- what the install log records, and the order of the removal ----------

// The product's keys as an installation writes them, taken away at the end.
class ProductKeys {
 public:
  ProductKeys() {
    regtest::SetText(HKEY_LOCAL_MACHINE, product::kProductKey, "Path", "C:\\x");
    regtest::SetText(HKEY_LOCAL_MACHINE, product::kUninstallKey, "DisplayName", "Lumishot 6");
  }
  ~ProductKeys() {
    regtest::RemoveTree(HKEY_LOCAL_MACHINE, product::kProductKey);
    regtest::RemoveTree(HKEY_LOCAL_MACHINE, product::kUninstallKey);
  }
  static bool Present() {
    return regtest::KeyExists(HKEY_LOCAL_MACHINE, product::kProductKey) &&
           regtest::KeyExists(HKEY_LOCAL_MACHINE, product::kUninstallKey);
  }
};

// The restart list's pairs that name a path below `folder` (as stored: "\??\..."). 
std::vector<std::wstring> PendingBelow(const std::string& folder) {
  std::vector<std::wstring> found;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return found;
  DWORD size = 0;
  std::vector<wchar_t> data;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    data.resize(size / sizeof(wchar_t) + 2, L'\0');
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  RegCloseKey(key);
  const std::wstring wide(folder.begin(), folder.end());
  for (size_t at = 0; at < size / sizeof(wchar_t) && data[at];) {
    const std::wstring one(data.data() + at);
    if (one.find(wide) != std::wstring::npos) found.push_back(one);
    at += one.size() + 1;
  }
  return found;
}

class Record : public Files {
 protected:
  ProductKeys keys;
};

// Only what an installation placed goes, however the manifest's patterns
// read: the user's files beside the product's, read-only or not, stay, and
// so do their folders. The uninstaller and its log go last, with the keys.
TEST_F(Record, ExactlyThePlacedFilesGo) {
  for (const char* f : {"Samples", "d05"}) MakeFolder(Inst(f));
  const std::vector<std::string> placed = {Inst("LmShot6.exe"), Inst("LmUnInst.exe"), Inst("Samples\\Welcome.ls6"),
                                           Inst("d05\\a.txt"), Inst("settings.ini")};
  const std::vector<std::string> users = {Inst("Samples\\My capture.ls6"), Inst("Samples\\Mine.ls6"),
                                          Inst("d05\\mine.txt"), Inst("notes.txt")};
  for (const auto& f : placed) Put(f);
  for (const auto& f : users) Put(f);
  SetFileAttributesA(Inst("LmShot6.exe").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(Inst("Samples\\Mine.ls6").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(Inst("LmUnInst.log"),
            "File Copy: LmShot6.exe\r\nFile Copy: setup.exe > LmUnInst.exe\r\nMake Dir: Samples\r\n"
            "File Copy: Samples\\*.ls6\r\nMake Dir: d05\r\nFile Copy: d05\\*\r\nFile Copy: *.txt\r\n"
            "File Overwrite: settings.ini\r\n\r\n"
            "Installed File: LmShot6.exe\r\nInstalled File: LmUnInst.exe\r\nInstalled File: Samples\\Welcome.ls6\r\n"
            "Installed File: d05\\a.txt\r\nInstalled File: Gone.dll\r\n");

  const UninstallOutcome outcome = RunUninstallation(install.path() + "\\", Inst("LmUnInst.exe"));

  EXPECT_TRUE(outcome.Complete());
  EXPECT_TRUE(outcome.AtRestart.empty());
  for (const auto& f : placed) EXPECT_FALSE(Exists(f)) << f;
  EXPECT_FALSE(Exists(Inst("LmUnInst.log")));
  for (const auto& f : users) EXPECT_TRUE(Exists(f)) << f;
  EXPECT_FALSE(ProductKeys::Present());
}

// A file of the product that a program holds open goes at the restart: the
// removal says so, and the rest goes now. A restart-time operation that an
// upgrade left in the folder (a staged copy to rename into place) is taken
// back, and its staged copy deleted; one elsewhere stays.
TEST_F(Record, InUseAtTheRestartAndNothingComesBack) {
  Put(Inst("LmShot6.exe"));
  Put(Inst("LmShot6.exe.new"));
  Put(Inst("readme.txt"));
  Put(work / "elsewhere.new");
  WriteFile(Inst("LmUnInst.log"), "Installed File: LmShot6.exe\r\nInstalled File: readme.txt\r\n");
  ASSERT_TRUE(MoveFileExA(Inst("LmShot6.exe").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA(Inst("LmShot6.exe.new").c_str(), Inst("LmShot6.exe").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExA((work / "elsewhere.new").c_str(), (work / "elsewhere").c_str(), MOVEFILE_DELAY_UNTIL_REBOOT));
  HANDLE held = CreateFileA(Inst("readme.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  const UninstallOutcome outcome = RunUninstallation(install.path(), Inst("LmUnInst.exe"));
  CloseHandle(held);

  EXPECT_TRUE(outcome.Complete());
  EXPECT_EQ(outcome.AtRestart, std::vector<std::string>{Inst("readme.txt")});
  EXPECT_FALSE(Exists(Inst("LmShot6.exe")));
  EXPECT_FALSE(Exists(Inst("LmShot6.exe.new")));
  EXPECT_FALSE(ProductKeys::Present());
  // Nothing is renamed into the folder at the restart. (What else the list
  // holds is not looked at here: programs that run beside this test write
  // the same list, and the system's own updates of it can lose an entry
  // written at the same moment; the native test and the end-to-end restart
  // show that operations elsewhere stay.)
  for (const std::wstring& one : PendingBelow(install.path())) EXPECT_EQ(one.find(L".new"), std::wstring::npos);
  // The test's own entries go.
  WithdrawRestartOperations(install.path());
  WithdrawRestartOperations(work.path());
}

}  // namespace
