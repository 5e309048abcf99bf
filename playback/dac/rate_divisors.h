// Output rates of analog-output playback: the clock divisor and repeat count a driver device runs
// at for a requested rate, the output timer of a plug-in board driven through its ports, and the
// six-digit fixed-point text the dialog shows rates and ratios in.
#pragma once

#include <cstdint>
#include <string>

namespace kx::pb::dac {

inline constexpr int kMsgRateReduced = 124;  // "Sample rate was reduced to %s (maximum sample rate)."
inline constexpr std::uint32_t kMaxBurstCount = 32768;

// The output clock of a driver device and the divisors it allows.
struct DacClock {
  double clock = 16000000.0;         // 24 MHz for board revisions 0x43 and above
  std::uint32_t minDivisor = 193;    // 289 at 24 MHz, 64 for devices above 8
  std::uint32_t startDivisor = 193;  // the parameter file's divisor, at least minDivisor
};

// The clock of a device: `revision` is the board revision character (compared as signed),
// `deviceId` information word 2, `parameterDivisor` the parameter file's sample-rate divisor.
DacClock ClockOf(signed char revision, std::uint16_t deviceId, std::uint32_t parameterDivisor);

struct RateDivisors {
  std::uint32_t divisor = 0;  // dacBurstDivisor
  std::uint32_t count = 0;    // dacBurstCount
  double request = 0;         // the request after the device maximum was applied
  bool reduced = false;       // the request was lowered (message 124)
  // Seconds between output points as the device will run.
  double interval(const DacClock& c) const { return count * static_cast<double>(divisor) / c.clock; }
};

// ComputeRateDivisors: the divisor m and count whose product comes nearest to clock / request,
// the count at most 32768.
RateDivisors ComputeRateDivisors(const DacClock& clock, double requestedRate);

// The output timer of a plug-in board (1.25 MHz base): divisor, prescaler and the interval it
// gives, for an interval in seconds (at most 1000 s).
struct BoardTimer {
  std::uint32_t divisor = 0;    // command 3
  std::uint32_t prescaler = 0;  // command 4
  double interval = 0;
};
BoardTimer BoardTimerFor(double interval);

// FormatFixedPoint: the magnitude of `value` in `digits` significant digits with one decimal
// point ("1000.00"); more integer digits than that give the digits and "*" (result 1), a value
// below 10^-digits "." and zeros (result -1); else result 0.
struct FixedPointText {
  std::string text;
  int result = 0;
};
FixedPointText FormatFixedPoint(double value, int digits = 6);

}  // namespace kx::pb::dac
