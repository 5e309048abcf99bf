// Sample-rate and burst-rate set-up.
#include "acquisition/display/sample_rate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "acquisition/device/device_groups.h"
#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

// Bounds a requested total rate to the family's limits and turns it into divisors. ApplySampleRate
// picks BoundPerChannel or BoundTotal; both overwrite requestedRate in the shared RateState and
// add a warning unless told to be quiet. Non-burst families then derive rateDivisor directly from
// the bounded rate, while burst families look for a burst value and divisor with SearchBurstPair.
// Both paths end in FinishDivisor, which needs the final rateDivisor to work out the display
// compression.
constexpr double kAboveFactor = 1.0000000000000004;
// Both factors leave a few rounding steps of slack around 1, so a request equal to its bound
// except for floating-point noise is neither changed nor warned about.
constexpr double kBelowFactor = 0.9999999999999996;
constexpr std::uint32_t kMaxQuotient = 32767;
// The burst divisor travels as 16 bits (the control block's list divisor, four hex digits).
constexpr std::uint64_t kMaxBurstDivisor = 0xFFFF;

void BoundPerChannel(RateState& s, const RateDevice& d, bool burst, bool quiet, RateResult& r) {
  const double n = std::max(1u, d.channels);
  const bool type1 = !IsModuleChain(d.code);
  double perMax = s.maxThroughput / n;
  if (type1) {
    perMax = 750000.0 / std::max(1u, s.minDivisor);
    // This replaces the clock ApplySampleRate chose from BurstClockFor, so a burst search that
    // follows works with 750000.
    s.baseClock = 750000.0;
  }
  bool silent = false;
  if (s.requestedRate > n * perMax * kAboveFactor) {
    const std::string bound = FormatRateValue(perMax, burst);
    // When request and bound print as the same text, a warning would tell the user nothing; the
    // rate is still lowered.
    silent = type1 && FormatRateValue(s.requestedRate / n, burst) == bound;
    if (!quiet && !silent) r.warnings.push_back({RateWarningId::reducedPerChannel, bound});
    s.requestedRate = n * perMax;
  }
  const double perMin = perMax / 32767.0;
  if (s.requestedRate < n * perMin * kBelowFactor) {
    const std::string bound = FormatRateValue(perMin, burst);
    const bool equal = type1 && FormatRateValue(s.requestedRate / n, burst) == bound;
    if (!quiet && !silent && !equal) r.warnings.push_back({RateWarningId::raisedPerChannel, bound});
    s.requestedRate = n * perMin;
  }
}

void BoundTotal(RateState& s, bool burst, bool quiet, RateResult& r) {
  const double minDivisor = std::max(1u, s.minDivisor);
  const double max = burst ? s.baseClock / minDivisor : s.maxThroughput;
  if (s.requestedRate > max * kAboveFactor) {
    if (!quiet) r.warnings.push_back({RateWarningId::reduced, FormatRateValue(max, burst)});
    s.requestedRate = max;
  }
  double min = s.maxThroughput / 32767.0;
  if (burst) {
    // The slowest rate pairs the last divisor of the first search range, 2 x minDivisor - 1, with
    // the largest quotient. With a 16 MHz clock and minDivisor 400 that is 16000000 / (799 x
    // 32767), about 0.61; with minDivisor 1 it would be about 488, so the next line caps it at 1.
    const double span = static_cast<double>((2 * s.minDivisor - 1) % 65536) * 32767.0;
    min = std::min(span > 0 ? s.baseClock / span : 1.0, 1.0);
  }
  // The negated test also catches a NaN request, which compares false and so becomes the minimum.
  if (!(s.requestedRate >= min * kBelowFactor)) {
    if (!quiet) r.warnings.push_back({RateWarningId::raised, FormatRateValue(min, burst)});
    s.requestedRate = min;
  }
}

