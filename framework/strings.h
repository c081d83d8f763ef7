// String helpers of the framework layer.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace fw {

// A string-table entry; empty when the id has none.
std::string LoadResourceString(HINSTANCE module, UINT id);

// A text of the string table with each "%s" replaced by the next of `values`
// (by nothing once they run out); no other "%" sequence is read.
std::string FillStrings(const std::string& format, const std::vector<std::string>& values);

// Lower case as the ANSI code page defines it (multibyte-aware).
std::string LowerCaseAnsi(const std::string& s);

// The text that `bytes` stand for in the code page (CP_UTF8, CP_ACP, ...);
// bytes that are no character there become replacement characters. Empty
// for more bytes than the system's conversion counts.
std::wstring DecodeText(const std::string& bytes, UINT codePage);

}  // namespace fw
