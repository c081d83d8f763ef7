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

HANDLE theMark = nullptr;  // lives as long as the process
std::string theLockName = kLockName;

}  // namespace

bool SetupLock::Acquire(DWORD timeoutMs) {
  if (held_) return true;
  if (mutex_ == nullptr) mutex_ = CreateMutexA(nullptr, FALSE, theLockName.c_str());
  if (mutex_ == nullptr) return true;
  const DWORD result = WaitForSingleObject(mutex_, timeoutMs);
  held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  return held_;
}

void SetupLock::Release() {
  if (held_) ReleaseMutex(mutex_);
  held_ = false;
  if (mutex_ != nullptr) CloseHandle(mutex_);
  mutex_ = nullptr;
}

SetupLock& TheSetupLock() {
  static SetupLock lock;
  return lock;
}

void SetSetupLockNameForTests(const std::string& name) { theLockName = name; }

void MarkSetupProcess() {
  if (theMark == nullptr) theMark = CreateEventA(nullptr, TRUE, FALSE, MarkName(GetCurrentProcessId()).c_str());
}

bool IsSetupProcess(DWORD processId) {
  HANDLE mark = OpenEventA(SYNCHRONIZE, FALSE, MarkName(processId).c_str());
  if (mark == nullptr) return false;
  CloseHandle(mark);
  return true;
}
