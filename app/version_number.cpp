/*
 * Packs a version into one comparable number and fills printf-style formats with its parts;
 * FormatVersions measures the text with a first snprintf call, then prints into a string of that
 * size.
 */
#include "app/version_number.h"

#include <cstdio>

uint32_t PackVersion(const VersionNumber& v) {
  return v.Major * 1000000u + v.Minor * 10000u + v.Release * 100u + v.Build;
}

std::string FormatVersions(const std::string& format, const VersionNumber& first, const VersionNumber* second) {
  const VersionNumber none;
  const VersionNumber& b = second ? *second : none;
  const auto n = [](uint32_t part) { return static_cast<int>(part); };
  // Every call passes eight numbers; printf takes what the format converts.
  const auto print = [&](char* out, std::size_t size) {
    return std::snprintf(out, size, format.c_str(), n(first.Major), n(first.Minor), n(first.Release),
                         n(first.Build), n(b.Major), n(b.Minor), n(b.Release), n(b.Build));
  };
  const int length = print(nullptr, 0);
  // A format snprintf rejects comes back unchanged.
  if (length < 0) return format;
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  print(&text[0], text.size());
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string FormatVersionShort(const VersionNumber& v) { return FormatVersions("%d.%02d.%02d", v); }
