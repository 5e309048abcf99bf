// Output rates of analog-output playback.
#include "playback/dac/rate_divisors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kx::pb::dac {

namespace {

// Turns a wanted output rate into whole numbers a device can be set to, and formats numbers for
// display. For a driver device, ClockOf gives the clock and divisor limits, and
// ComputeRateDivisors searches for a divisor and count whose product matches the clock ticks per
// output point. BoardTimerFor does the same job for a board by plain division.
struct Search {
  std::uint32_t divisor = 0;
  std::uint32_t count = 0;
};

// Rounded to nearest; a remainder of exactly half rounds down.
std::uint64_t RoundedQuotient(std::uint64_t target, std::uint64_t m) {
  const std::uint64_t q = target / m, r = target % m;
  return 2 * r > m ? q + 1 : q;
}

// The first divisor in [m0, 2 m0) with the smallest error for `target`, m0 doubled until the
// count of the last divisor tried fits the device's repeat count.
Search SearchDivisor(std::uint64_t target, std::uint64_t m0) {
  for (;;) {
    Search best;
    std::uint64_t bestError = ~0ull, lastCount = 0;
    for (std::uint64_t m = m0; m < 2 * m0; ++m) {
      lastCount = RoundedQuotient(target, m);
      const std::uint64_t product = m * lastCount;
      const std::uint64_t error = product > target ? product - target : target - product;
      // Strictly smaller, so of equally good divisors in a pass the smallest is kept.
      if (error < bestError) {
        bestError = error;
        best = {static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(lastCount)};
        if (error == 0) break;
      }
    }
    if (lastCount <= kMaxBurstCount) return best;
    m0 *= 2;
  }
}

}  // namespace

DacClock ClockOf(signed char revision, std::uint16_t deviceId, std::uint32_t parameterDivisor) {
  DacClock c;
  // The signed compare puts revision characters from 0x80 up below 0x43, so they get the 16 MHz
  // clock.
  if (revision >= 0x43) {
    c.clock = 24000000.0;
    c.minDivisor = 289;
  }
  if (deviceId > 8) c.minDivisor = 64;
  c.startDivisor = std::max(parameterDivisor, c.minDivisor);
  return c;
}

RateDivisors ComputeRateDivisors(const DacClock& clock, double requestedRate) {
  RateDivisors r;
  r.request = requestedRate;
  const double maximum = clock.clock / clock.minDivisor;
  if (maximum < r.request) {
    r.request = maximum;
    r.reduced = true;
  }
  const auto base = static_cast<std::uint64_t>(clock.clock / r.request);
  const std::uint64_t m0 =
      r.request <= clock.clock / clock.startDivisor ? clock.startDivisor : clock.minDivisor;
  // The tick count was cut to a whole number, so it and the next one are both tried and the nearer
  // rate wins. At 16 MHz and 1000 points a second the base is 16000, which 200 times 80 meets
  // exactly.
  const Search first = SearchDivisor(base, m0);
  const Search second = SearchDivisor(base + 1, m0);
  const auto rateError = [&](const Search& s) {
    return std::fabs(clock.clock / (static_cast<double>(s.divisor) * s.count) - r.request);
  };
  const Search& chosen = rateError(second) < rateError(first) ? second : first;
  r.divisor = chosen.divisor;
  r.count = chosen.count;
  return r;
}

BoardTimer BoardTimerFor(double interval) {
  const auto t = static_cast<std::uint64_t>(std::min(interval, 1000.0) * 1250000.0 + 0.5);
  BoardTimer b;
  // An interval of 0.1 s is 125000 ticks: prescaler 3 and divisor 125000 / 4 = 31250, so the
  // divisor stays within 32768. The 1000 s cap keeps the prescaler within 16 bits.
  b.prescaler = t <= 32768 ? 0 : static_cast<std::uint32_t>(t / 32768);
  b.divisor = static_cast<std::uint32_t>(t / (b.prescaler + 1));
  // The shortest interval is thus 13 ticks, or 10.4 microseconds.
  if (b.prescaler == 0) b.divisor = std::max<std::uint32_t>(b.divisor, 13);
  b.interval = b.divisor * static_cast<double>(b.prescaler + 1) * 0.0000008;
  return b;
}

FixedPointText FormatFixedPoint(double value, int digits) {
  const double v = std::fabs(value);
  const double scale = std::pow(10.0, digits);
  if (v < 1.0 / scale) return {"." + std::string(digits, '0'), -1};
  int whole = v >= 1.0 ? static_cast<int>(std::floor(std::log10(v))) + 1 : 0;
  std::uint64_t rounded = 0;
  if (whole <= digits) {
    rounded = static_cast<std::uint64_t>(std::llround(v * std::pow(10.0, digits - whole)));
    if (rounded >= static_cast<std::uint64_t>(scale)) {  // rounding carried into a new digit
      // With six digits, 9.9999999 first rounds to 1000000; redone with two whole digits it reads
      // 10.0000.
      ++whole;
      if (whole <= digits) rounded = static_cast<std::uint64_t>(std::llround(v * std::pow(10.0, digits - whole)));
    }
  }
  if (whole > digits) {
    const std::string integer = std::to_string(static_cast<std::uint64_t>(std::floor(v)));
    return {integer.substr(0, digits) + "*", 1};
  }
  std::string text = std::to_string(rounded);
  // Small fractions need their leading zeros back: 0.05 gives 50000, padded to 050000 and shown as
  // .050000.
  text.insert(0, digits - text.size(), '0');
  text.insert(whole, ".");
  return {text, 0};
}

}  // namespace kx::pb::dac
