// libFuzzer target of the package checker's readers of untrusted bytes: the
// version reader on any bytes as a program file, and the search-pattern match
// on the input split at its first zero into a pattern and a name. Besides the
// sanitizers' findings, a broken invariant aborts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/package_check/pe_version.h"
#include "tools/package_check/search_pattern.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const PeVersion version = ReadPeFileVersion(data, size);
  Require(version.Found == version.Problem.empty());
  if (!version.Found) Require(version.Version.Major == 0 && version.Version.Build == 0);

  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  if (zero == std::string::npos || input.size() - zero > 300 || zero > 300) return 0;
  const std::string pattern = input.substr(0, zero), name = input.substr(zero + 1);
  const bool matches = MatchesSearchPattern(pattern, name);
  Require(matches == MatchesSearchPattern(Upper(pattern), name));
  Require(MatchesSearchPattern("*", name));
  if (!HasWildcard(name)) Require(MatchesSearchPattern(name, name) && MatchesSearchPattern(Upper(name), name));
  return 0;
}
