/*
 * Keeps one optional log file open for the whole run in file-scope state: theLog holds the open
 * file and theLogPath its full path. OpenDeployLogFrom must run first; until it opens a file,
 * DeployLog writes nothing and DeployLogWords returns empty.
 */
#include "app/deploy_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "app/ascii.h"
#include "framework/files.h"

namespace {

constexpr char kLogWord[] = "-log";

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
std::unique_ptr<std::FILE, CloseFile> theLog;
std::string theLogPath;

}  // namespace

void OpenDeployLogFrom(const std::vector<std::string>& args) {
  // A second call keeps the log already open.
  if (theLog) return;
  // Starts at 1 to skip the program path; a "-log" in last place has no file after it and is
  // ignored.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (!EqualsNoCase(args[i], kLogWord)) continue;
    const std::string path = fw::FullPathName(args[i + 1]);
    if (path.empty()) return;
    theLog.reset(std::fopen(path.c_str(), "a"));
    // The path is kept only for a file that opened, so DeployLogWords never hands on a log that
    // failed.
    if (theLog) theLogPath = path;
    // Only the first "-log" counts, even when its file cannot be opened.
    return;
  }
}

void DeployLog(const char* format, ...) {
  if (!theLog) return;
  std::FILE* const log = theLog.get();
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::fprintf(log, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId());
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(log, format, arguments);
  va_end(arguments);
  std::fputc('\n', log);
  // Each line on its way at once: a run may be killed at any moment, and
  // another process writes to the same file.
  std::fflush(log);
}

std::string DeployLogWords() {
  if (!theLog) return std::string();
  // For example, -log "C:\Logs\deploy.txt".
  return std::string(kLogWord) + " \"" + theLogPath + "\"";
}
