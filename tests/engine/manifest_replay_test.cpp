// Replaying a package manifest: what lands in the install folder, and what the
// package folder looks like afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>

#include "app/setup_state.h"
#include "framework/handles.h"
#include "install/manifest_replay.h"
#include "install/wow64.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// A package folder and an install folder that does not exist yet.
class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = theSetupState;
    theSetupState.SourceDir = package.path();
    theSetupState.InstallDir = root / "Lumishot 6";
  }
  void TearDown() override { theSetupState = saved; }

  std::string Installed(const std::string& name) const { return theSetupState.InstallDir + "\\" + name; }
  // Names as the folder holds them: the system would find "a " under the name "a".
  std::set<std::string> InstalledNames(const std::string& folder = std::string()) const {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(((folder.empty() ? theSetupState.InstallDir : Installed(folder)) + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (data.cFileName[0] != '.') names.insert(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
  }
  void RunManifest(const std::string& manifestLines) {
    WriteFile(package / "LmUnInst.log", manifestLines);
    ReplayManifest(package / "LmUnInst.log");
  }

  TempFolder package{"lmreplay_pkg"};
  TempFolder root{"lmreplay_dest"};
  SetupState saved;
};

TEST_F(Replay, PatternsRenamingsAndFoldersInFileOrder) {
  for (const char* name : {"LmShot6.exe", "readme.txt", "notes.txt", "setup.exe"}) {
    WriteFile(package / name, std::string("package ") + name);
  }
  CreateDirectoryA((package / "Samples").c_str(), nullptr);
  CreateDirectoryA((package / "Late").c_str(), nullptr);
  WriteFile(package / "Samples\\a.ls6", "a");
  WriteFile(package / "Samples\\b.ls6", "b");
  WriteFile(package / "Late\\c.ls6", "c");
  // The install folder does not exist yet. A renaming and a folder line that
  // come first take effect all the same: the folder is made before the first line.
  RunManifest(
      "File Copy: setup.exe   >   LmUnInst.exe\t\r\n"
      "Make Dir: Early\r\n"
      "File Copy: LmShot6.exe\r\n"
      "File Copy: *.txt\r\n"
      "Make Dir: Samples\r\n"
      "Make Dir: Deep\\Er\r\n"
      "File Copy: Samples\\*.ls6\r\n"
      "File Copy: Late\\c.ls6\r\n"
      "Make Dir: Late\r\n");

  EXPECT_EQ(ReadFile(Installed("LmShot6.exe")), "package LmShot6.exe");
  for (const char* name : {"readme.txt", "notes.txt"}) {
    EXPECT_EQ(ReadFile(Installed(name)), std::string("package ") + name) << name;
  }
  // The renaming places one file under the destination name, without the blanks.
  EXPECT_EQ(ReadFile(Installed("LmUnInst.exe")), "package setup.exe");
  EXPECT_EQ(InstalledNames(), (std::set<std::string>{"LmShot6.exe", "readme.txt", "notes.txt", "LmUnInst.exe",
                                                     "Early", "Samples", "Late"}));
  EXPECT_EQ(InstalledNames("Samples"), (std::set<std::string>{"a.ls6", "b.ls6"}));
  EXPECT_EQ(ReadFile(Installed("Samples\\b.ls6")), "b");
  // A sub-folder still comes where its line is: one level at a time ("Deep"
  // is missing from the names above), and too late for a copy before it.
  EXPECT_TRUE(InstalledNames("Late").empty());
  // The package is left as it was, manifest included.
  EXPECT_EQ(ReadFile(package / "setup.exe"), "package setup.exe");
}

TEST_F(Replay, LinesForOtherReadersPlaceNothing) {
  for (const char* name : {"over.bin", "gone.bin", "made.bin", "link.bin", "lower.bin", "indented.bin"}) {
    WriteFile(package / name, "x");
  }
  RunManifest(
      "File Overwrite: over.bin\n"
      "File Del: gone.bin\n"
      "Made Dir: made.bin\n"
      "Shell Link: link.bin\n"
      "file copy: lower.bin\n"
      " File Copy: indented.bin\n"
      "File Copy: missing.bin\n"
      "File Copy: " + std::string(500, 'x') + "File Copy: over.bin\n");  // one line of 531 bytes
  EXPECT_TRUE(Exists(theSetupState.InstallDir));
  EXPECT_TRUE(InstalledNames().empty());
}

// An installation stopped half-way leaves partial copies in the install
// folder; the next one takes them away with their folder.
TEST_F(Replay, PartialCopiesOfAnInterruptedRunGo) {
  WriteFile(package / "LmShot6.exe", "LmShot6 6.10");
  CreateDirectoryA(theSetupState.InstallDir.c_str(), nullptr);
  CreateDirectoryA(Installed("LmSetup.lmtmp").c_str(), nullptr);
  WriteFile(Installed("LmSetup.lmtmp\\LmShot6.exe.lmtmp"), "LmSh");
  SetFileAttributesA(Installed("LmSetup.lmtmp\\LmShot6.exe.lmtmp").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteFile(Installed("LmSetup.lmtmp\\readme.txt.lmtmp"), "rea");
  RunManifest("File Copy: LmShot6.exe\r\n");
  EXPECT_EQ(InstalledNames(), std::set<std::string>{"LmShot6.exe"});
  EXPECT_EQ(ReadFile(Installed("LmShot6.exe")), "LmShot6 6.10");
}

// What the room check counts before anything is placed: each file the lines
// would place, with the size of the installed file it would replace.
TEST_F(Replay, PlanMeasuresWhatTheLinesWouldPlace) {
  WriteFile(package / "LmShot6.exe", std::string(1000, 'e'));
  WriteFile(package / "setup.exe", std::string(300, 's'));
  CreateDirectoryA((package / "Samples").c_str(), nullptr);
  WriteFile(package / "Samples\\a.ls6", std::string(20, 'a'));
  WriteFile(package / "Samples\\b.ls6", std::string(30, 'b'));
  CreateDirectoryA((package / "Samples\\Nested.ls6").c_str(), nullptr);
  // Beside the package, where a name with ".." would reach.
  const std::string outside = package / "..\\lmreplay_outside.ls6";
  WriteFile(outside, std::string(5000, 'o'));
  CreateDirectoryA(theSetupState.InstallDir.c_str(), nullptr);
  CreateDirectoryA(Installed("Samples").c_str(), nullptr);
  WriteFile(Installed("LmUnInst.exe"), std::string(70, 'u'));
  WriteFile(Installed("Samples\\B.LS6"), std::string(9, 'B'));
  WriteFile(package / "LmUnInst.log",
            "File Copy: LmShot6.exe\r\n"
            "File Copy: setup.exe > LmUnInst.exe\r\n"
            "Make Dir: Samples\r\n"
            "File Copy: Samples/*.ls6\r\n"
            "File Copy: ..\\lmreplay_outside.ls6\r\n"
            "File Copy: missing.bin\r\n");
  const std::vector<PlannedFile> planned = PlanManifest(package / "LmUnInst.log");
  DeleteFileA(outside.c_str());
  // Folders match no pattern, and a name that leaves the package counts
  // nothing, as it places nothing. The search's order is the file system's.
  std::multiset<std::tuple<std::uint64_t, std::uint64_t, bool>> measured;
  for (const PlannedFile& file : planned) measured.insert({file.NewBytes, file.OldBytes, file.Replaces});
  EXPECT_EQ(measured, (std::multiset<std::tuple<std::uint64_t, std::uint64_t, bool>>{
                          {1000, 0, false}, {300, 70, true}, {20, 0, false}, {30, 9, true}}));
}

TEST_F(Replay, AManifestThatCannotBeReadMakesNothing) {
  ReplayManifest(package / "no such manifest.log");
  EXPECT_FALSE(Exists(theSetupState.InstallDir));
}

// The system the test prefix stands for, as the test run states it: "wow64"
// (64-bit Windows) or "win32".
std::string TestSystem() {
  const char* system = std::getenv("LM_WINE_SYSTEM");
  return system ? system : "";
}

TEST_F(Replay, SixtyFourBitFilesOnlyUnderWow64) {
  const std::string system = TestSystem();
  ASSERT_FALSE(system.empty()) << "LM_WINE_SYSTEM not set: the test run says which system this is";
  WriteFile(package / "LmShot6.exe", "exe");
  WriteFile(package / "LmShotFx64.dll", "x64");
  const std::string manifest = "File Copy: LmShot6.exe\r\nFile Copy x64: LmShotFx64.dll\r\n";

  // This 32-bit program runs under WOW64 exactly on 64-bit Windows.
  const bool wow64 = system == "wow64";
  EXPECT_EQ(IsWow64() != FALSE, wow64);
  RunManifest(manifest);
  EXPECT_TRUE(Exists(Installed("LmShot6.exe")));
  if (wow64) {
    EXPECT_EQ(ReadFile(Installed("LmShotFx64.dll")), "x64");
  } else {
    EXPECT_FALSE(Exists(Installed("LmShotFx64.dll")));
  }

  // Where the system has no IsWow64Process at all, the answer is no.
  testing_support::RemoveTree(theSetupState.InstallDir);
  const IsWow64ProcessFn real = theIsWow64Process;
  theIsWow64Process = nullptr;
  EXPECT_FALSE(IsWow64());
  RunManifest(manifest);
  theIsWow64Process = real;
  EXPECT_TRUE(Exists(Installed("LmShot6.exe")));
  EXPECT_FALSE(Exists(Installed("LmShotFx64.dll")));
}

// A file of the build folder, as this program sees it.
std::string BuiltFile(const std::string& relative) {
  const char* build = std::getenv("LM_BUILD");
  if (!build) return std::string();
  std::string path = std::string("Z:") + build + "/" + relative;
  for (char& c : path) if (c == '/') c = '\\';
  return path;
}

// The sample library of the package builder: no system has one of its name.
std::string SampleLibrary() { return BuiltFile("tools/LmShotFx.dll"); }

// The library search looks in the current folder, as it does in setup's own
// folder: a probe that did not move the package's copy aside would find it.
class LibraryProbe : public Replay {
 protected:
  void SetUp() override {
    Replay::SetUp();
    GetCurrentDirectoryA(MAX_PATH, savedFolder);
    SetCurrentDirectoryA(package.path().c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedFolder);
    Replay::TearDown();
  }
  char savedFolder[MAX_PATH] = {};
};

TEST_F(LibraryProbe, LibraryTheSystemHasIsNotPlaced) {
  WriteFile(package / "version.dll", "the package's copy");
  WriteFile(package / "LmShot6.exe", "exe");
  RunManifest("File Copy: LmShot6.exe\r\nFile Copy ind: version.dll\r\n");
  EXPECT_TRUE(Exists(Installed("LmShot6.exe")));
  EXPECT_FALSE(Exists(Installed("version.dll")));
  EXPECT_EQ(ReadFile(package / "version.dll"), "the package's copy");
  EXPECT_FALSE(Exists(package / "version.dll.toinst"));
}

TEST_F(LibraryProbe, UnknownLibraryIsPlaced) {
  const std::string library = SampleLibrary();
  ASSERT_TRUE(CopyFileA(library.c_str(), (package / "LmShotFx.dll").c_str(), FALSE)) << library;
  {
    // Precondition of the test: left where it is, the package's copy would be found.
    HMODULE found = LoadLibraryA("LmShotFx.dll");
    ASSERT_NE(found, nullptr);
    FreeLibrary(found);
  }
  WriteFile(package / "LmFilter.dll", "a renamed library");
  RunManifest(
      "File Copy ind: LmShotFx.dll\r\n"
      "File Copy ind: LmFilter.dll  >  LmFilter2.dll\r\n");
  EXPECT_TRUE(Exists(Installed("LmShotFx.dll")));
  EXPECT_TRUE(ReadFile(Installed("LmShotFx.dll")) == ReadFile(package / "LmShotFx.dll"));
  EXPECT_EQ(ReadFile(Installed("LmFilter2.dll")), "a renamed library");
  EXPECT_TRUE(Exists(package / "LmShotFx.dll"));
  EXPECT_TRUE(Exists(package / "LmFilter.dll"));
  EXPECT_FALSE(Exists(package / "LmShotFx.dll.toinst"));
  // The probe leaves nothing loaded.
  EXPECT_EQ(GetModuleHandleA("LmShotFx.dll"), nullptr);
}

// The package's copy of a library that the system lacks cannot always be
// moved aside (read-only media; here another program holds it open for
// reading). The probe still finds nothing, so the file is placed, and the
// library's code never runs: it would run inside setup.
TEST_F(LibraryProbe, PackageCopyThatStaysInPlaceNeverRuns) {
  testing_support::TempFolder logs{"lmplanted_log"};
  const std::string log = logs / "ran.log";
  ASSERT_TRUE(SetEnvironmentVariableA("LM_PLANTED_LOG", log.c_str()));
  const std::string packaged = package / "LmPlanted.dll";
  ASSERT_TRUE(CopyFileA(BuiltFile("fixtures/planted/planted.dll").c_str(), packaged.c_str(), FALSE));
  fw::UniqueHandle held(CreateFileA(packaged.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  ASSERT_FALSE(MoveFileA(packaged.c_str(), (packaged + ".toinst").c_str())) << "the copy could be moved aside";

  RunManifest("File Copy ind: LmPlanted.dll\r\n");
  held.reset();
  SetEnvironmentVariableA("LM_PLANTED_LOG", nullptr);
  EXPECT_TRUE(ReadFile(Installed("LmPlanted.dll")) == ReadFile(packaged));
  EXPECT_FALSE(Exists(log)) << ReadFile(log);
  EXPECT_EQ(GetModuleHandleA("LmPlanted.dll"), nullptr);
}

}  // namespace
