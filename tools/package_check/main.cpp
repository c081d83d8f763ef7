// package_check [--allow KIND]... PACKAGE_FOLDER
// Checks a package folder before it ships: prints what setup would do wrong
// with it, line by line, and exits with 1 when there is an error, 0 when
// there are warnings at most, 2 when it was called wrongly.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/package_check/package_check.h"

namespace {

constexpr char kUsage[] =
    "usage: package_check [--allow KIND]... PACKAGE_FOLDER\n"
    "Checks a package folder as setup would read it: the manifest LmUnInst.log line by line,\n"
    "setup.exe, agreement.txt and the version of LmShot6.exe. Prints one line per finding;\n"
    "exits with 1 on errors, 0 otherwise. --allow KIND reports findings of KIND (the name in\n"
    "brackets) as warnings.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> allowed;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--allow" && i + 1 < argc) {
      allowed.push_back(argv[++i]);
    } else if (arg.compare(0, 1, "-") == 0 || !folder.empty()) {
      std::fprintf(stderr, "package_check: unexpected argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const PackageReport report = CheckPackage(folder, allowed);
  std::fputs(FormatReport(folder, report).c_str(), stdout);
  return report.Count(Severity::Error) == 0 ? 0 : 1;
}
