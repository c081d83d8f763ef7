// A product version as the file version resource gives it, and its two forms
// of text. Portable: no Win32.
#pragma once
#include <cstdint>
#include <string>

struct VersionNumber {
  uint32_t Major = 0;
  uint32_t Minor = 0;
  uint32_t Release = 0;
  uint32_t Build = 0;
};

// Major * 1000000 + Minor * 10000 + Release * 100 + Build, in unsigned 32-bit arithmetic.
uint32_t PackVersion(const VersionNumber& v);

// `format` with its number conversions ("%d", "%02d") filled from the Major,
// Minor, Release and Build of `first`, then of `second` when given: the
// version questions name one or two versions. A format that converts fewer
// numbers takes the first ones.
std::string FormatVersions(const std::string& format, const VersionNumber& first,
                           const VersionNumber* second = nullptr);

// "%d.%02d.%02d", as the list of installed programs shows it.
std::string FormatVersionShort(const VersionNumber& v);
