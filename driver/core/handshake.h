// Waiting on and releasing the instance's hand-shake objects, with the results the exports
// return: a wait gives the wait result, or the system error code when the wait itself failed;
// a release gives the success flag.
#pragma once

#include "driver/core/build_variant.h"

namespace kx::drv {

// Waits without time-out.
plat::DWORD WaitForObject(HANDLE32 object);
// Adds 1 to a semaphore (maximum 1): TRUE, or FALSE when it failed (already signalled).
plat::BOOL ReleaseHandshakeSemaphore(HANDLE32 semaphore);

// This process's handle of the ring mutex, opened by name when the mutex was created after this
// process loaded the library; kNoHandle while none exists.
HANDLE32 RingMutex();

// Holds the ring mutex for a scope (the device link, the sample ring and its indices).
class RingMutexLock {
 public:
  RingMutexLock();
  ~RingMutexLock();
  RingMutexLock(const RingMutexLock&) = delete;
  RingMutexLock& operator=(const RingMutexLock&) = delete;

 private:
  HANDLE32 held_ = kNoHandle;
};

}  // namespace kx::drv
