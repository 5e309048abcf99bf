// Frequency-to-value detector of one frequency channel: finds rising (or falling) crossings of
// a hysteresis band in the raw sample words, measures the period in frames and turns it into a
// rate value (0x20000 / period) averaged over a window of frames.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "stream/calibration.h"
#include "stream/family_profile.h"

namespace kx::stream {

class FrequencyDetector {
 public:
  // trigger: level in the low 16 bits (signed), hysteresis in bits 16-29, falling edges in bit
  // 30. window: frames averaged (0 means 1). cal: the channel's calibration when the family
  // has one (thresholds are then moved into the raw domain).
  void setup(uint32_t trigger, uint32_t window, const FamilyProfile& family,
             std::optional<Calibration> cal);

  // One frame's raw word c at running frame number; returns the output (0..0xFFFF).
  uint32_t step(int32_t c, uint32_t frameNumber);

  int32_t low() const { return low_; }
  int32_t high() const { return high_; }

 private:
  void writeEntries(uint32_t value, uint32_t count);
  uint32_t estimate(uint32_t framesSinceEdge) const;
  void dropOldest();

  int state_ = 0;
  int polarity_ = 1;
  int32_t low_ = 0;
  int32_t high_ = 0;
  uint32_t lastEdgeFrame_ = 0;
  bool firstPeriodPending_ = false;
  std::vector<uint32_t> window_;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
  uint32_t valid_ = 0;
  uint64_t sum_ = 0;
  uint32_t lastOutput_ = 0;
};

}  // namespace kx::stream
