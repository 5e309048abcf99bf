// Accessors of the control block fields that are split over non-adjacent words or packed into
// byte arrays.
#include "common/control_block.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"

namespace kx {
namespace {

// The cast widens `high` before the shift, so the arithmetic stays unsigned for a top bit that is
// set. low 2 and high 1 give 0x00010002 = 65538.
std::uint32_t joinWrap(std::uint16_t low, std::uint16_t high) {
  return low | (static_cast<std::uint32_t>(high) << 16);
}
std::uint16_t lowHalf(std::uint32_t v) { return static_cast<std::uint16_t>(v); }
std::uint16_t highHalf(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }

// Copying with memcpy reads a word out of a byte array without breaking the aliasing or alignment
// rules. The bytes are taken in the machine's own order, so the little-endian layout needs a
// little-endian machine.
std::uint16_t wordAt(const std::uint8_t* bytes) {
  std::uint16_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}
void putWord(std::uint8_t* bytes, std::uint16_t v) { std::memcpy(bytes, &v, sizeof v); }

// The caller must pair T with the field's true width: nothing here checks the offset against the
// type.
template <class T>
std::atomic_ref<T> atomicAt(AcquisitionControlBlock& cb, std::size_t offset) {
  void* field = reinterpret_cast<std::uint8_t*>(&cb) + offset;
  // The test is on the field's final address, so one-byte fields pass at any address while 4-byte
  // fields need the block itself aligned to 4.
  if (reinterpret_cast<std::uintptr_t>(field) % std::atomic_ref<T>::required_alignment != 0) {
    std::abort();  // a control block outside a mapping or an aligned buffer: a programming error
  }
  return std::atomic_ref<T>(*static_cast<T*>(field));
}

}  // namespace

RingPosition markBase(const AcquisitionControlBlock& cb) {
  return {cb.markBaseIndex, joinWrap(cb.markBaseWrapLow, cb.markBaseWrapHigh)};
}
// Three plain stores: a reader without the lock could pair the new index with an old wrap half.
// Wrap 65537 is stored as low 1, high 1.
void setMarkBase(AcquisitionControlBlock& cb, RingPosition p) {
  cb.markBaseIndex = p.index;
  cb.markBaseWrapLow = lowHalf(p.wrap);
  cb.markBaseWrapHigh = highHalf(p.wrap);
}

RingPosition lastEntryPos(const AcquisitionControlBlock& cb) {
  return {cb.lastEntryIndex, joinWrap(cb.lastEntryWrapLow, cb.lastEntryWrapHigh)};
}
void setLastEntryPos(AcquisitionControlBlock& cb, RingPosition p) {
  cb.lastEntryIndex = p.index;
  cb.lastEntryWrapLow = lowHalf(p.wrap);
  cb.lastEntryWrapHigh = highHalf(p.wrap);
}

RingPosition segmentStart(const AcquisitionControlBlock& cb) {
  return {cb.segmentStartIndex, joinWrap(cb.segmentStartWrapLow, cb.segmentStartWrapHigh)};
}
void setSegmentStart(AcquisitionControlBlock& cb, RingPosition p) {
  cb.segmentStartIndex = p.index;
  cb.segmentStartWrapLow = lowHalf(p.wrap);
  cb.segmentStartWrapHigh = highHalf(p.wrap);
}

std::uint16_t commandWord(const AcquisitionControlBlock& cb) {
  // commandByte 2 with deviceCode 0xDA gives 0xDA02.
  return static_cast<std::uint16_t>(cb.commandByte | (cb.deviceCode << 8));
}
// Two separate byte stores, so another process could see the new command beside the old device
// code. This suits set-up, when the server does not run yet.
void setCommandWord(AcquisitionControlBlock& cb, std::uint16_t word) {
  cb.commandByte = static_cast<std::uint8_t>(word);
  cb.deviceCode = static_cast<std::uint8_t>(word >> 8);
}

std::uint32_t triggeredStorageSamples(const AcquisitionControlBlock& cb) {
  return joinWrap(cb.pretriggerSamples, cb.posttriggerSamples);
}
// Overwrites both counts at once: 100000 (0x186A0) leaves 34464 in pretriggerSamples and 1 in
// posttriggerSamples.
void setTriggeredStorageSamples(AcquisitionControlBlock& cb, std::uint32_t samples) {
  cb.pretriggerSamples = lowHalf(samples);
  cb.posttriggerSamples = highHalf(samples);
}

std::uint16_t channelGroupWord(const AcquisitionControlBlock& cb, unsigned wordIndex) {
  // Index 0 reads bytes 150-151 and index 1 bytes 152-153, the same bytes as module masks 0-3. A
  // higher index reads as 0, and the setter drops it silently.
  return wordIndex < 2 ? wordAt(cb.channelGroupMasks + 2 * wordIndex) : 0;
}
void setChannelGroupWord(AcquisitionControlBlock& cb, unsigned wordIndex, std::uint16_t value) {
  if (wordIndex < 2) putWord(cb.channelGroupMasks + 2 * wordIndex, value);
}

// The distance 182 - 150 = 32 proves that the last mask, at byte 181, ends just before deviceInfo.
static_assert(offsetof(AcquisitionControlBlock, deviceInfo) - offsetof(AcquisitionControlBlock, channelGroupMasks) ==
              kModuleEnableMasks);
std::uint8_t moduleEnableMask(const AcquisitionControlBlock& cb, unsigned module) {
  if (module >= kModuleEnableMasks) return 0;
  // Indexes from the block's start because masks 4-31 lie beyond the 4 bytes of channelGroupMasks.
  return reinterpret_cast<const std::uint8_t*>(&cb)[offsetof(AcquisitionControlBlock, channelGroupMasks) + module];
}
void setModuleEnableMask(AcquisitionControlBlock& cb, unsigned module, std::uint8_t mask) {
  if (module >= kModuleEnableMasks) return;
  reinterpret_cast<std::uint8_t*>(&cb)[offsetof(AcquisitionControlBlock, channelGroupMasks) + module] = mask;
}

std::uint16_t unipolarScanPositions(const AcquisitionControlBlock& cb) {
  return wordAt(cb.deviceInfo);
}
void setUnipolarScanPositions(AcquisitionControlBlock& cb, std::uint16_t bits) {
  putWord(cb.deviceInfo, bits);
}

// The view points into the block, so it must not outlive the mapping. A 15-character text has no
// NUL after it: use the view's length, not data() as a C string.
std::string_view deviceDescriptionText(const AcquisitionControlBlock& cb) {
  return {cb.deviceDescription, storedTextLength(cb.deviceDescription, kDeviceDescriptionChars)};
}

std::string_view recordingPathText(const AcquisitionControlBlock& cb) {
  return {cb.recordingPath, storedTextLength(cb.recordingPath, kRecordingPathBytes)};
}

bool setRecordingPath(AcquisitionControlBlock& cb, std::string_view path) {
  // 259 bytes is the longest path that leaves room for the NUL. An embedded NUL is refused because
  // readers would stop there and see a shorter path. An empty path passes and clears the field.
  if (path.size() >= kRecordingPathBytes || path.find('\0') != std::string_view::npos) {
    return false;
  }
  // Text first, then the NUL fill: a reader never sees the old path cut short to empty.
  std::memcpy(cb.recordingPath, path.data(), path.size());
  // The check above leaves at least one byte to fill, which is the terminator; the fill also wipes
  // the tail of a longer old path.
  std::memset(cb.recordingPath + path.size(), 0, kRecordingPathBytes - path.size());
  return true;
}

// Several parties may change different bits here, so set and clear them with fetch_or and
// fetch_and; a separate load and store could lose another's bit.
std::atomic_ref<std::uint8_t> atomicControlFlags(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint8_t>(cb, offsetof(AcquisitionControlBlock, controlFlags));
}
std::atomic_ref<std::uint16_t> atomicWriteIndex(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint16_t>(cb, offsetof(AcquisitionControlBlock, writeIndex));
}
// The word spans bytes 16-19, so it also holds triggerScanPos, and a change of that field alters
// it too.
std::uint32_t* producerWordOf(AcquisitionControlBlock& cb) {
  static_assert(offsetof(AcquisitionControlBlock, writeIndex) % 4 == 0);
  void* word = reinterpret_cast<std::uint8_t*>(&cb) + offsetof(AcquisitionControlBlock, writeIndex);
  if (reinterpret_cast<std::uintptr_t>(word) % 4 != 0) std::abort();
  return static_cast<std::uint32_t*>(word);
}
std::uint32_t* ringWaitersOf(AcquisitionControlBlock& cb) {
  static_assert(offsetof(AcquisitionControlBlock, ringWaiters) % 4 == 0);
  void* word = reinterpret_cast<std::uint8_t*>(&cb) + offsetof(AcquisitionControlBlock, ringWaiters);
  if (reinterpret_cast<std::uintptr_t>(word) % 4 != 0) std::abort();
  return static_cast<std::uint32_t*>(word);
}
std::atomic_ref<std::uint32_t> atomicWrapCount(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint32_t>(cb, offsetof(AcquisitionControlBlock, wrapCount));
}
// The index load must stay between the two wrap loads, which the default sequentially consistent
// order ensures. If wrap reads 5, the index 12 and wrap then 6, the pair is dropped and the index
// is read again for wrap 6.
RingPosition producerPositionOf(AcquisitionControlBlock& cb) {
  std::uint32_t wrap = atomicWrapCount(cb).load();
  for (;;) {
    const std::uint16_t index = atomicWriteIndex(cb).load();
    const std::uint32_t again = atomicWrapCount(cb).load();
    if (again == wrap) return {index, wrap};
    // The second reading serves as the first of the next round, so another pass is needed only if
    // the wrap count moved again.
    wrap = again;
  }
}
std::atomic_ref<std::uint32_t> atomicColumnsProduced(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint32_t>(cb, offsetof(AcquisitionControlBlock, columnsProduced));
}
std::atomic_ref<std::uint32_t> atomicGapCount(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint32_t>(cb, offsetof(AcquisitionControlBlock, gapCount));
}
std::atomic_ref<std::uint8_t> atomicCommandByte(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint8_t>(cb, offsetof(AcquisitionControlBlock, commandByte));
}
std::atomic_ref<std::uint8_t> atomicDeviceCode(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint8_t>(cb, offsetof(AcquisitionControlBlock, deviceCode));
}
std::atomic_ref<std::uint16_t> atomicDiskWriterResult(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint16_t>(cb, offsetof(AcquisitionControlBlock, diskWriterResult));
}
std::atomic_ref<std::uint16_t> atomicScreenBufferHandle(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint16_t>(cb, offsetof(AcquisitionControlBlock, screenBufferHandle));
}

std::atomic_ref<std::uint16_t> atomicWriterFileOpen(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint16_t>(cb, offsetof(AcquisitionControlBlock, writerFileOpen));
}

// Store `posted` through this view only after offset, length and data are filled: the atomic store
// makes those plain writes visible to a writer that loads it.
std::atomic_ref<std::uint16_t> atomicHeaderPatchState(AcquisitionControlBlock& cb) {
  return atomicAt<std::uint16_t>(cb, offsetof(AcquisitionControlBlock, headerPatchState));
}

AcquisitionControlBlock* controlBlockOf(void* diskBufferBase) {
  return static_cast<AcquisitionControlBlock*>(diskBufferBase);
}
// The offset is added in bytes before the cast; added to a sample pointer, 2544 would skip 5088
// bytes. The base must be a real mapping, as null is not checked.
std::int16_t* ringOf(void* diskBufferBase) {
  return reinterpret_cast<std::int16_t*>(static_cast<std::uint8_t*>(diskBufferBase) +
                                         DISK_HEADER_BYTES);
}

}  // namespace kx