void FinishDivisor(RateState& s, const RateDevice& d) {
  s.skipColumns = SkipColumnsFor(d.skipFactor, s.rateDivisor);
  s.displayCompression = DisplayCompressionFor(s.skipColumns, d.compressionSetting);
}

}  // namespace

bool IsBurstFamily(const DeviceGroups& g) { return g.t0Protocol || g.series91x; }

double BurstClockFor(const DeviceGroups& g) {
  if (g.usbTextList) return 750000.0;
  if (g.series91x) return 14400.0;
  if (g.t0Protocol) return 14745600.0;
  return 16000000.0;
}

// Tries each d of a range, rounds t / d to the nearest q and keeps the pair whose product misses t
// by least; an exact hit ends the range. For t = 100 and f = 3, d = 3 gives 33 with a miss of 1,
// then d = 4 gives 25 exactly, so (4, 25) is returned.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SearchBurstPair(std::uint64_t t, std::uint32_t f) {
  if (f == 0) f = 1;
  if (t == 0) t = 1;
  for (std::uint64_t start = f;; start *= 2) {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> best;
    std::uint64_t bestR = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t lastQ = 0;
    for (std::uint64_t d = start; d < 2 * start && d <= kMaxBurstDivisor; ++d) {
      std::uint64_t q = t / d, r = t % d;
      lastQ = q;
      if (r == 0) {
        best = {static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(std::min<std::uint64_t>(q, UINT32_MAX))};
        bestR = 0;
        break;
      }
      if (2 * r > d) {
        r = d - r;
        ++q;
        lastQ = q;
      }
      // The strict comparison keeps the smallest d among equal misses.
      if (q <= kMaxQuotient && r < bestR) {
        best = {static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(q)};
        bestR = r;
      }
    }
    // q falls as d grows, so a last q that is still too large calls for larger divisors. For t =
    // 16000000 and f = 1 the ranges double until d = 512 gives 31250.
    if (lastQ > kMaxQuotient && 2 * start < 32768) continue;
    // An exact hit is stored without checking q, so an oversized one has to be rejected here.
    if (best && best->second > kMaxQuotient) return std::nullopt;
    return best;
  }
}

std::uint32_t SkipColumnsFor(std::uint32_t skipFactor, std::uint32_t rateDivisor) {
  // Rounds the quotient up: a skip factor of 10 with divisor 4 gives 9 / 4 + 1 = 3.
  return (std::max(1u, skipFactor) - 1) / std::max(1u, rateDivisor) + 1;
}

std::uint32_t DisplayCompressionFor(std::uint32_t c, std::uint32_t k) {
  c = std::max(1u, c);
  // With c = 4 and k = 10 this is 24 / 8 x 4 = 12, the upper of two equally near multiples; k = 1
  // gives 0, which the next line raises to 4.
  std::uint64_t v = (std::uint64_t{c} + 2ull * k) / (2ull * c) * c;
  if (v == 0) v = c;
  if (v > 65536) v -= c;
  return static_cast<std::uint32_t>(v);
}

std::uint32_t SamplesPerTickFor(double rate, std::uint32_t rateDivisor, bool frequencySignBit, bool scanStarted) {
  const double m = frequencySignBit ? rateDivisor : 1;
  const double clock = scanStarted ? 18.2 : 64.0;
  const double v = std::trunc(rate * m / clock);
  return v <= 0 ? 0 : static_cast<std::uint32_t>(std::min(v, 4294967295.0));
}

double PerChannelRate(const RateState& s, unsigned channels) {
  if (channels == 0 || s.rateDivisor == 0) return 0;
  return s.maxThroughput / s.rateDivisor / channels;
}

