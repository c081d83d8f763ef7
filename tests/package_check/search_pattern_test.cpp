// The last part of a manifest's pattern against the names in a folder, as the
// system's file search matches them.
#include <gtest/gtest.h>

#include <string>

#include "tools/package_check/search_pattern.h"

TEST(SearchPattern, Cases) {
  struct Case { const char* pattern; const char* name; bool matches; } cases[] = {
      {"LmShot6.exe", "LmShot6.exe", true},
      {"lmshot6.EXE", "LmShot6.exe", true},       // any letter case
      {"LmShot6.exe", "LmShot6.exe.old", false},
      {"LmShot6.ex", "LmShot6.exe", false},
      {"*", "readme.txt", true},
      {"*", "README", true},
      {"*.*", "README", true},                   // every name, with or without a dot
      {"*.*", "a.b.c", true},
      {"*.ls6", "Welcome.ls6", true},
      {"*.ls6", "Welcome.LS6", true},
      {"*.ls6", "Welcome.ls6.bak", false},
      {"*.ls6", "ls6", false},
      {"*.ls6", "a.b.ls6", true},
      {"*.", "README", true},                    // names without a dot
      {"*.", "readme.txt", false},
      {"readme.*", "readme.txt", true},
      {"readme.*", "readme", true},              // the dot may meet the end of the name
      {"readme.*", "readmes", false},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"a?", "ab", true},
      {"a?", "a", true},                         // "?" may meet the end of the name
      {"a?", "abc", false},
      {"a??.txt", "ab.txt", true},               // ... or a dot
      {"a?b", "a.b", false},                     // but takes no dot
      {"Shot?.dll", "Shot6.dll", true},
      {"*Fx*.dll", "LmShotFx64.dll", true},
      {"*Fx*.dll", "LmShotGx64.dll", false},
      {"\xE9t\xE9.txt", "\xE9t\xE9.txt", true},  // other bytes match themselves
      {"\xC9T\xC9.TXT", "\xE9t\xE9.txt", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesSearchPattern(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

TEST(SearchPattern, ManyStarsTakeLittleTime) {
  // Each pair of positions is worked out once: without that, this takes years.
  const std::string pattern = std::string(200, '*') + "x";
  EXPECT_FALSE(MatchesSearchPattern(pattern, std::string(255, 'a')));
  EXPECT_TRUE(MatchesSearchPattern(pattern, std::string(254, 'a') + "X"));
}
