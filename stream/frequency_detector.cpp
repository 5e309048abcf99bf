// Edge detection with hysteresis and period averaging for frequency channels.
#include "stream/frequency_detector.h"

#include <algorithm>

namespace kx::stream {
namespace {

// Turns a channel's samples into a rate, one output per frame. Setup derives two thresholds and
// empties the window; each step then runs an edge state machine in which the signal must pass
// below the low threshold before reaching the high one counts as an edge. The frames between two
// edges give a rate of 0x20000 / period, entered once per frame of the period into a ring whose
// mean is the output. Setup must come first, since it sizes the ring.
constexpr uint32_t kRateScale = 0x20000;

int32_t MaximumRawValue(const FamilyProfile& family) {
  // Mask 0xF8 gives 0x7FF0 and mask 0xFE gives 0x7FFC.
  return family.base ? ((family.mask | 0x3F80) << 1) : 0x7FF0;
}

// Moves a threshold from the calibrated domain into raw words. A gain of 0 (no calibration
// read) leaves the threshold as it stands instead of dividing by zero.
int64_t ToRaw(int64_t value, const FamilyProfile& family, std::optional<Calibration> cal) {
  if (!cal || cal->gain == 0) return value;
  // A gain of 0x8000 is unity; the 64-bit product cannot overflow for the 16-bit levels used here.
  int64_t raw = value * 0x8000 / cal->gain;
  if (family.t0) raw -= cal->offset;
  return raw;
}

}  // namespace

void FrequencyDetector::setup(uint32_t trigger, uint32_t window, const FamilyProfile& family,
                              std::optional<Calibration> cal) {
  int32_t level = static_cast<int16_t>(trigger & 0xFFFF);
  int32_t h = static_cast<int32_t>((trigger >> 16) & 0x3FFF);
  bool falling = (trigger & (1u << 30)) != 0;
  int64_t a = ToRaw(level - h, family, cal);
  int64_t b = ToRaw(level + h, family, cal);
  int32_t maxRaw = MaximumRawValue(family);
  // A falling edge is handled as a rising one of the negated signal, so the thresholds swap: level
  // 400 with h 100 gives low -500 and high -300. The limits keep both thresholds reachable at the
  // ends of the raw range.
  if (falling) {
    polarity_ = -1;
    low_ = static_cast<int32_t>(-std::min<int64_t>(b, maxRaw - 1));
    high_ = static_cast<int32_t>(-std::max<int64_t>(a, -32768));
  } else {
    polarity_ = 1;
    low_ = static_cast<int32_t>(std::max<int64_t>(a, -32767));
    high_ = static_cast<int32_t>(std::min<int64_t>(b, maxRaw));
  }
  window_.assign(window == 0 ? 1 : window, 0);
  state_ = 0;
  write_ = read_ = valid_ = 0;
  sum_ = 0;
  lastOutput_ = 0;
  lastEdgeFrame_ = 0;
  firstPeriodPending_ = false;
}

// The caller limits count to the free slots; more would overwrite entries still in the sum.
void FrequencyDetector::writeEntries(uint32_t value, uint32_t count) {
  const uint32_t w = static_cast<uint32_t>(window_.size());
  for (uint32_t i = 0; i < count; ++i) {
    sum_ += value;  // the slot is free, so it holds 0
    window_[write_] = value;
    write_ = (write_ + 1) % w;
    ++valid_;
  }
}

void FrequencyDetector::dropOldest() {
  if (valid_ == 0) return;
  sum_ -= window_[read_];
  window_[read_] = 0;
  read_ = (read_ + 1) % window_.size();
  --valid_;
}

// With f frames since the last edge, the rate can be at most 0x20000 / (f + 1), so the output
// sinks when edges stop. With f = 7, the bound is 16384; three entries of 32768 left give (98304 +
// 7 * 16384) / 10 = 21299.
uint32_t FrequencyDetector::estimate(uint32_t f) const {
  uint64_t bound = kRateScale / (uint64_t{f} + 1);
  if (valid_ == 0) return static_cast<uint32_t>(std::min<uint64_t>(lastOutput_, bound));
  uint64_t mean = sum_ / valid_;
  if (mean < bound) return static_cast<uint32_t>(mean);
  return static_cast<uint32_t>((sum_ + uint64_t{f} * bound) / (uint64_t{f} + valid_));
}

uint32_t FrequencyDetector::step(int32_t c, uint32_t frame) {
  const int32_t e = polarity_ * c;
  uint64_t out = lastOutput_;
  switch (state_) {
    case 0:
      if (e < low_) state_ = 1;
      break;
    case 1:
      if (e >= high_) {
        state_ = 2;
        lastEdgeFrame_ = frame;
      }
      break;
    case 2:
      if (e < low_) {
        state_ = 3;
        firstPeriodPending_ = true;
      }
      break;
    case 3:
    case 4:
      if (state_ == 3 && e >= high_) {
        // Unsigned subtraction survives a wrap of the frame number, and the minimum of 1 prevents
        // a division by zero.
        uint32_t period = std::max<uint32_t>(frame - lastEdgeFrame_, 1);
        lastEdgeFrame_ = frame;
        state_ = 4;
        uint32_t rate = kRateScale / period;
        const uint32_t w = static_cast<uint32_t>(window_.size());
        uint32_t k = std::min(w - valid_, period);
        if (firstPeriodPending_) {
          // The window starts as if the frames before the first period had a rate of 0.
          std::fill(window_.begin(), window_.end(), 0);
          sum_ = 0;
          read_ = 0;
          // For a window of 10 and a period of 4, six zeros precede four entries of 32768, and the
          // first output is 13107.
          valid_ = write_ = w - k;
          firstPeriodPending_ = false;
        }
        writeEntries(rate, k);
        out = valid_ ? sum_ / valid_ : 0;
      } else {
        if (state_ == 4 && e < low_) state_ = 3;
        out = estimate(frame - lastEdgeFrame_);
      }
      break;
  }
  // One entry leaves per frame, edge or not, which frees the room the next period's entries need.
  dropOldest();
  lastOutput_ = static_cast<uint32_t>(std::min<uint64_t>(out, 0xFFFF));
  return lastOutput_;
}

}  // namespace kx::stream
