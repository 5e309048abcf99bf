// Family rate limits, the requested-rate clamp and the divisor-pair search.
#include "driver/link/sample_rate.h"

#include <algorithm>
#include <cmath>

#include "common/device_codes.h"

namespace kx::link {
namespace {

constexpr uint32_t kMaxMultiplier = 0x7FFF;

bool programmableClock(RateFamily f) { return f != RateFamily::other; }

// Port-rule letters whose non-programmable rate is a multiple of the application's rate
// multiplier.
constexpr uint8_t kMultiplierLetters[] = {0x02, 'd'};
bool takesRateMultiplier(uint8_t secondLetter) {
  return std::find(std::begin(kMultiplierLetters), std::end(kMultiplierLetters), secondLetter) !=
         std::end(kMultiplierLetters);
}

// Text family's total throughput: 10000 samples per second, 11000 with exactly 11 channels.
double textLimit(uint32_t n) { return n == 11 ? 11000.0 : 10000.0; }

// Lowest rate the family produces; for families that take the request as it is, a request that
// is not a positive number gets the maximum rate instead (it would divide by zero).
double minimumRate(const RateState& s, double requested) {
  switch (s.family) {
    case RateFamily::series91x: return s.clockBase / 128.0;
    case RateFamily::text: return s.clockBase / 65535.0;
    case RateFamily::t0: return s.clockBase / 32768.0;
    case RateFamily::other: break;
  }
  return requested > 0 ? requested : s.maxRate;
}

// The 'F' family scans at the port speed over 24 with its divisor d = 1, and over 16 x d with
// d = 2 up to the slowest divisor, the low 28 bits of fClockWord.
uint32_t fSlowestDivisor(const RateState& s) { return std::max<uint32_t>(1, s.fClockWord & 0x0FFFFFFF); }
double fRate(const RateState& s, uint32_t d) { return d == 1 ? s.portSpeed / 24.0 : s.portSpeed / (16.0 * d); }

// The 'F' family's limits follow the speed its port really runs at.
void useFPortSpeed(RateState& s) {
  if (ratesFollowPortDivisor(s.code) && s.portSpeed > 0) s.maxRate = s.portSpeed / 24.0;
}

// kx_maximum_rate of the 'F' family: the divisor whose rate is nearest to the request (the
// fastest for a request at or above the maximum, or one that is not a positive number), and
// that rate.
double fMaximumRate(RateState& s, double requested) {
  uint32_t d = 1;
  if (requested > 0 && requested < s.maxRate) {
    const uint32_t slowest = fSlowestDivisor(s);
    const double exact = s.portSpeed / (16.0 * requested);
    const auto lower = static_cast<uint32_t>(std::clamp(std::floor(exact), 1.0, static_cast<double>(slowest)));
    const uint32_t upper = std::min(lower + 1, slowest);
    d = std::fabs(fRate(s, lower) - requested) <= std::fabs(fRate(s, upper) - requested) ? lower : upper;
  }
  s.rateDivisor = d;
  s.lastMaximumRate = fRate(s, d);
  return s.lastMaximumRate;
}

// Multiplier of one divisor: ticks / j rounded, a remainder above j / 2 taking the next one.
uint32_t multiplierFor(uint32_t ticks, uint32_t j) {
  uint32_t m = ticks / j;
  uint32_t r = ticks % j;
  return 2 * static_cast<uint64_t>(r) > j ? m + 1 : m;
}

}  // namespace

RateLimits rateLimitsFor(RateFamily family, uint8_t secondLetter, double baudReal, bool tcpBuild) {
  switch (family) {
    case RateFamily::series91x:
      if (tcpBuild) return {14400.0, 14400.0 / 3.0};
      return {14400.0, 14400.0 / std::ceil(14400.0 / (baudReal * 0.05))};
    case RateFamily::text: return {750000.0, 10000.0};
    case RateFamily::t0: return {14745600.0, baudReal / 32.0};
    case RateFamily::other: break;
  }
  return {16000000.0, baudReal / linkBitsPerSampleOf(secondLetter)};
}

DivisorPair searchDivisorPair(uint32_t ticks, uint32_t firstDivisor) {
  DivisorPair best;
  uint64_t bestError = UINT64_MAX;
  uint64_t c = std::max<uint32_t>(1, firstDivisor);
  for (;;) {
    const uint64_t end = 2 * c;
    // Divisors below ticks / 32767.5 give multipliers above 0x7FFF: start past them.
    uint64_t j = std::max<uint64_t>(c, (2 * static_cast<uint64_t>(ticks)) / (2 * kMaxMultiplier + 1));
    while (j > c && multiplierFor(ticks, static_cast<uint32_t>(j - 1)) <= kMaxMultiplier) --j;
    for (; j < end; ++j) {
      uint32_t m = multiplierFor(ticks, static_cast<uint32_t>(j));
      if (m > kMaxMultiplier || m == 0) continue;
      uint64_t product = j * m;
      uint64_t error = product > ticks ? product - ticks : ticks - product;
      if (error < bestError) {
        bestError = error;
        best = {static_cast<uint32_t>(j), m, true};
        if (error == 0) return best;
      }
    }
    if (best.found || end > kMaxMultiplier) return best;
    c = end;
  }
}

double maximumRate(RateState& s, double requested) {
  useFPortSpeed(s);
  if (ratesFollowPortDivisor(s.code)) return fMaximumRate(s, requested);
  if (s.family == RateFamily::text) {
    uint32_t n = std::max<uint32_t>(1, s.listLength);
    s.maxRate = s.clockBase / std::ceil(s.clockBase / (textLimit(n) / n));
  }
  double r;
  if (!(requested <= s.maxRate))
    r = s.maxRate;  // above the maximum, or not a number
  else
    r = std::max(requested, minimumRate(s, requested));
  if (!(r > 0)) r = s.maxRate;
  s.rateDivisor = static_cast<uint32_t>(std::floor(s.clockBase / r + 0.5));
  if (s.rateDivisor == 0) s.rateDivisor = 1;
  const double result = hasProgrammableClock(s.code) ? s.clockBase / s.rateDivisor : s.maxRate;
  s.lastMaximumRate = result;
  return result;
}

double sampleRate(RateState& s, double requested, bool serialBuild) {
  useFPortSpeed(s);
  const bool programmable = programmableClock(s.family);
  const uint32_t divisor = std::max<uint32_t>(1, s.rateDivisor);
  double upper = programmable ? s.clockBase / divisor : s.maxRate;
  if (!(requested <= upper)) requested = upper;
  if (serialBuild && s.family == RateFamily::text) {
    uint32_t n = std::max<uint32_t>(1, s.listLength);
    if (10000.0 / n < requested) requested = textLimit(n) / n;
  }
  double lower = programmable ? s.clockBase / (static_cast<uint16_t>(2 * divisor - 1) * 32767.0)
                              : s.maxRate * (1.0 / 32767.0);
  if (!(requested >= lower)) requested = lower;
  double result = 0;
  if (programmable) {
    const uint32_t o = static_cast<uint32_t>(std::floor(s.clockBase / requested));
    DivisorPair chosen;
    double chosenDistance = 0;
    for (uint32_t ticks : {o, o + 1}) {
      DivisorPair p = searchDivisorPair(ticks, divisor);
      if (!p.found) continue;
      double distance = std::fabs(s.clockBase / (static_cast<double>(p.divisor) * p.multiplier) - requested);
      if (!chosen.found || distance < chosenDistance) {
        chosen = p;
        chosenDistance = distance;
      }
    }
    if (chosen.found) {
      s.rateMultiplierPair = chosen.divisor;
      s.rateMultiplierOut = chosen.multiplier;
    }
    result = s.clockBase / (static_cast<double>(s.rateMultiplierPair) * s.rateMultiplierOut);
    if (s.tcpBuild) s.burstDivisor = s.rateMultiplierPair;
  } else {
    // A multiplier of 0 (no application scan started yet) counts as 1.
    uint32_t k = takesRateMultiplier(s.secondLetter) ? std::max<uint32_t>(1, s.rateMultiplier) : 1;
    uint32_t m = static_cast<uint32_t>(std::floor(k * s.maxRate / requested));
    if (m == 0) m = 1;
    if (m < kMaxMultiplier && std::fabs(s.maxRate / (m + 1) - requested) < std::fabs(s.maxRate / m - requested)) ++m;
    s.rateMultiplierOut = m;
    s.rateMultiplierPair = 1;
    result = s.maxRate / m;
  }
  s.achievedRate = result;
  return result;
}

void applyTextListLimit(RateState& s, uint32_t n) {
  if (s.family != RateFamily::text || n == 0) return;
  double limit = textLimit(n);
  uint32_t needed = static_cast<uint32_t>(std::ceil(s.clockBase * n / limit));
  if (s.rateDivisor < needed) {
    s.rateDivisor = needed;
    maximumRate(s, s.clockBase / s.rateDivisor);
    sampleRate(s, s.achievedRate, true);
  }
  if (n * s.achievedRate > limit) {
    s.rateMultiplierOut = 1;
    s.rateDivisor = 75 * n;
    s.burstDivisor = 75 * n;
    s.achievedRate = limit / n;
  }
}

}  // namespace kx::link
