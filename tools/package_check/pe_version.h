// The file version of a Windows program, read from the bytes of its file: the
// PE headers, the section table, the resource directory, the version resource
// (type 16, name 1) and its fixed part. Every read is checked against the
// bytes at hand, so a truncated or hostile file gives a reason, never a read
// outside them. Portable: no Win32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/version_number.h"

struct PeVersion {
  bool Found = false;
  VersionNumber Version;  // the file version (not the product version); zero unless Found
  std::string Problem;    // why there is none, for a person to read; empty when Found
};

PeVersion ReadPeFileVersion(const uint8_t* data, std::size_t size);

// "6.10.3.1": the four numbers as they are.
std::string VersionText(const VersionNumber& v);
