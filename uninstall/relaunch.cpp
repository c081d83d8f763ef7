#include "uninstall/relaunch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/setup_state.h"
#include "framework/app.h"
#include "framework/handles.h"

namespace {

constexpr char kReportWord[] = "-report";
constexpr char kWaitForWord[] = "-waitfor";
constexpr size_t kChunkBytes = 64 * 1024;
// Far above the size of this program; a larger file is not read into memory.
constexpr LONGLONG kLargestProgram = 256LL * 1024 * 1024;

// A plain file that no other name shares: not a reparse point (a link to
// somewhere else) and not hard-linked to another file.
bool IsPlainFileOfItsOwn(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
         info.nNumberOfLinks == 1;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  fw::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kLargestProgram)
    return false;
  content.assign(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD read = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, kChunkBytes));
    if (!ReadFile(file.get(), &content[done], chunk, &read, nullptr) || read == 0) return false;
    done += read;
  }
  return true;
}

bool HoldsBlankOrTab(const std::string& s) { return s.find_first_of(" \t") != std::string::npos; }

std::string QuotedWhenNeeded(const std::string& s) {
  return HoldsBlankOrTab(s) ? "\"" + s + "\"" : s;
}

}  // namespace

std::string RelaunchCommandLine(const std::string& copyPath, const std::string& uninstallerPath, bool silent,
                                const std::string& extra) {
  std::string line = QuotedWhenNeeded(copyPath) + " -delself " + QuotedWhenNeeded(uninstallerPath);
  if (silent) line += " -s";
  if (!extra.empty()) line += " " + extra;
  return line;
}

HandOver HandOverFrom(const std::vector<std::string>& args) {
  HandOver handOver;
  for (size_t i = 3; i + 1 < args.size(); ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(args[i + 1].c_str(), &end, 10);
    if (end == args[i + 1].c_str() || *end != '\0' || value == 0) continue;
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    if (args[i] == kReportWord) handOver.Report.reset(handle);
    if (args[i] == kWaitForWord) handOver.Uninstaller.reset(handle);
  }
  return handOver;
}

void ReportResult(HandOver& handOver, int exitCode) {
  if (!handOver.Report) return;
  const DWORD code = static_cast<DWORD>(exitCode);
  DWORD written = 0;
  WriteFile(handOver.Report.get(), &code, sizeof code, &written, nullptr);
  handOver.Report.reset();
}

bool WriteTemporaryCopy(const std::string& path, const std::string& image) {
  // Opened alone, and as the name itself, not whatever a link there points at.
  fw::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || !IsPlainFileOfItsOwn(file.get())) return false;
  size_t done = 0;
  while (done < image.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(image.size() - done, kChunkBytes));
    DWORD written = 0;
    if (!::WriteFile(file.get(), image.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return SetEndOfFile(file.get()) != FALSE;
}

fw::UniqueHandle HoldExactCopy(const std::string& path, const std::string& image) {
  // Read access only, shared for reading only: the loader can still open the
  // file to start it (it refuses a file that anyone holds with write access),
  // and no one can write, delete or rename it while this handle lives.
  fw::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || !IsPlainFileOfItsOwn(file.get())) return fw::UniqueHandle();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || static_cast<unsigned long long>(size.QuadPart) != image.size())
    return fw::UniqueHandle();
  std::vector<char> buffer(kChunkBytes);
  size_t done = 0;
  while (done < image.size()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) || read == 0 ||
        read > image.size() - done || std::memcmp(buffer.data(), image.data() + done, read) != 0)
      return fw::UniqueHandle();
    done += read;
  }
  return file;
}

int RelaunchCopyOf(const std::string& self, bool silent, const std::string& extra) {
  char tempFolder[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, tempFolder);
  if (n == 0 || n >= MAX_PATH) return -1;

  // GetTempFileNameA writes at most MAX_PATH bytes; a folder that leaves no
  // room for "uniXXXX.tmp" makes it fail.
  char copyPath[MAX_PATH];
  if (GetTempFileNameA(tempFolder, product::kTempPrefix, 0, copyPath) == 0) return -1;

  // Any program of the user can write the Temp folder. The copy is written as
  // a file of its own, then held so that it cannot change, and started only
  // when it is byte for byte this program.
  std::string image;
  fw::UniqueHandle held;
  if (!self.empty() && ReadWholeFile(self, image) && WriteTemporaryCopy(copyPath, image))
    held = HoldExactCopy(copyPath, image);
  if (!held) {
    DeleteFileA(copyPath);
    return -1;
  }

  // The copy's ends: the pipe it writes its result to, and this process,
  // which it waits for before it deletes the uninstaller. Inherited by the
  // copy alone, and named by their values on its command line.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr, self_ = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
    held.reset();
    DeleteFileA(copyPath);
    return -1;
  }
  fw::UniqueHandle reportRead(readEnd), reportWrite(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self_, SYNCHRONIZE, TRUE, 0);
  fw::UniqueHandle waitFor(self_);
  std::string words = std::string(kReportWord) + " " +
                      std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(writeEnd)));
  if (waitFor)
    words += std::string(" ") + kWaitForWord + " " +
             std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(self_)));
  if (!extra.empty()) words += " " + extra;

  std::string commandLine = RelaunchCommandLine(copyPath, self, silent, words);
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(copyPath, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    held.reset();
    DeleteFileA(copyPath);
    return -1;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  held.reset();
  // Only the copy's end may stay open, so that a copy that ends without a
  // word ends the wait too.
  reportWrite.reset();
  waitFor.reset();
  // This process is not the current folder of anything the removal takes away.
  SetCurrentDirectoryA(tempFolder);
  DWORD code = 0, read = 0;
  if (!ReadFile(reportRead.get(), &code, sizeof code, &read, nullptr) || read != sizeof code)
    return product::kExitFailed;
  return static_cast<int>(code);
}

int RelaunchFromTempCopy(bool silent, const std::string& extra) {
  return RelaunchCopyOf(ModuleFileName(nullptr), silent, extra);
}
