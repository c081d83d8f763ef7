#include "framework/strings.h"

#include <climits>
#include <vector>

namespace fw {

std::string LoadResourceString(HINSTANCE module, UINT id) {
  // LoadStringA with a zero length gives a pointer to the entry; its length is
  // that of the wide entry, so load into a buffer large enough for any entry.
  if (!module) module = GetModuleHandleA(nullptr);
  std::vector<char> buffer(4096);
  int n = LoadStringA(module, id, buffer.data(), static_cast<int>(buffer.size()));
  if (n <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string LowerCaseAnsi(const std::string& s) {
  std::vector<char> copy(s.begin(), s.end());
  copy.push_back('\0');
  CharLowerA(copy.data());
  return std::string(copy.data(), s.size());
}

std::string FillStrings(const std::string& format, const std::vector<std::string>& values) {
  std::string text;
  size_t next = 0;
  for (size_t at = 0; at < format.size(); ++at) {
    if (format[at] == '%' && at + 1 < format.size() && format[at + 1] == 's') {
      if (next < values.size()) text += values[next++];
      ++at;
    } else {
      text += format[at];
    }
  }
  return text;
}

std::wstring DecodeText(const std::string& bytes, UINT codePage) {
  // The conversion counts in int.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::wstring();
  const int n = static_cast<int>(bytes.size());
  const int wide = MultiByteToWideChar(codePage, 0, bytes.data(), n, nullptr, 0);
  if (wide <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), n, &text[0], wide);
  return text;
}

}  // namespace fw
