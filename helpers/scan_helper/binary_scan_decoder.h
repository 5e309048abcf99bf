// Cuts the binary scan stream of a serial instrument into scans of 16-bit words (two bytes per
// word; bit 0 is clear only in the first byte of a scan). A scan broken off by the next scan's
// first byte is dropped; bytes before the first scan start are skipped.
//   word = (A & mask) << 1 | ((B ^ 0x81) & 0xFE) << 8, with the low two bits cleared
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kx::scanhelper {

class BinaryScanDecoder {
 public:
  using ScanSink = std::function<void(std::span<const uint16_t>)>;

  BinaryScanDecoder(uint8_t resolutionMask, uint32_t wordsPerScan, ScanSink sink);
  void feed(std::span<const uint8_t> bytes);
  uint64_t droppedScans() const { return dropped_; }

 private:
  uint8_t mask_;
  uint32_t words_;
  ScanSink sink_;
  std::vector<uint16_t> scan_;
  bool inScan_ = false;
  bool haveA_ = false;
  uint8_t a_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace kx::scanhelper
