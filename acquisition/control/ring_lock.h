// The program's hold on the instance's ring mutex (through the driver) for a group of
// control-block writes; a hold the program already has (mutexHeld) is not taken twice.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

class RingLock {
 public:
  explicit RingLock(ProgramState& s) : s_(s) {
    if (!s_.mutexHeld && s_.driver.WaitForCirchdMutex) {
      s_.driver.WaitForCirchdMutex();
      taken_ = true;
    }
  }
  ~RingLock() {
    if (taken_) s_.driver.ReleaseCirchdMutex();
  }
  RingLock(const RingLock&) = delete;
  RingLock& operator=(const RingLock&) = delete;

 private:
  ProgramState& s_;
  bool taken_ = false;
};

}  // namespace kx::acq