RateResult ApplySampleRate(RateState& s, const RateDevice& d, bool quiet) {
  RateResult r;
  const bool burst = IsBurstFamily(d.groups);
  r.burst = burst;
  // The clock must be set before the bounds, because BoundTotal derives its limits from it.
  if (burst) s.baseClock = BurstClockFor(d.groups);
  if (RatePerChannel(d.code, d.groups)) {
    BoundPerChannel(s, d, burst, quiet, r);
  } else {
    BoundTotal(s, burst, quiet, r);
  }
  s.shownRate = s.requestedRate;
  const unsigned channels = std::max(1u, d.channels);

  if (!burst) {
    double k = d.baudBitsPerSecond, m = 1, f = 20;
    if (IsModuleChain(d.code)) {
      k = 5.0;
      m = channels;
      f = std::max(1u, s.minDivisor);
    } else if (IsFFamily(d.code)) {
      f = s.minDivisor <= 1 ? 24 : 16.0 * s.minDivisor;
    } else {
      f = LinkBitsPerSample(d.code);
    }
    // What the divisor divides. The module chain and the F family make the maximum set for
    // them; a line family streams at its line's speed whatever maximum the user set, which then
    // only bounds the rate: the divisor never gives more than that maximum.
    const bool lineFamily = !IsModuleChain(d.code) && !IsFFamily(d.code);
    const double throughput = lineFamily ? k * (1.0 / f) : s.maxThroughput;
    const double exact = std::trunc(m * k / (f * s.requestedRate));
    std::uint32_t divisor = exact < 1 ? 1 : exact > kMaxQuotient ? kMaxQuotient : static_cast<std::uint32_t>(exact);
    // Truncation can only land low, so just the next divisor is compared, by rate and not by
    // quotient. With throughput 960 and a request of 392 the quotient is 2.45, yet 3 wins: 320 is
    // 72 away, 480 is 88 away.
    if (divisor < kMaxQuotient &&
        std::fabs(s.requestedRate - throughput / (divisor + 1)) < std::fabs(throughput / divisor - s.requestedRate)) {
      ++divisor;
    }
    if (lineFamily && s.maxThroughput > 0 && throughput / divisor > s.maxThroughput * kAboveFactor) {
      // Rounding up keeps the rate within the maximum: 960 against 400 gives 3, hence 320. The
      // factor stops noise in an exact quotient from adding one.
      const double least = std::ceil(throughput / (s.maxThroughput * kAboveFactor));
      divisor = static_cast<std::uint32_t>(std::min<double>(least, kMaxQuotient));
    }
    s.rateDivisor = divisor;
    r.throughput = throughput;
    FinishDivisor(s, d);
    return r;
  }

  const bool perChannelClock = d.groups.usbTextList && !d.groups.usb7;
  s.samplesPerTick = SamplesPerTickFor(s.requestedRate, s.rateDivisor, d.frequencySignBit, d.scanStarted);
  const double m = perChannelClock ? channels : 1;
  const auto target = static_cast<std::uint64_t>(std::max(1.0, std::trunc(m * s.baseClock / s.requestedRate)));
  auto pair = SearchBurstPair(target, s.minDivisor);
  // The target was truncated, so the true quotient lies between it and the next integer; both are
  // searched and the pair nearer the requested rate wins.
  const auto second = SearchBurstPair(target + 1, s.minDivisor);
  const auto rateOf = [&](std::pair<std::uint32_t, std::uint32_t> p) {
    return s.baseClock / (static_cast<double>(p.first) * p.second);
  };
  if (second && (!pair || std::fabs(rateOf(*second) - s.requestedRate) < std::fabs(rateOf(*pair) - s.requestedRate))) {
    pair = second;
  }
  if (pair) {
    s.rateDivisor = pair->second;
    s.burstValue = pair->first;
    // With the maximum rewritten for the chosen burst value, dividing it by rateDivisor gives the
    // rate made.
    s.maxThroughput = s.baseClock / pair->first * m;
  }
  r.listDivisor = s.burstValue;
  r.throughput = s.maxThroughput;
  FinishDivisor(s, d);
  return r;
}

}  // namespace kx::acq
