// The command-line word scans (portable: no Win32). Arguments are as the C
// runtime splits the command line: position 0 is the program path.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

// Words compare as EqualsNoCase does.
#include "app/ascii.h"

// True when an argument at position `from` or later equals one of `words`
// (ASCII case-insensitive).
bool HasWordFrom(const std::vector<std::string>& args, size_t from,
                 std::initializer_list<const char*> words);
