// Channel gains, reduced rate fractions and the per-channel output header.
#include "playback/window/channel_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/byte_order.h"

namespace kx::pb {

namespace {

// These are separate calculations that keep no state between calls: a gain looked up from bits of
// the channel record, a rate fraction brought within size limits, the decimals of a time readout,
// and a 512-byte output header. ReduceRateFraction also writes its result through its numerator
// argument.
constexpr std::array<std::uint32_t, 32> kGainTable = {
    1,   2,   5,    10,   50,   100,  500,  1000,  4,    8,     20,    200, 10000, 100000, 40, 80,
    16,  32,  64,   128,  256,  512,  400,  800,   1024, 2048,  2000,  5000, 20000, 5000, 10000, 2500};

// Longer text is cut without notice and no terminator is written; the caller keeps at + most
// within the 512 bytes.
void PutText(std::array<std::uint8_t, 512>& out, std::size_t at, const std::string& text, std::size_t most) {
  const std::size_t n = std::min(text.size(), most);
  std::memcpy(out.data() + at, text.data(), n);
}

}  // namespace

// The mode bit picks the upper half of the table and the range bits the entry within it: bit set
// and low part 3 gives index 19, gain 128.
std::uint32_t GetChannelGain(const ChannelRecord& record) {
  const unsigned index = ((record.channelMode & kGainHighBit) ? 16u : 0u) + (record.gainRange & kGainLowMask);
  return kGainTable[index];
}

std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b) {
  if (a < b) std::swap(a, b);
  while (b != 0) {
    const std::uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// A positive result is the denominator of an exact fraction, a negative one that of an
// approximation, and 0 means a zero denominator. With fewer than 30 records, 1000/3000 gives 1 and
// 3, while 150/1001 gives 19 and -127.
std::int32_t ReduceRateFraction(std::uint32_t& numerator, std::uint32_t denominator, unsigned records) {
  constexpr double kMaxNumerator = 131071;
  const std::uint32_t L = records >= 30 ? 1023 : 127;
  std::uint32_t N = numerator, D = denominator;
  if (D == 0) return 0;
  if (const std::uint32_t g = GreatestCommonDivisor(N, D); g > 1) {
    N /= g;
    D /= g;
  }
  if (D <= L && N <= kMaxNumerator) return static_cast<std::int32_t>(D);
  double n2 = 0, d2 = 0;
  if (D > L) {
    const double t = double{N} * L / D;
    if (N < D) {
      // Truncating, not rounding, keeps the denominator computed from n2 within L.
      n2 = std::trunc(t);
      if (n2 == 0) {
        numerator = 0;
        return -static_cast<std::int32_t>(L);
      }
      d2 = std::round(double{D} * n2 / N);
    } else {
      d2 = t > kMaxNumerator ? std::trunc(L * kMaxNumerator / t) : L;
      n2 = std::round(std::min(t, kMaxNumerator));
    }
  } else {
    d2 = std::min<double>(std::trunc(D * (kMaxNumerator / N)), L);
    if (d2 == 0) {
      numerator = 0x3FFFF;
      return -1;
    }
    n2 = std::round(double{N} * d2 / D);
  }
  std::uint32_t n = static_cast<std::uint32_t>(n2), d = static_cast<std::uint32_t>(d2);
  // Rounding can bring in a new common factor, so the pair is reduced again.
  if (const std::uint32_t g = GreatestCommonDivisor(n, d); g >= 2) {
    n /= g;
    d /= g;
  }
  numerator = n;
  return -static_cast<std::int32_t>(d);
}

// An interval of 0.001 gives 5 decimals. If the duration is 100000, its 6 digits and the point
// leave room for 3 within ten characters.
int TimeReadoutDecimals(double scanInterval, bool milliseconds, double durationScans) {
  const double interval = milliseconds ? scanInterval * 1000 : scanInterval;
  if (!(interval > 0)) return 0;
  int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(32 * interval))));
  const double duration = std::max(0.0, durationScans * interval);
  const int digits = duration < 1 ? 1 : static_cast<int>(std::floor(std::log10(duration))) + 1;
  if (digits + 1 + decimals > 10) decimals = std::max(0, 10 - 1 - digits);
  return decimals;
}

std::array<std::uint8_t, 512> BuildChannelOutputHeader(const ChannelHeaderValues& v) {
  // Zero-filled first, so unset fields and the bytes behind shorter texts are 0.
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
