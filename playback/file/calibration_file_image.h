// The calibration file kept beside a recording with an older header (".CAL", exactly 336
// bytes, little-endian), 16 entries:
//   offset  size         content
//   0       16 x 5       unit tag of each channel (the first 5 bytes of its record's tag)
//   80      16 x f64     calibration slope of each channel
//   208     16 x f64     calibration intercept of each channel
// Example: entry 0 "Volt\0", slope 20/32768 (00 00 00 00 00 00 44 3F at 80), intercept 0.
// Also the volts per count an older header's input range and gain give a channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kx::pb {

inline constexpr std::size_t kCalibrationFileBytes = 336;
inline constexpr unsigned kCalibrationFileEntries = 16;
inline constexpr std::size_t kCalibrationTagBytes = 5;

struct CalibrationFileImage {
  std::array<std::array<char, kCalibrationTagBytes>, kCalibrationFileEntries> tags{};
  std::array<double, kCalibrationFileEntries> slopes{};
  std::array<double, kCalibrationFileEntries> intercepts{};

  std::vector<std::uint8_t> bytes() const;
  static CalibrationFileImage FromBytes(const std::uint8_t* bytes);  // 336 bytes
};

// An older header's input range and gain of one channel.
struct OlderChannelScale {
  double fullScaleMillivolts = 0;  // 0: none (5 V)
  double gain = 0;                 // the gain text's number; 0: empty (1)
};
// The volts per count of an older header's channel: full scale / gain / 8192.
double OlderInputSlope(const OlderChannelScale& scale);

}  // namespace kx::pb
