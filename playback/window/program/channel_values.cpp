// Channel gains, reduced rate fractions and the per-channel output header.
#include "playback/window/program/channel_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/byte_order.h"

namespace kx::pb {

namespace {

// Turns gain codes, calibration slopes and scan intervals into the gain, the readout decimals and
// the 512-byte header of a channel's output. The functions keep no state and share just this
// constant table. Its order is the code itself: entries 0 to 15 serve a clear high gain bit, 16 to
// 31 a set one.
constexpr std::array<std::uint32_t, 32> kGainTable = {
    1,   2,   5,    10,   50,   100,  500,  1000,  4,    8,     20,    200, 10000, 100000, 40, 80,
    16,  32,  64,   128,  256,  512,  400,  800,   1024, 2048,  2000,  5000, 20000, 5000, 10000, 2500};

// Longer text is cut and no terminator is written. The zero-filled header supplies it: a title of
// 95 characters ends at 354, leaving 355 zero before the annotation.
void PutText(std::array<std::uint8_t, 512>& out, std::size_t at, const std::string& text, std::size_t most) {
  const std::size_t n = std::min(text.size(), most);
  std::memcpy(out.data() + at, text.data(), n);
}

}  // namespace

std::uint32_t GetChannelGain(const ChannelRecord& record) {
  const unsigned index = ((record.channelMode & kGainHighBit) ? 16u : 0u) + (record.gainRange & kGainLowMask);
  return kGainTable[index];
}

int ChannelReadoutDecimals(const ChannelRecord& record) {
  const double slope = std::fabs(record.calSlope);
  // The logarithm of zero is infinite and cannot become an int.
  if (slope == 0 || !std::isfinite(slope)) return 0;
  // A slope of 0.05 has floor(log10) = -2, so 2 decimals.
  return std::max(0, -static_cast<int>(std::floor(std::log10(slope))));
}

int TimeReadoutDecimals(double scanInterval, bool milliseconds, double durationScans) {
  const double interval = milliseconds ? scanInterval * 1000 : scanInterval;
  if (!(interval > 0)) return 0;
  int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(32 * interval))));
  const double duration = std::max(0.0, durationScans * interval);
  const int digits = duration < 1 ? 1 : static_cast<int>(std::floor(std::log10(duration))) + 1;
  // With an interval of 0.001 there are 5 decimals. A duration of 10000 has 5 digits, and 5 + 1 +
  // 5 exceeds 10, so 4 remain.
  if (digits + 1 + decimals > 10) decimals = std::max(0, 10 - 1 - digits);
  return decimals;
}

std::array<std::uint8_t, 512> BuildChannelOutputHeader(const ChannelHeaderValues& v) {
  std::array<std::uint8_t, 512> out{};
  const double unit = v.milliseconds ? 1000.0 : 1.0;
  const double perPoint = v.compression * v.sampleInterval * unit;
  storeLe<float>(out, 0, v.pointsPerChannel);
  storeLe<float>(out, 4, perPoint != 0 ? static_cast<float>(1.0 / perPoint) : 0.0f);
  storeLe<float>(out, 8, static_cast<float>(2 * v.startSampleIndex * v.timePerByte * unit));
  storeLe<float>(out, 12, static_cast<float>(perPoint));
  storeLe<std::uint16_t>(out, 128, 1);
  storeLe<std::uint16_t>(out, 130, 3);
  storeLe<std::int16_t>(out, 134, -2);
  storeLe<std::int16_t>(out, 148, -2);
  PutText(out, 260, v.title, 95);
  PutText(out, 356, v.annotation, 23);
  PutText(out, 432, v.unitTag, 6);
  PutText(out, 448, v.milliseconds ? "ms" : "Secs", 4);
  return out;
}

}  // namespace kx::pb
