// Attach count and process table, and the exports that read and set them.
#include "driver/core/attach_bookkeeping.h"

#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "platform/interlocked.h"

namespace kx::drv {

void RecordAttach(SharedDriverBlock& block, int liveHolders, const plat::ProcessRef& self) {
  // The first attacher, or the first after the one recorded has ended (killed while helpers it
  // started still hold the instance): slot 0 names the process that opens the instance now.
  if (liveHolders <= 1 || LiveProcessInSlot(block, kSlotOpener) == -1) RecordProcess(block, kSlotOpener, self);
  plat::InterlockedWrite(&block.attachCount, liveHolders);
}

void RecordDetach(SharedDriverBlock& block, int liveHolders) {
  if (liveHolders <= 1) RecordProcess(block, kSlotOpener, plat::ProcessRef{-1, 0});
  plat::InterlockedWrite(&block.attachCount, liveHolders > 0 ? liveHolders - 1 : 0);
}

void RecordProcess(SharedDriverBlock& block, uint32_t index, const plat::ProcessRef& process) {
  if (index >= kProcessSlots) return;
  std::atomic_ref<uint64_t>(block.processStartTimes[index]).store(process.pid == -1 ? 0 : process.startTime);
  plat::InterlockedWrite(&block.processIds[index], process.pid);
}

void RecordProcess(SharedDriverBlock& block, uint32_t index, int32_t pid) {
  plat::ProcessRef process{pid, 0};
  if (pid != -1) {
    if (auto running = plat::ProcessRefFromPid(pid)) process = *running;
  }
  RecordProcess(block, index, process);
}

int32_t LiveProcessInSlot(const SharedDriverBlock& block, uint32_t index) {
  if (index >= kProcessSlots) return -1;
  int32_t pid = plat::InterlockedRead(&block.processIds[index]);
  if (pid == -1) return -1;
  uint64_t startTime =
      std::atomic_ref<uint64_t>(const_cast<uint64_t&>(block.processStartTimes[index])).load();
  plat::ProcessRef recorded{pid, startTime};
  return startTime != 0 && plat::IsProcessAlive(recorded) ? pid : -1;
}

namespace {

int32_t GetAttachCount() {
  auto& process = Process();
  if (!process.block) return plat::InterlockedRead(&Block().attachCount);
  int32_t live = process.section.liveHolders();
  plat::InterlockedWrite(&Block().attachCount, live);
  return live;
}

int32_t GetDevProcess(uint32_t index) { return LiveProcessInSlot(Block(), index); }

uint32_t SetDevProcess(uint32_t index, int32_t pid) {
  RecordProcess(Block(), index, pid);
  return index;
}

KX_DRIVER_EXPORT(GetAttachCount, 0)
KX_DRIVER_EXPORT(GetDevProcess, 4)
KX_DRIVER_EXPORT(SetDevProcess, 8)

}  // namespace
}  // namespace kx::drv
