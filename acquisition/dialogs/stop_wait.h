// The wait of the Stop command once it has turned a running recording into a stop request
// (RECORDING cleared, ARM set): until the acquisition server has taken the request (ARM cleared),
// the file is full, or a device restart is under way. It handles no window messages meanwhile.
#pragma once

#include <cstdint>
#include <functional>

#include "common/control_block.h"
#include "common/object_names.h"

namespace kx::acq {

struct HeaderWaitSetup {
  InstanceCode instanceCode = *InstanceCode::fromText("100");
  bool triggeredDisplay = false;              // display mode 2
  std::function<void()> lockCircularHeader;   // WaitForCirchdMutex
  std::function<void()> unlockCircularHeader; // ReleaseCirchdMutex
  std::function<bool()> restartThreadHeld;    // a device-restart thread exists
  std::function<void(unsigned ms)> sleep;
};

// Returns the number of 20 ms waits it made.
unsigned WaitForHeaderUpdate(AcquisitionControlBlock& cb, std::uint32_t freeBytes, const HeaderWaitSetup& setup);

}  // namespace kx::acq
