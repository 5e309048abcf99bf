// Cuts the binary scan stream of a serial instrument into scans of 16-bit words (two bytes per
// word; bit 0 is clear only in the first byte of a scan). A scan broken off by the next scan's
// first byte (bytes lost on the line) is dropped, and the next scan passed on carries the gap
// flag 2 in the low bits of its words, as the acquisition server marks a lost frame: a reader
// that counts scans to tell time sees where scans are missing. Bytes before the first scan
// start are skipped.
//   word = (A & mask) << 1 | ((B ^ 0x81) & 0xFE) << 8, low two bits clear (or the gap flag)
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
  bool gapPending_ = false;  // a scan was dropped since the last one passed on
};

}  // namespace kx::scanhelper
