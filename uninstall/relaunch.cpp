#include "uninstall/relaunch.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/setup_state.h"
#include "framework/app.h"
#include "framework/handles.h"

namespace {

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

std::string RelaunchCommandLine(const std::string& copyPath, const std::string& uninstallerPath,
                                bool silent) {
  std::string line = QuotedWhenNeeded(copyPath) + " -delself " + QuotedWhenNeeded(uninstallerPath);
  if (silent) line += " -s";
  return line;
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

void RelaunchCopyOf(const std::string& self, bool silent) {
  char tempFolder[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, tempFolder);
  if (n == 0 || n >= MAX_PATH) return;

  // GetTempFileNameA writes at most MAX_PATH bytes; a folder that leaves no
  // room for "uniXXXX.tmp" makes it fail.
  char copyPath[MAX_PATH];
  if (GetTempFileNameA(tempFolder, product::kTempPrefix, 0, copyPath) == 0) return;

  // Any program of the user can write the Temp folder. The copy is written as
  // a file of its own, then held so that it cannot change, and started only
  // when it is byte for byte this program.
  std::string image;
  fw::UniqueHandle held;
  if (!self.empty() && ReadWholeFile(self, image) && WriteTemporaryCopy(copyPath, image))
    held = HoldExactCopy(copyPath, image);
  if (!held) {
    DeleteFileA(copyPath);
    return;
  }

  std::string commandLine = RelaunchCommandLine(copyPath, self, silent);
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(copyPath, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    held.reset();
    DeleteFileA(copyPath);
    return;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  // The copy is held until this process has ended, which it does at once,
  // without the exit-time destruction of the program-wide objects.
  _exit(0);
}

void RelaunchFromTempCopy(bool silent) { RelaunchCopyOf(ModuleFileName(nullptr), silent); }
