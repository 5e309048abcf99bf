// The server's calibration copy (164 bytes, the layout of the driver's calibration buffer) and
// the 15-bit fixed-point calibration of raw sample words for the T0 and 91x families.
//
// | offset | size   | T0 families              | 91x families                    |
// |--------|--------|--------------------------|---------------------------------|
// | 0      | 4      | leading bytes            | leading bytes                   |
// | 4      | 40 x 2 | i16 offsets, index 0..39 | u16 gains, index 0..79          |
// | 84     | 40 x 2 | u16 gains, index 0..39   |                                 |
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "stream/family_profile.h"

namespace kx::stream {

inline constexpr uint32_t kCalibrationCopyBytes = 164;

struct Calibration {
  int32_t offset = 0;      // added before the gain (T0 only)
  uint32_t gain = 0x8000;  // 15-bit fixed point: 0x8000 = 1.0
};

struct CalibrationCopy {
  std::array<uint8_t, kCalibrationCopyBytes> bytes{};

  // Offset and gain of the channel with scan-list word w, or nothing when the family has no
  // calibration or the word's index lies outside the copy.
  std::optional<Calibration> forChannel(const FamilyProfile& family, uint16_t channelWord) const;
};

inline int32_t ClampSample(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, -32768, 32767));
}

// (v + offset) x gain >> 15, clamped to a signed 16-bit value.
inline int32_t ApplyCalibration(const Calibration& cal, int64_t value) {
  return ClampSample(((value + cal.offset) * static_cast<int64_t>(cal.gain)) >> 15);
}

}  // namespace kx::stream
