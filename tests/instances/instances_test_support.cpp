#include "tests/instances/instances_test_support.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "instances/instance_manager.h"
#include "tests/support/test_support.h"

namespace instances_testing {

// When LM_BUILD is set, its value is prefixed with "Z:" and its slashes are turned into
// backslashes, so LM_BUILD=/b/out gives Z:\b\out\fixtures\none\LmShot6.exe; without it the path is
// relative to the current folder.
std::string StandInPath() {
  const char* build = std::getenv("LM_BUILD");
  std::string path = build ? std::string("Z:") + build : std::string(".");
  for (char& c : path)
    if (c == '/') c = '\\';
  return path + "\\fixtures\\none\\LmShot6.exe";
}

namespace {

// The process id and a per-process counter keep log names apart between test processes and between
// fixtures of one process.
std::string TempFile(const std::string& stem) {
  static int counter = 0;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + stem + "_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter) +
         ".log";
}

// The condition is checked before the first sleep, so one that is already true costs no wait. The
// unsigned subtraction of tick counts stays correct when GetTickCount wraps, and the wait can
// overshoot the timeout by one 20 ms sleep.
bool Poll(DWORD timeoutMs, const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

}  // namespace

std::string OwnListName() { return TestProgramListName(); }

// The counter is per process, so the second call with tag "a" gives OwnListName() + ".a.2".
std::string FreshListName(const std::string& tag) {
  static int counter = 0;
  return OwnListName() + "." + tag + "." + std::to_string(++counter);
}

RunningFixture::RunningFixture(const std::string& list, const std::string& windows, const std::string& flags,
                               const std::string& program)
    : log_(TempFile("lmfixture")) {
  // Removes any leftover log, so lines from an earlier file of the same name are not read as this
  // child's.
  DeleteFileA(log_.c_str());
  std::string command = "\"" + (program.empty() ? StandInPath() : program) + "\" -list \"" + list +
                        "\" -windows " + windows + " -log \"" + log_ + "\" " + flags;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // On failure process_ stays empty and started_ stays false: Running then reports false and
  // WaitForExit true, so the destructor only deletes the log.
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return;
  CloseHandle(info.hThread);
  process_.reset(info.hProcess);
  pid_ = info.dwProcessId;
  // A child that exits before logging "ready" makes this false at once instead of waiting out the
  // 30 seconds.
  started_ = WaitForRecord("ready", 30000);
}

RunningFixture::~RunningFixture() {
  // The wParam 1001 is what the closing tests recognise through the "close 1001" record. The child
  // is terminated only when no window is found or it has not exited within 10 seconds.
  if (process_ && Running()) {
    // The product's own way out withdraws it from the list.
    HWND window = FindInstanceWindow(pid_);
    if (window) PostMessageA(window, WM_CLOSE, 1001, 0);
    if (!window || !WaitForExit(10000)) {
      TerminateProcess(process_.get(), 1);
      WaitForExit(10000);
    }
  }
  DeleteFileA(log_.c_str());
}

std::vector<std::string> RunningFixture::Records() const {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::ReadFile(log_));
  std::string line;
  while (std::getline(in, line)) {
    // Drops a CR so CRLF logs compare equal to plain lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool RunningFixture::HasRecord(const std::string& line) const {
  for (const std::string& l : Records())
    if (l == line) return true;
  return false;
}

bool RunningFixture::WaitForRecord(const std::string& line, DWORD timeoutMs) const {
  // The second HasRecord is needed because Poll also ends when the process exits; an exit without
  // the line gives false.
  return Poll(timeoutMs, [&] { return HasRecord(line) || !Running(); }) && HasRecord(line);
}

// False both when no process was started and when it has ended.
bool RunningFixture::Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool RunningFixture::WaitForExit(DWORD timeoutMs) const {
  return !process_ || WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

RawSection::RawSection(const std::string& listName, bool create, DWORD size) {
  // Opening comes before creating, so an existing list is viewed as it stands.
  const std::string name = "COXInstanceManager_FileMap_" + listName;
  section_.reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
  if (!section_ && create)
    section_.reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0, size, name.c_str()));
  // A length of 0 maps the whole section.
  if (section_) view_.reset(MapViewOfFile(section_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
}

// memcpy reads at any offset regardless of alignment; offset + 4 must lie within the mapped size.
DWORD RawSection::Word(size_t offset) const {
  DWORD value;
  std::memcpy(&value, Bytes() + offset, sizeof value);
  return value;
}

void RawSection::SetWord(size_t offset, DWORD value) { std::memcpy(Bytes() + offset, &value, sizeof value); }

// Gives the region size that VirtualQuery reports for the view, a whole number of pages, or 0 when
// the query fails.
size_t RawSection::MappedSize() const {
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(view_.get(), &info, sizeof info)) return 0;
  return info.RegionSize;
}

}  // namespace instances_testing
