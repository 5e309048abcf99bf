// Storing a driver-run scan's words into the input buffer.
#include "helpers/scan_helper/input_buffer_scan.h"

#include "common/sample_buffer_size.h"

namespace kx::scanhelper {

// Binds a decoder to the mapped input buffer: feed cuts the bytes into scans, and the decoder
// hands each whole scan to store, which is a no-op when the mapping or the ring size is missing.
InputBufferScan::InputBufferScan(const InputBufferExports& x, const std::string& bufferName, uint8_t mask,
                                 uint16_t words)
    : x_(x),
      buffer_(plat::SharedMapping::openExisting(bufferName)),
      decoder_(mask, words, [this](std::span<const uint16_t> scan) { store(scan); }) {
  ringSamples_ = BufferRingSamples(static_cast<uint16_t>(x.KXGetBufferSizes() & 0xFFFF),
                                   buffer_ ? static_cast<uint32_t>(buffer_.size() / 2) : 0);
  ring_ = buffer_ ? static_cast<int16_t*>(buffer_.data()) : nullptr;
}

void InputBufferScan::store(std::span<const uint16_t> words) {
  if (!ring_ || ringSamples_ == 0) return;
  uint32_t index = x_.getibficx();
  for (uint16_t w : words) {
    // The stored index may lie outside this scan's ring, so it is brought back to 0 without
    // counting a wrap.
    if (index >= ringSamples_) index = 0;
    ring_[index++] = static_cast<int16_t>(w);
    // With 8 samples and index 6, four words go to 6, 7, 0 and 1: one wrap, index left at 2.
    if (index >= ringSamples_) {
      index = 0;
      x_.incibfwct();
    }
  }
  x_.putibficx(static_cast<uint16_t>(index));
}

}  // namespace kx::scanhelper
