// The two rings samples reach readers through: the disk buffer's ring (kxDskBuf, producer
// position writeIndex / wrapCount in its control block) while the acquisition program and its
// server or scan helper run the scan, and the library's own input buffer (kxInpBuf, producer
// position in the shared block) during a driver-run scan. Producer positions are read without a
// lock, re-reading the wrap counter until it is stable; copies out of a ring take the ring mutex
// and never read outside the ring.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"
#include "platform/shared_memory.h"

namespace kx::drv {

inline constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

// This process's view of the disk buffer (taken by gdbfad), or a view opened for the lifetime
// of this object when the process holds none.
class DiskBufferAccess {
 public:
  DiskBufferAccess();
  explicit operator bool() const { return base_ != nullptr; }
  uint8_t* base() const { return base_; }
  int16_t* ring() const;
  // ringSamples of the control block, never more than the ring can hold.
  uint32_t ringSamples() const;
  // (wrapCount << 16) | writeIndex, read until the wrap counter is stable.
  uint32_t positionWord() const;

 private:
  plat::SharedMapping temporary_;
  uint8_t* base_ = nullptr;
};

// kx_buffer_check: the producer position word of the ring in use; kNoPosition when the disk
// buffer should be read but does not exist. disk may be null (a view is opened for the call).
uint32_t ProducerPosition(uint32_t which, const DiskBufferAccess* disk);

// The ring kx_copy_buffer and the cursors read, with its size. A buffer this process did not
// create is opened for the view's lifetime only: a reader never keeps a buffer alive after its
// owner freed it (the owner could not make a new one while the old name exists).
struct RingView {
  int16_t* samples = nullptr;
  uint32_t size = 0;
  plat::SharedMapping opened;
};
RingView RingInUse(const DiskBufferAccess* disk);

// kx_copy_buffer: copies count samples from ring index start, continuing at index 0 at the end.
// 0, or KX_ERROR_CODE_INVALID (nothing copied) when there is no ring, start is outside it or
// count is larger than the ring. positionAtCopy (may be null) receives the producer position
// word read under the ring mutex, i.e. where the producer stood while the samples were copied.
int32_t CopyFromRing(uint32_t start, int16_t* destination, uint32_t count, const DiskBufferAccess* disk,
                     uint32_t* positionAtCopy = nullptr);

}  // namespace kx::drv
