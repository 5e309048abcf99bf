// Continuity check of the stored scans against the instrument's known scan sequence.
#include "bench/scan_sequence_check.h"

#include <algorithm>

namespace kx::bench {
namespace {

// Stored scans in a row that match no sent scan before the check stops (the expectation does
// not fit the stream, and searching on would only slow the reader down).
constexpr uint32_t kMaxMissesInARow = 256;

}  // namespace

ScanSequenceCheck::ScanSequenceCheck(size_t channels, uint16_t flagMask, ExpectedScan expected,
                                     uint64_t searchWindow)
    : channels_(channels),
      keep_(static_cast<uint16_t>(~flagMask)),
      expected_(std::move(expected)),
      window_(searchWindow),
      buffer_(channels) {}

bool ScanSequenceCheck::matches(uint64_t n, std::span<const int16_t> scan) {
  expected_(n, buffer_);
  for (size_t c = 0; c < channels_; ++c) {
    if ((scan[c] & keep_) != (buffer_[c] & keep_)) return false;
  }
  return true;
}

bool ScanSequenceCheck::find(uint64_t from, uint64_t to, std::span<const int16_t> scan, uint64_t* n) {
  for (uint64_t k = from; k < to; ++k) {
    if (matches(k, scan)) {
      *n = k;
      return true;
    }
  }
  return false;
}

void ScanSequenceCheck::check(std::span<const int16_t> scan, uint64_t scansSent) {
  if (gaveUp_ || scan.size() < channels_) return;
  uint64_t found = 0;
  if (!locked_) {
    // Any scan sent so far may be the first one the reader sees.
    if (find(0, scansSent, scan, &found)) {
      locked_ = true;
      next_ = found + 1;
      misses_ = 0;
      ++verified_;
    } else {
      ++corrupted_;
      gaveUp_ = ++misses_ >= kMaxMissesInARow;
    }
    return;
  }
  if (matches(next_, scan)) {
    ++next_;
    ++verified_;
    misses_ = 0;
    return;
  }
  ++breaks_;
  const uint64_t end = std::min(next_ + 1 + window_, std::max(scansSent, next_ + 1));
  if (find(next_ + 1, end, scan, &found)) {
    lost_ += found - next_;
    next_ = found + 1;
    misses_ = 0;
    return;
  }
  ++corrupted_;
  ++next_;
  gaveUp_ = ++misses_ >= kMaxMissesInARow;
}

}  // namespace kx::bench
