// Runs a program and prints its whole exit code. A Windows exit code is 32
// bits; the Linux status of the process that ran it keeps only the low 8, so
// that 1603 would read as 67. Tests read the code that Windows callers see.
//   exitcode.exe PROGRAM [ARGUMENTS...]
// Prints the program's exit code as a decimal number and ends with 0; ends
// with 2 when the program cannot be started or waited for.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The command line after this program's own name, as it was given.
const char* Rest(const char* line) {
  bool quoted = false;
  for (; *line; ++line) {
    if (*line == '"') quoted = !quoted;
    else if (!quoted && (*line == ' ' || *line == '\t')) break;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

}  // namespace

int main() {
  const char* rest = Rest(GetCommandLineA());
  if (!*rest) {
    std::fprintf(stderr, "usage: exitcode.exe PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::vector<char> line(rest, rest + std::strlen(rest) + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "exitcode.exe: cannot start %s (error %lu)\n", rest, GetLastError());
    return 2;
  }
  CloseHandle(info.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(info.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code)) {
    CloseHandle(info.hProcess);
    return 2;
  }
  CloseHandle(info.hProcess);
  std::printf("%lu\n", code);
  return 0;
}
