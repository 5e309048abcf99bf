// Exports of the sample buffers: the library's own input and output buffers, their producer
// indices, the disk buffer view of a process, and the copies out of the ring in use.
#include <atomic>
#include <cstring>

#include "common/control_block.h"
#include "common/driver_errors.h"
#include "common/sample_buffer_size.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/sample_rings.h"

namespace kx::drv {
namespace {

// Creates and frees the library's own input and output buffers and exposes their indices, counters
// and sizes to callers. BufferFor binds an OwnBuffer to either set of process and shared-block
// fields, so allocation and release write straight into that state through one path. A disk buffer
// view taken by gdbfad stays in the process state until fdbfad closes it. Position queries and
// copies go through the shared ring functions.
struct OwnBuffer {
  plat::SharedMapping& mapping;
  bool& created;
  uint16_t& samples;
  HANDLE32& id;
  const char* name;
};

OwnBuffer BufferFor(uint32_t which) {
  auto& process = Process();
  auto& block = Block();
  // Only bit 0 chooses: 0 and 2 mean the input buffer, 1 and 3 the output buffer.
  if (which & 1) {
    return {process.outputBuffer, process.createdOutput, block.outputBufferSamples,
            block.outputMapping, block.outputBufferName};
  }
  return {process.inputBuffer, process.createdInput, block.inputBufferSamples, block.inputMapping,
          block.inputBufferName};
}

int16_t* kx_buffer_alloc(uint32_t which, uint32_t samples) {
  OwnBuffer buffer = BufferFor(which);
  if (buffer.mapping || plat::SharedMapping::openExisting(buffer.name)) return nullptr;
  uint32_t count = samples == 0 ? kLargestSampleBuffer : samples;
  bool existed = false;
  auto mapping = plat::SharedMapping::create(buffer.name, size_t{count} * 2, &existed);
  // The name can be taken between the probe above and this create. In that case the shared sample
  // count belongs to the other creator and is left alone; only a failed create sets it to 0.
  if (!mapping || existed) {
    if (!existed) buffer.samples = 0;
    return nullptr;
  }
  buffer.samples = StoredBufferSamples(count);
  // The handle is read before the move below, which empties the local mapping.
  buffer.id = mapping.handle();
  buffer.mapping = std::move(mapping);
  buffer.created = true;
  return static_cast<int16_t*>(buffer.mapping.data());
}

int32_t kx_buffer_free(uint32_t which) {
  OwnBuffer buffer = BufferFor(which);
  // Only the process that created the buffer resets the shared count and handle. The close below
  // runs either way and ends the use of the pointer kx_buffer_alloc returned.
  if (buffer.created) {
    buffer.samples = 0;
    buffer.id = kNoHandle;
    buffer.created = false;
  }
  buffer.mapping.close();
  return 0;
}

uint16_t getibficx() { return std::atomic_ref<uint16_t>(Block().inputFillIndex).load(); }
uint16_t putibficx(uint16_t index) {
  std::atomic_ref<uint16_t>(Block().inputFillIndex).store(index);
  return index;
}
void incibfwct() { std::atomic_ref<uint32_t>(Block().inputWrapCount).fetch_add(1); }
uint32_t getibfwct() { return std::atomic_ref<uint32_t>(Block().inputWrapCount).load(); }

int16_t getscanng() { return std::atomic_ref<int16_t>(Block().scanningState).load(); }
// fetch_sub returns the value before the subtraction, so the extra 1 gives the result of this very
// decrement: a state of 1 returns 0, even if another process changes it right after.
int16_t decscanng() { return static_cast<int16_t>(std::atomic_ref<int16_t>(Block().scanningState).fetch_sub(1) - 1); }

// The sample area of the disk buffer for this process; null when the process already holds the
// view (nothing new mapped) or no acquisition has made the buffer.
int16_t* gdbfad() {
  auto& process = Process();
  if (process.diskBuffer) return nullptr;
  auto mapping = plat::SharedMapping::openExisting(Block().diskBufferName);
  // A mapping too small for the whole disk buffer is refused before it reaches the process state.
  if (!mapping || mapping.size() < DISK_BUFFER_BYTES) return nullptr;
  process.diskBuffer = std::move(mapping);
  return reinterpret_cast<int16_t*>(static_cast<uint8_t*>(process.diskBuffer.data()) + DISK_HEADER_BYTES);
}

plat::BOOL fdbfad() {
  auto& process = Process();
  if (!process.diskBuffer) return plat::FALSE;
  process.diskBuffer.close();
  return plat::TRUE;
}

uint32_t kx_buffer_check(uint32_t which) { return ProducerPosition(which, nullptr); }
// Keeps the index half of the position word: 0x00030120 gives 0x0120, and kNoPosition gives
// 0xFFFF.
uint16_t kx_buffer_status(uint32_t which) { return static_cast<uint16_t>(ProducerPosition(which, nullptr)); }

uint32_t KXGetBufferSizes() {
  auto& block = Block();
  return (uint32_t{block.outputBufferInUse} << 16) | block.inputBufferInUse;
}

uint16_t kxgetinplen() { return static_cast<uint16_t>(Block().listLength); }
uint16_t* getinlst() { return Block().channelList; }
uint8_t* getcalbf() { return Block().calibrationBuffer; }

uint32_t kx_buffer_size() {
  if (!DiskBufferIsTheRing(Block())) return RingInUse(nullptr).size;
  // The view lasts only for this call, and the size is 0 when the buffer cannot be opened.
  DiskBufferAccess disk;
  return disk.ringSamples();
}

int32_t kx_copy_buffer(uint32_t start, int16_t* destination, uint32_t count) {
  return CopyFromRing(start, destination, count, nullptr);
}

int32_t kx_copy_array(uint32_t, uint32_t, uint32_t) { return 0; }

KX_DRIVER_EXPORT(kx_buffer_alloc, 8)
KX_DRIVER_EXPORT(kx_buffer_free, 4)
KX_DRIVER_EXPORT(getibficx, 0)
KX_DRIVER_EXPORT(putibficx, 4)
KX_DRIVER_EXPORT(incibfwct, 0)
KX_DRIVER_EXPORT(getibfwct, 0)
KX_DRIVER_EXPORT(getscanng, 0)
KX_DRIVER_EXPORT(decscanng, 0)
KX_DRIVER_EXPORT(gdbfad, 0)
KX_DRIVER_EXPORT(fdbfad, 0)
KX_DRIVER_EXPORT(kx_buffer_check, 4)
KX_DRIVER_EXPORT(kx_buffer_status, 4)
KX_DRIVER_EXPORT(KXGetBufferSizes, 0)
KX_DRIVER_EXPORT(kxgetinplen, 0)
KX_DRIVER_EXPORT(getinlst, 0)
KX_DRIVER_EXPORT(getcalbf, 0)
KX_DRIVER_EXPORT(kx_buffer_size, 0)
KX_DRIVER_EXPORT(kx_copy_buffer, 12)
KX_DRIVER_EXPORT(kx_copy_array, 12)

}  // namespace
}  // namespace kx::drv
