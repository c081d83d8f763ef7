// Placement into names that are free at the destination, as on a new
// install: the file is copied at once, and a source that cannot be copied
// (missing, a folder, held open without sharing) leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "framework/handles.h"
#include "install/file_placement.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Every entry below `folder`, with its kind, size and attributes, one a line.
std::string Listing(const std::string& folder) {
  std::string lines;
  WIN32_FIND_DATAA entry;
  fw::UniqueFind find(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!find) return lines;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    lines += path + " " + std::to_string(entry.nFileSizeLow) + " " + std::to_string(entry.dwFileAttributes) + "\n";
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) lines += Listing(path);
  } while (FindNextFileA(find.get(), &entry));
  return lines;
}

class NewDestination : public testing::Test {
 protected:
  TempFolder root{"lmnewdest"};
  std::string pkg = root / "Pkg";
  std::string dst = root / "Lumishot 6";
  void SetUp() override {
    CreateDirectoryA(pkg.c_str(), nullptr);
    CreateDirectoryA(dst.c_str(), nullptr);
  }
};

}  // namespace

TEST_F(NewDestination, CopiedWithTheSourcesContentAndAttributes) {
  WriteFile(pkg + "\\LmShot6.ini", "settings");
  SetFileAttributesA((pkg + "\\LmShot6.ini").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  CreateDirectoryA((dst + "\\Docs").c_str(), nullptr);

  EXPECT_EQ(PlaceOneFile("LmShot6.ini", pkg, dst, nullptr), PlaceResult::Placed);
  EXPECT_EQ(PlaceOneFile("LmShot6.ini", pkg, dst, "Docs\\Settings.ini"), PlaceResult::Placed);
  EXPECT_EQ(PlaceOneFile("LmShot6.ini", pkg, pkg, "LmShot6 copy.ini"), PlaceResult::Placed);
  for (const std::string& copy : {dst + "\\LmShot6.ini", dst + "\\Docs\\Settings.ini", pkg + "\\LmShot6 copy.ini"}) {
    EXPECT_EQ(ReadFile(copy), "settings") << copy;
    EXPECT_EQ(GetFileAttributesA(copy.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << copy;
  }
}

// Nothing is made, in another folder or beside the source, for a source that
// is missing, is a folder, or cannot be read; and a pattern copy ends there.
TEST_F(NewDestination, UncopyableSourceLeavesNothingBehind) {
  CreateDirectoryA((pkg + "\\Samples").c_str(), nullptr);
  WriteFile(pkg + "\\Samples\\a.ls6", "sample");
  WriteFile(pkg + "\\held.txt", "held");
  WriteFile(dst + "\\kept.txt", "kept");
  fw::UniqueHandle held(
      CreateFileA((pkg + "\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);

  struct Case {
    const char* name;
    const char* newName;
  } cases[] = {
      {"missing.txt", nullptr}, {"missing.txt", "renamed.txt"}, {"Samples", nullptr},
      {"Samples", "renamed.txt"}, {"held.txt", nullptr},          {"held.txt", "renamed.txt"},
  };
  const std::string before = Listing(root.path());
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + " > " + (c.newName ? c.newName : "(own name)");
    EXPECT_EQ(PlaceOneFile(c.name, pkg, dst, c.newName), PlaceResult::Failed) << what;
    if (c.newName) {
      EXPECT_EQ(PlaceOneFile(c.name, pkg, pkg, c.newName), PlaceResult::Failed) << what;
    }
    EXPECT_EQ(Listing(root.path()), before) << what;
  }
  EXPECT_EQ(PlaceMatchingFiles("held.*", pkg, dst), 0);
  EXPECT_EQ(PlaceMatchingFiles("held.*", pkg, root / "new"), 0);
  held.reset();
  EXPECT_EQ(ReadFile(dst + "\\kept.txt"), "kept");
  EXPECT_FALSE(Exists(dst + "\\held.txt"));
  // The pattern's destination folder is made before the first copy, as for
  // any pattern that matches; the file that failed is not in it.
  EXPECT_TRUE(Exists(root / "new"));
  EXPECT_FALSE(Exists(root / "new\\held.txt"));
}
