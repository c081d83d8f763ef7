// How a text file's bytes are to be read (portable: no Win32): UTF-8, with or
// without its byte-order mark, or the ANSI code page of the system.
#pragma once
#include <string>

// The byte-order mark a UTF-8 file may begin with.
inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

bool StartsWithUtf8Mark(const std::string& text);

// True when the bytes are well-formed UTF-8: every sequence complete, in its
// shortest form, no surrogate halves and nothing beyond U+10FFFF. Plain ASCII
// is UTF-8 too.
bool IsValidUtf8(const std::string& text);
