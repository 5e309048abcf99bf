// Attach count and process table of the shared block. The count is the number of live processes
// that hold the instance (a process killed without unloading stops counting at once); slot 0 of
// the process table names the first attacher while any process holds the instance. Every slot
// carries the identity (start time) of the process recorded in it, so a slot whose process ended
// reads as empty instead of naming whatever process now has that id.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"
#include "platform/process.h"

namespace kx::drv {

// liveHolders: live processes holding the block, the attaching one included. The attaching
// process takes slot 0 when it is alone or when the process recorded there has ended.
void RecordAttach(SharedDriverBlock& block, int liveHolders, const plat::ProcessRef& self);
// liveHolders: live processes holding the block, the detaching one still included.
void RecordDetach(SharedDriverBlock& block, int liveHolders);

// Stores pid (and the identity of the process it names now) in a slot; index must be < 4.
void RecordProcess(SharedDriverBlock& block, uint32_t index, int32_t pid);
void RecordProcess(SharedDriverBlock& block, uint32_t index, const plat::ProcessRef& process);

// The pid in a slot while the recorded process still runs, else -1; -1 for index > 3.
int32_t LiveProcessInSlot(const SharedDriverBlock& block, uint32_t index);

}  // namespace kx::drv
