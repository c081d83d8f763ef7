#include "framework/system_library.h"

namespace fw {

void RestrictLibrarySearch() {
  // Looked up, not imported: systems without the update that brought
  // SetDefaultDllDirectories must still start the program.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
  auto setDefault = ProcAddress<SetDefaultDllDirectoriesFn>(kernel, "SetDefaultDllDirectories");
  if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  if (auto setDirectory = ProcAddress<SetDllDirectoryFn>(kernel, "SetDllDirectoryA")) setDirectory("");
}

std::string SystemFolderPath(const std::string& name) {
  char folder[MAX_PATH];
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string path(folder, n);
  if (path.back() != '\\') path += '\\';
  path += name;
  if (path.size() >= MAX_PATH) return std::string();
  return path;
}

UniqueModule LoadSystemLibrary(const std::string& name) {
  const std::string path = SystemFolderPath(name);
  if (path.empty()) return UniqueModule();
  // A full path is never searched for; the library's own imports follow the
  // process's restricted search.
  return UniqueModule(LoadLibraryA(path.c_str()));
}

bool SystemHasLibrary(const std::string& name) {
  if (name.empty() || name.find_first_of("\\/:*?") != std::string::npos) return false;
  const std::string path = SystemFolderPath(name);
  if (path.empty()) return false;
  // A full path, not the bare name: a data-file load of a bare name searches
  // the program's and the current folder on some systems (Wine does, whatever
  // the search flags say).
  UniqueModule data(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  return static_cast<bool>(data);
}

}  // namespace fw
