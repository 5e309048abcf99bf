// Scan framing and word assembly of the binary stream.
#include "helpers/scan_helper/binary_scan_decoder.h"

namespace kx::scanhelper {
namespace {

// Rebuilds scans byte by byte, keeping its state between feed calls, so a read may end anywhere,
// even inside a word.
constexpr uint16_t kGapFlag = 2;

}  // namespace

BinaryScanDecoder::BinaryScanDecoder(uint8_t resolutionMask, uint32_t wordsPerScan, ScanSink sink)
    : mask_(resolutionMask & 0xFE), words_(wordsPerScan), sink_(std::move(sink)) {
  scan_.reserve(words_);
}

void BinaryScanDecoder::feed(std::span<const uint8_t> bytes) {
  // With no words per scan the size test below would never match and scan_ would grow without end.
  if (words_ == 0) return;
  for (uint8_t byte : bytes) {
    const bool first = (byte & 1) == 0;
    if (first) {
      if (inScan_ && (haveA_ || !scan_.empty())) {
        ++dropped_;
        gapPending_ = true;
      }
      scan_.clear();
      inScan_ = true;
      haveA_ = true;
      a_ = byte;
      continue;
    }
    if (!inScan_) continue;
    if (!haveA_) {
      a_ = byte;
      haveA_ = true;
      continue;
    }
    // A fills bits 2 to 8 and B bits 9 to 15, its top bit flipped: mask 0xF8, A 0x10 and B 0x21
    // give 0x20 | 0xA000 = 0xA020.
    uint16_t word = static_cast<uint16_t>(((a_ & mask_) << 1) | (((byte ^ 0x81) & 0xFE) << 8));
    scan_.push_back(static_cast<uint16_t>(word & ~3u));
    haveA_ = false;
    if (scan_.size() == words_) {
      if (gapPending_) {
        for (uint16_t& w : scan_) w |= kGapFlag;
        gapPending_ = false;
      }
      sink_(scan_);
      scan_.clear();
      // Surplus bytes are skipped until the next first byte, which then counts no drop.
      inScan_ = false;
    }
  }
}

}  // namespace kx::scanhelper
