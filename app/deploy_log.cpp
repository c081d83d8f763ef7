#include "app/deploy_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "app/ascii.h"
#include "framework/files.h"

namespace {

constexpr char kLogWord[] = "-log";

std::FILE* theLog = nullptr;
std::string theLogPath;

}  // namespace

void OpenDeployLogFrom(const std::vector<std::string>& args) {
  if (theLog != nullptr) return;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (!EqualsNoCase(args[i], kLogWord)) continue;
    const std::string path = fw::FullPathName(args[i + 1]);
    if (path.empty()) return;
    theLog = std::fopen(path.c_str(), "a");
    if (theLog != nullptr) theLogPath = path;
    return;
  }
}

void DeployLog(const char* format, ...) {
  if (theLog == nullptr) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(theLog, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(theLog, format, arguments);
  va_end(arguments);
  std::fputc('\n', theLog);
  // Each line on its way at once: a run may be killed at any moment, and
  // another process writes to the same file.
  std::fflush(theLog);
}

std::string DeployLogWords() {
  if (theLog == nullptr) return std::string();
  return std::string(kLogWord) + " \"" + theLogPath + "\"";
}
