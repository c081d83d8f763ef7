// One setup or uninstaller of the product at a time, on the whole machine, and
// the mark by which its processes are told from the product's.
#pragma once
#include <windows.h>

#include <string>

#include "framework/handles.h"

// The machine-wide lock, a named mutex in the global namespace. A run that
// ended while holding it (killed) leaves it to the next one.
class SetupLock {
 public:
  // Waits at most `timeoutMs` for the lock. True when this process holds it,
  // or when the system gives no lock at all: nothing to wait for then, and
  // the process goes on as if it held one.
  bool Acquire(DWORD timeoutMs);
  void Release();
  bool Held() const { return held_ || unavailable_; }
  ~SetupLock() { Release(); }

 private:
  fw::UniqueHandle mutex_;
  bool held_ = false;
  bool unavailable_ = false;
};

// This process's lock.
SetupLock& TheSetupLock();

// For tests: a lock of another name, so that a test program that runs the
// start-up in its own process neither waits for the setups that run beside it
// nor keeps them waiting. Before the first Acquire.
void SetSetupLockNameForTests(const std::string& name);

// Marks this process, for as long as it runs, as a setup or uninstaller of
// the product: such a process is never taken for a running product.
void MarkSetupProcess();

// True when process `processId` carries that mark.
bool IsSetupProcess(DWORD processId);
