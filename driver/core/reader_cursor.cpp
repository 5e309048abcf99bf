// Reader cursor arithmetic and the exports kx_status_read and kx_status_reset. A reader that
// waits for samples sleeps between looks, so it never takes the processor from the producer it
// waits for; the wait ends when the samples arrive or the ring goes away (lapped result).
#include "driver/core/reader_cursor.h"

#include <optional>

#include "driver/core/driver_exports.h"
#include "driver/core/handshake.h"
#include "driver/core/sample_rings.h"
#include "platform/ticks.h"

namespace kx::drv {

uint32_t AvailableSamples(const ReaderCursor& cursor, uint32_t positionWord, uint32_t ringSize) {
  uint32_t index = positionWord & 0xFFFF;
  uint16_t wrap = static_cast<uint16_t>(positionWord >> 16);
  if (wrap == cursor.wrap && index >= cursor.index) return index - cursor.index;
  if (wrap == static_cast<uint16_t>(cursor.wrap + 1) && index < cursor.index) {
    return index + ringSize - cursor.index;
  }
  return kLapped;
}

void AdvanceCursor(ReaderCursor& cursor, uint32_t n, uint32_t ringSize) {
  uint32_t index = cursor.index + n;
  if (ringSize && index >= ringSize) {
    index -= ringSize;
    cursor.wrap = static_cast<uint16_t>(cursor.wrap + 1);
  }
  cursor.index = static_cast<uint16_t>(index);
}

namespace {

constexpr plat::DWORD kReaderPollMs = 1;
// While waiting, a temporary view of the disk buffer is dropped and taken again this often, so
// that the buffer's end (its creator closed it) ends the wait instead of being kept alive by it.
constexpr uint32_t kPollsPerReopen = 256;

// The producer stores its index and its wrap counter one after the other, so a position read
// between the two stores can look lapped. Every producer moves its position only while it holds
// the ring mutex: a lap seen without it is looked at again under the mutex, where the position is
// whole, before it is reported.
uint32_t ConfirmedAvailable(const ReaderCursor& cursor, const DiskBufferAccess* view, uint32_t ringSize) {
  uint32_t available = AvailableSamples(cursor, ProducerPosition(0, view), ringSize);
  if (available != kLapped) return available;
  RingMutexLock lock;
  return AvailableSamples(cursor, ProducerPosition(0, view), ringSize);
}

uint32_t kx_status_read(int16_t* destination, uint32_t n) {
  auto& cursor = Process().cursor;
  std::optional<DiskBufferAccess> disk;
  if (Block().appScanActive || DiskBufferIsTheRing(Block())) disk.emplace();
  const DiskBufferAccess* view = disk ? &*disk : nullptr;

  uint32_t ringSize = RingInUse(view).size;
  uint32_t available = ConfirmedAvailable(cursor, view, ringSize);
  // A whole ring or more is never available: a producer a ring ahead has lapped the reader.
  if (n > 0 && n >= ringSize) return kLapped;
  for (uint32_t polls = 1; n > 0 && available != kLapped && available < n; ++polls) {
    plat::Sleep(kReaderPollMs);
    if (disk && polls % kPollsPerReopen == 0) {
      disk.reset();
      disk.emplace();
    }
    available = ConfirmedAvailable(cursor, view, ringSize);
  }
  if (available == kLapped || n == 0) return available;
  uint32_t positionAtCopy = kNoPosition;
  if (CopyFromRing(cursor.index, destination, n, view, &positionAtCopy) != 0) return kLapped;
  // The producer may have moved on between the look above and the copy. The copied samples are
  // the ones the cursor stands at only when the producer, while they were copied, was still less
  // than a ring ahead of their start; otherwise it had already written newer ones over the first
  // of them, and the reader is told it was lapped.
  const bool overwritten = AvailableSamples(cursor, positionAtCopy, ringSize) == kLapped;
  AdvanceCursor(cursor, n, ringSize);
  if (overwritten) return kLapped;
  return available - n;
}

uint32_t kx_status_reset() {
  auto& cursor = Process().cursor;
  uint32_t position = ProducerPosition(0, nullptr);
  if (position == kNoPosition) {
    cursor = ReaderCursor{};
    Block().inputWrapCount = 0;
  } else {
    cursor.index = static_cast<uint16_t>(position & 0xFFFF);
    cursor.wrap = static_cast<uint16_t>(position >> 16);
  }
  return 0;
}

KX_DRIVER_EXPORT(kx_status_read, 8)
KX_DRIVER_EXPORT(kx_status_reset, 0)

}  // namespace
}  // namespace kx::drv
