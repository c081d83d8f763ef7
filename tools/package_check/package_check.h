// The package checker: what setup would make of a package folder, found
// before the package ships. The manifest is read with setup's own reader and
// reading rule and judged with setup's own prefixes, file names and
// path rules; the files setup needs beside it are looked at as setup looks at
// them. Portable: no Win32 (the package folder is read as it lies on disk,
// with names matched in any letter case, as the system matches them).
#pragma once
#include <string>
#include <vector>

#include "app/version_number.h"

enum class Severity { Warning, Error };

struct Finding {
  Severity Level = Severity::Error;
  std::string Kind;     // a short name of the fault, e.g. "missing-source", for --allow and for tests
  std::string File;     // the package file it is about, e.g. "LmUnInst.log"
  int Line = 0;         // the manifest line, from 1; 0 when it is about a whole file
  std::string Text;     // that line as setup reads it, bytes below 32 and above 126 escaped
  std::string Message;  // what setup does with it, for a person to act on
};

struct PackageReport {
  std::vector<Finding> Findings;
  bool HasProductVersion = false;
  VersionNumber ProductVersion;  // the file version of the package's LmShot6.exe, when it has one
  int ManifestLines = 0;         // lines of the manifest, long ones included
  int PlacedFiles = 0;           // files that the "File Copy: " lines place (on every system)

  int Count(Severity level) const;
};

// Checks the package in `folder`. Findings of a kind named in `allowed` are
// reported as warnings (a package made to be refused, for tests).
PackageReport CheckPackage(const std::string& folder, const std::vector<std::string>& allowed = {});

// The report as lines for a person: one "FILE:LINE: error: MESSAGE [KIND]"
// line per finding (FILE alone for a whole file), the manifest line's text
// below it, then the product's version and the counts.
std::string FormatReport(const std::string& folder, const PackageReport& report);
