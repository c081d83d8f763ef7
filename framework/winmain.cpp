#include <windows.h>

#include <cstdlib>

#include "framework/app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return AfxWinMain(instance); }

// The C++ runtime's own handler for an uncaught exception prints the demangled
// type to the standard error, which a windowed program does not have; taking
// its place keeps the demangler (a sixth of the file) out of setup.exe.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
