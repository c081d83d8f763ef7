// The last part of a file name as the system's file search matches it against
// the names in a folder. Portable: no Win32.
#pragma once
#include <string>

// True when `name` matches `pattern` the way the file search of the system
// matches the last part of its search path: letter case does not matter
// (ASCII letters; other bytes match themselves); "*" stands for any number of
// characters, "*.*" for every name; "?" for one character, or for none at a
// "." or at the end of the name; a "." before a wildcard matches a "." or the
// end of the name (so "readme.*" matches "readme"); "*." at the end matches the
// names without a ".".
bool MatchesSearchPattern(const std::string& pattern, const std::string& name);

// True when `part` holds "*" or "?".
bool HasWildcard(const std::string& part);
