// A mutex of the object table held for a scope: taken with a bounded wait (an abandoned mutex
// counts as taken) and released at the end of the scope. A null handle takes nothing.
#pragma once

#include "platform/sync_objects.h"

namespace plat {

class ScopedMutex {
 public:
  ScopedMutex(HANDLE32 mutex, DWORD timeoutMs) : mutex_(mutex) {
    if (mutex_ == 0) return;
    const DWORD r = WaitForSingleObject(mutex_, timeoutMs);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  ~ScopedMutex() {
    if (held_) ReleaseMutex(mutex_);
  }
  ScopedMutex(const ScopedMutex&) = delete;
  ScopedMutex& operator=(const ScopedMutex&) = delete;

  bool held() const { return held_; }

 private:
  HANDLE32 mutex_;
  bool held_ = false;
};

}  // namespace plat
