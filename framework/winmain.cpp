#include <windows.h>

#include <cstdlib>

#include "framework/app.h"
#include "framework/system_library.h"

// The process's entry, named to the linker with --entry: it runs before the C
// runtime starts and before any program-wide object is built, so the library
// search is restricted before the program can load anything. What the loader
// brings in before it are the libraries that the executable imports, all of
// which the system takes from its own folder.
extern "C" int WinMainCRTStartup();
extern "C" int LmProcessStart() __asm__("LmProcessStart");

extern "C" __attribute__((force_align_arg_pointer)) int LmProcessStart() {
  fw::RestrictLibrarySearch();
  return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return AfxWinMain(instance); }

// The C++ runtime's own handler for an uncaught exception prints the demangled
// type to the standard error, which a windowed program does not have; taking
// its place keeps the demangler (a sixth of the file) out of setup.exe.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
