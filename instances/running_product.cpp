#include "instances/running_product.h"

#include "app/ascii.h"
#include "app/setup_lock.h"
#include "app/setup_state.h"
#include "framework/system_library.h"
#include "instances/instance_manager.h"

namespace {

// The full path of the process's program file; empty where the system lacks
// QueryFullProcessImageNameA (looked up, so that older systems still start the
// program) or refuses it.
std::string ProgramPath(HANDLE process) {
  using QueryFn = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
  static const auto query =
      fw::ProcAddress<QueryFn>(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA");
  if (!query) return std::string();
  char path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!query(process, 0, path, &size) || size >= MAX_PATH) return std::string();
  return std::string(path, size);
}

}  // namespace

std::string ProgramFileName(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

bool IsRunningProduct(DWORD processId, fw::UniqueHandle& held) {
  // Another setup or uninstaller of the product is no product, whatever its
  // window is called ("Lumishot Setup").
  if (IsSetupProcess(processId)) return false;
  held.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!held)  // systems before the limited right
    held.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (held) {
    if (HasEnded(held.get())) return false;
  } else if (GetLastError() != ERROR_ACCESS_DENIED) {
    return false;  // no such process: its id is a stale entry
  }
  if (FindInstanceWindow(processId)) return true;
  return held && EqualsNoCase(ProgramFileName(ProgramPath(held.get())), product::kProductExeName);
}
