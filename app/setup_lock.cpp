/*
 * Keeps one machine-wide named mutex, reached through a single function-local SetupLock, and a
 * named event per process id as the setup mark. The mark's handle stays open in a namespace-scope
 * object for the whole run. IsSetupProcess only tries to open the event named after another
 * process's id.
 */
#include "app/setup_lock.h"

#include <cstdio>

#include "app/setup_state.h"

namespace {

constexpr char kLockName[] = "Global\\Orvantic.Lumishot6.Setup";
constexpr char kMarkFormat[] = "Global\\Orvantic.Lumishot6.SetupProcess.%lu";

std::string MarkName(DWORD processId) {
  char name[64];
  std::snprintf(name, sizeof name, kMarkFormat, static_cast<unsigned long>(processId));
  return name;
}

fw::UniqueHandle theMark;  // lives as long as the process
std::string theLockName = kLockName;

}  // namespace

bool SetupLock::Acquire(DWORD timeoutMs) {
  if (Held()) return true;
  // The handle is kept after a timeout, so a later call waits on the same mutex again.
  if (!mutex_) mutex_.reset(CreateMutexA(nullptr, FALSE, theLockName.c_str()));
  if (!mutex_) {
    unavailable_ = true;
    return true;
  }
  const DWORD result = WaitForSingleObject(mutex_.get(), timeoutMs);
  // An abandoned wait still grants ownership: the last holder ended without releasing.
  held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  return held_;
}

void SetupLock::Release() {
  if (held_) ReleaseMutex(mutex_.get());
  held_ = false;
  unavailable_ = false;
  mutex_.reset();
}

SetupLock& TheSetupLock() {
  static SetupLock lock;
  return lock;
}

void SetSetupLockNameForTests(const std::string& name) { theLockName = name; }

void MarkSetupProcess() {
  if (!theMark) theMark.reset(CreateEventA(nullptr, TRUE, FALSE, MarkName(GetCurrentProcessId()).c_str()));
}

bool IsSetupProcess(DWORD processId) {
  const fw::UniqueHandle mark(OpenEventA(SYNCHRONIZE, FALSE, MarkName(processId).c_str()));
  return static_cast<bool>(mark);
}
