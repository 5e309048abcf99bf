// The Stop command's wait for the server (see stop_wait.h).
#include "acquisition/dialogs/stop_wait.h"

#include <cstring>

namespace kx::acq {
namespace {

// Fields the server writes, read as they stand in shared memory (some are not aligned).
std::uint32_t ReadShared32(const void* field) {
  // Reads byte by byte, lowest first, so that no alignment is needed; volatile makes each call
  // fetch the bytes again. Bytes 0, 1, 0, 0 give 256.
  const volatile std::uint8_t* p = static_cast<const volatile std::uint8_t*>(field);
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

unsigned WaitForHeaderUpdate(AcquisitionControlBlock& cb, std::uint32_t freeBytes, const HeaderWaitSetup& setup) {
  if (setup.instanceCode.text()[0] == '7' && setup.triggeredDisplay) {
    if (setup.lockCircularHeader) setup.lockCircularHeader();
    const std::uint8_t flags = atomicControlFlags(cb).load();
    // Notes the position only while a stop request is pending and only once: -1 means not yet
    // noted. The lock spans both loads so that index and wrap count belong together.
    if ((flags & (ControlFlag::ARM | ControlFlag::RECORDING)) == ControlFlag::ARM && cb.firstIndexAfterArm == -1) {
      cb.firstIndexAfterArm = static_cast<std::int16_t>(atomicWriteIndex(cb).load());
      cb.firstIndexWrap = atomicWrapCount(cb).load();
    }
    if (setup.unlockCircularHeader) setup.unlockCircularHeader();
  }
  unsigned waits = 0;
  // The caller's freeBytes decides the first pass, so 0 returns without waiting; later passes use
  // the value in the control block.
  while (!(setup.restartThreadHeld && setup.restartThreadHeld()) && freeBytes != 0 &&
         (atomicControlFlags(cb).load() & ControlFlag::ARM)) {
    if (setup.sleep) setup.sleep(20);
    ++waits;
    freeBytes = ReadShared32(reinterpret_cast<const std::uint8_t*>(&cb) + offsetof(AcquisitionControlBlock, fileBytesLeft));
  }
  return waits;
}

}  // namespace kx::acq
