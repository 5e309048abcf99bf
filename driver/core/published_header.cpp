// Published acquisition header: bounded copies with change bits, and the exports that publish,
// withdraw, copy and locate it. Each publication is announced with KivrelUpdate, the withdrawal
// with KivrelExit, posted to every top-level window.
#include "driver/core/published_header.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/registered_messages.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/header_broadcast.h"

namespace kx::drv {
namespace {

// Keeps one header image in the shared block and gives readers bounded copies of it. A non-null
// image given to set_acq_header is stored and announced; a null one withdraws the header. The
// first publication writes the image and its lengths before the published mark, with release
// order, and readers load that mark with acquire order before they copy. Publishing sets the low
// sixteen change bits, and readers clear the ones they name in clearMask.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;

std::atomic_ref<int32_t> ChangeWord(SharedDriverBlock& block) {
  return std::atomic_ref<int32_t>(block.changedBits);
}

std::atomic_ref<int32_t> PublishedMark(const SharedDriverBlock& block) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(block.headerPublished));
}

}  // namespace

namespace {

// Bytes a copy actually placed in destination.
uint32_t CopiedBytes(const SharedDriverBlock& block, int32_t position, const void* destination, uint32_t length) {
  // Repeats the checks of CopyPublishedHeader, because that function returns change bits and not a
  // byte count.
  return IsHeaderPublished(block) && destination ? HeaderCopyLength(block, position, length) : 0;
}

}  // namespace

bool IsHeaderPublished(const SharedDriverBlock& block) {
  return PublishedMark(block).load(std::memory_order_acquire) != 0;
}

void StorePublishedHeader(SharedDriverBlock& block, const void* image, uint32_t length) {
  const bool first = !IsHeaderPublished(block);
  // Holds the full length given, even above the capacity; HeaderCopyLength applies the limits. A
  // longer image published later does not raise it until a withdrawal.
  if (first) block.publishedLength = length;
  uint32_t stored = std::min(length, kPublishedHeaderCapacity);
  std::memcpy(block.PublishedHeader, image, stored);
  block.lastPublishedLength = stored;
  ChangeWord(block).store(0xFFFF);
  // Named last: a reader that finds the header published copies a whole image.
  if (first) PublishedMark(block).store(1, std::memory_order_release);
}

uint32_t HeaderCopyLength(const SharedDriverBlock& block, int32_t position, uint32_t length) {
  if (position < 0) return 0;
  uint32_t start = static_cast<uint32_t>(position);
  uint32_t written = std::min(block.lastPublishedLength, kPublishedHeaderCapacity);
  if (start >= written) return 0;
  // The check above keeps written - start from wrapping. With 120 bytes written, publishedLength
  // 200, position 100 and length 50, the result is 20.
  return std::min({length, block.publishedLength, written - start});
}

uint16_t CopyPublishedHeader(SharedDriverBlock& block, int32_t position, void* destination,
                             uint32_t length, uint16_t clearMask) {
  if (!IsHeaderPublished(block)) return 0;
  uint32_t count = destination ? HeaderCopyLength(block, position, length) : 0;
  if (count) std::memcpy(destination, block.PublishedHeader + position, count);
  // The old word is fetched and the bits cleared in one atomic step, so bits outside clearMask
  // survive. This also runs when nothing was copied, so a null destination still reads and clears
  // bits.
  int32_t before = ChangeWord(block).fetch_and(~static_cast<int32_t>(clearMask));
  return static_cast<uint16_t>(before);
}

uint16_t CopyPublishedHeader32(SharedDriverBlock& block, uint32_t gap, uint32_t position,
                               void* destination, uint32_t length, uint16_t clearMask) {
  auto* bytes = static_cast<uint8_t*>(destination);
  auto at = [](uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFF)); };
  if (position >= gap + 2) return CopyPublishedHeader(block, at(position - 2), destination, length, clearMask);
  if (position >= gap) {
    // The request starts inside the two extra bytes. With gap 10, position 11 and length 6, shift
    // is 1: five header bytes from offset 10 are copied, then moved up to destination offset 1.
    uint32_t shift = gap + 2 - position;
    uint32_t count = length > shift ? length - shift : 0;
    uint16_t bits = CopyPublishedHeader(block, at(gap), destination, count, clearMask);
    count = CopiedBytes(block, at(gap), destination, count);
    if (count) std::memmove(bytes + shift, bytes, count);
    return bits;
  }
  // The request starts before the gap and ends beyond it, so length is at least 4. With gap 10,
  // position 6 and length 12, ten header bytes are copied; the first four stay and the other six
  // move from offset 4 to 6.
  if (position + length > gap + 2) {
    uint16_t bits = CopyPublishedHeader(block, at(position), destination, length - 2, clearMask);
    uint32_t copied = CopiedBytes(block, at(position), destination, length - 2);
    uint32_t gapInDestination = gap - position;
    if (copied > gapInDestination) {
      std::memmove(bytes + gapInDestination + 2, bytes + gapInDestination, copied - gapInDestination);
    }
    return bits;
  }
  return CopyPublishedHeader(block, at(position), destination, length, clearMask);
}

namespace {

uint32_t Publish(SharedDriverBlock& block, const void* image, uint32_t length) {
  if (!IsHeaderPublished(block)) {
    block.updateMsgId = RegisterBroadcastMessage(kKivrelUpdateMessage);
    block.exitMsgId = RegisterBroadcastMessage(kKivrelExitMessage);
  }
  StorePublishedHeader(block, image, length);
  // Registered window messages start at 0xC000, so a lower id means there is nothing to broadcast;
  // the header stays published all the same.
  if (block.updateMsgId < kFirstRegisteredMessage) return block.updateMsgId;
  plat::DWORD error = 0;
  if (!BroadcastToTopLevelWindows(block.updateMsgId, 0, block.broadcastParam, &error)) return error;
  return block.updateMsgId;
}

uint32_t Withdraw(SharedDriverBlock& block) {
  if (IsHeaderPublished(block)) ChangeWord(block).store(0);
  uint32_t result = block.exitMsgId;
  if (block.exitMsgId >= kFirstRegisteredMessage) {
    plat::DWORD error = 0;
    result = BroadcastToTopLevelWindows(block.exitMsgId, 0, block.broadcastParam, &error) ? 1 : 0;
  }
  // Cleared after the broadcast call, so the header can still be copied while the exit message is
  // being posted.
  PublishedMark(block).store(0, std::memory_order_release);
  return result;
}

uint32_t set_acq_header(const void* image, uint32_t length) {
  auto& block = Block();
  return image ? Publish(block, image, length) : Withdraw(block);
}

void* kx_get_acq_header() {
  auto& block = Block();
  return IsHeaderPublished(block) ? block.PublishedHeader : nullptr;
}

uint16_t kx_copy_header(int16_t position, void* destination, uint32_t length, uint16_t clearMask) {
  return CopyPublishedHeader(Block(), position, destination, length, clearMask);
}

uint16_t kx_copy_header32(uint32_t position, void* destination, uint32_t length, uint16_t clearMask) {
  return CopyPublishedHeader32(Block(), kHeaderGap, position, destination, length, clearMask);
}

KX_DRIVER_EXPORT(set_acq_header, 8)
KX_DRIVER_EXPORT(kx_get_acq_header, 0)
KX_DRIVER_EXPORT(kx_copy_header, 16)
KX_DRIVER_EXPORT(kx_copy_header32, 16)

}  // namespace
}  // namespace kx::drv
