// A driver-run scan's samples in the driver library's input buffer (kxInpBuf + instance code):
// the stream cut into scans (binary_scan_decoder.h) and each scan's words written at the
// producer index, which wraps at the buffer's ring size with the wrap counter counting. Both
// scan helpers fill it: the serial one from its copy of the port, the TCP one from its socket.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "helpers/scan_helper/binary_scan_decoder.h"
#include "platform/shared_memory.h"

namespace kx::scanhelper {

// The library exports the input buffer is kept through.
struct InputBufferExports {
  uint32_t (*KXGetBufferSizes)() = nullptr;  // low half: the input buffer's size in this scan
  uint16_t (*getibficx)() = nullptr;
  uint16_t (*putibficx)(uint16_t) = nullptr;
  void (*incibfwct)() = nullptr;
  bool complete() const { return KXGetBufferSizes && getibficx && putibficx && incibfwct; }
};

class InputBufferScan {
 public:
  // mask: data bits of each word's first byte; words: the scan list's length.
  InputBufferScan(const InputBufferExports& x, const std::string& bufferName, uint8_t mask, uint16_t words);
  InputBufferScan(const InputBufferScan&) = delete;
  InputBufferScan& operator=(const InputBufferScan&) = delete;

  // Whether the input buffer takes part in the scan (a driver-run scan until it stops).
  static bool TakesPart(const InputBufferExports& x) { return (x.KXGetBufferSizes() & 0xFFFF) != 0; }

  void feed(std::span<const uint8_t> bytes) { decoder_.feed(bytes); }

 private:
  void store(std::span<const uint16_t> words);

  const InputBufferExports& x_;
  plat::SharedMapping buffer_;
  int16_t* ring_ = nullptr;
  uint32_t ringSamples_ = 0;
  BinaryScanDecoder decoder_;
};

}  // namespace kx::scanhelper
