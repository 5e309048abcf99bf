// Producer positions and bounded copies out of the disk buffer's ring and the input buffer.
#include "driver/core/sample_rings.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>

#include "common/control_block.h"
#include "common/driver_errors.h"
#include "common/sample_buffer_size.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"

namespace kx::drv {
namespace {

// Finds the ring that samples come from, reads its producer position and copies samples out of it.
// DiskBufferAccess uses the view the process holds or opens a temporary one, and its control block
// fields are loaded atomically. ProducerPosition chooses its source by appScanActive, while
// RingInUse asks DiskBufferIsTheRing. CopyFromRing holds the ring mutex while it picks the ring,
// copies and reads the position.
template <typename T>
T LoadShared(const uint8_t* base, size_t offset) {
  return std::atomic_ref<T>(*reinterpret_cast<T*>(const_cast<uint8_t*>(base) + offset)).load();
}

constexpr size_t kRingSamplesOffset = offsetof(AcquisitionControlBlock, ringSamples);
constexpr size_t kWriteIndexOffset = offsetof(AcquisitionControlBlock, writeIndex);
constexpr size_t kWrapCountOffset = offsetof(AcquisitionControlBlock, wrapCount);
// atomic_ref needs an aligned object, so these offsets must suit the 16-bit and 32-bit loads.
static_assert(kWriteIndexOffset % 2 == 0 && kWrapCountOffset % 4 == 0 && kRingSamplesOffset % 2 == 0);

uint32_t InputPositionWord(const SharedDriverBlock& block) {
  for (;;) {
    uint32_t wrap = std::atomic_ref<uint32_t>(const_cast<uint32_t&>(block.inputWrapCount)).load();
    uint16_t index = std::atomic_ref<uint16_t>(const_cast<uint16_t&>(block.inputFillIndex)).load();
    // A changed counter means the index may belong to another lap, so both are read again. Only
    // the low 16 bits of the counter fit in the word: wrap 3 and index 0x10 give 0x00030010.
    if (std::atomic_ref<uint32_t>(const_cast<uint32_t&>(block.inputWrapCount)).load() == wrap) {
      return (wrap << 16) | index;
    }
  }
}

}  // namespace

DiskBufferAccess::DiskBufferAccess() {
  auto& process = Process();
  if (!process.diskBuffer) temporary_ = plat::SharedMapping::openExisting(Block().diskBufferName);
  // When the process holds a view, base_ points into it, so fdbfad must not run while this object
  // is in use.
  auto& mapping = process.diskBuffer ? process.diskBuffer : temporary_;
  if (mapping && mapping.size() >= DISK_BUFFER_BYTES) base_ = static_cast<uint8_t*>(mapping.data());
}

int16_t* DiskBufferAccess::ring() const {
  return base_ ? reinterpret_cast<int16_t*>(base_ + DISK_HEADER_BYTES) : nullptr;
}

uint32_t DiskBufferAccess::ringSamples() const {
  if (!base_) return 0;
  uint32_t samples = LoadShared<uint16_t>(base_, kRingSamplesOffset);
  return samples < DISK_RING_SAMPLES ? samples : static_cast<uint32_t>(DISK_RING_SAMPLES);
}

uint32_t DiskBufferAccess::positionWord() const {
  if (!base_) return kNoPosition;
  for (;;) {
    uint32_t wrap = LoadShared<uint32_t>(base_, kWrapCountOffset);
    uint16_t index = LoadShared<uint16_t>(base_, kWriteIndexOffset);
    if (LoadShared<uint32_t>(base_, kWrapCountOffset) == wrap) return (wrap << 16) | index;
  }
}

uint32_t ProducerPosition(uint32_t which, const DiskBufferAccess* disk) {
  auto& block = Block();
  if (block.appScanActive) {
    if (disk) return disk->positionWord();
    DiskBufferAccess temporary;
    return temporary.positionWord();
  }
  // The output buffer has no wrap counter here, so the upper half of its word is 0.
  if (which & 1) return std::atomic_ref<uint16_t>(block.outputIndex).load();
  return InputPositionWord(block);
}

RingView RingInUse(const DiskBufferAccess* disk) {
  auto& block = Block();
  RingView ring;
  if (DiskBufferIsTheRing(block)) {
    // Without a view the result has null samples and size 0, which CopyFromRing rejects.
    if (!disk || !*disk) return ring;
    ring.samples = disk->ring();
    ring.size = disk->ringSamples();
    // Looking up the ring also writes its size into the shared block.
    block.inputBufferSamples = static_cast<uint16_t>(ring.size);
    return ring;
  }
  auto& own = Process().inputBuffer;
  if (!own) ring.opened = plat::SharedMapping::openExisting(block.inputBufferName);
  const plat::SharedMapping& mapping = own ? own : ring.opened;
  if (!mapping) return ring;
  const auto inView = static_cast<uint32_t>(mapping.size() / 2);
  ring.samples = static_cast<int16_t*>(mapping.data());
  ring.size = BufferRingSamples(block.inputBufferSamples, inView);
  return ring;
}

int32_t CopyFromRing(uint32_t start, int16_t* destination, uint32_t count, const DiskBufferAccess* disk,
                     uint32_t* positionAtCopy) {
  std::optional<DiskBufferAccess> temporary;
  // The optional lives until the function returns, which keeps the samples mapped during the copy.
  if (!disk && DiskBufferIsTheRing(Block())) disk = &temporary.emplace();
  RingMutexLock lock;
  RingView ring = RingInUse(disk);
  if (!ring.samples || ring.size == 0 || start >= ring.size || count > ring.size ||
      (count > 0 && !destination)) {
    return KX_ERROR_CODE_INVALID;
  }
  // Comparing with the room left avoids a start + count overflow. With size 1000, start 900 and
  // count 250, 100 samples come from the end and 150 from index 0.
  uint32_t first = count < ring.size - start ? count : ring.size - start;
  std::memcpy(destination, ring.samples + start, first * sizeof(int16_t));
  std::memcpy(destination + first, ring.samples, (count - first) * sizeof(int16_t));
  // Every producer moves its position only while it holds the ring mutex.
  if (positionAtCopy) *positionAtCopy = ProducerPosition(0, disk);
  return KX_NO_ERROR;
}

}  // namespace kx::drv
