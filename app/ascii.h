// Letter case of the ASCII letters, the one case rule of names the program
// compares itself (file names, command-line words). Portable: no Win32. Bytes
// of 128 and above match only themselves.
#pragma once
#include <string>

// ASCII case-insensitive equality of two whole strings.
bool EqualsNoCase(const std::string& a, const std::string& b);
