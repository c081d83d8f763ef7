// Path helpers of the portable core (no Win32). The rules for names from
// manifests and logs, joining and lengths are in app/path_rules.h.
#pragma once
#include <string>

// The folder part of a path: one trailing backslash removed, then the part before
// the last backslash; empty when there is no path, no backslash, or only one at
// the first position.
std::string ParentFolder(const std::string& path);
