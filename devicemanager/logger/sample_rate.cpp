// Rate arithmetic and rate fitting of the stand-alone logger.
#include "devicemanager/logger/sample_rate.h"

#include <cmath>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {

// B + 1 is the number of base clock ticks per burst clock tick, and a scan takes n + s + D of
// those. With 16 channels, no storage word, D = 32 and B = 15, that is 900 Hz * 16 / 48 = 300
// samples per second.
double ThroughputRate(int n, int s, int D, int B) {
  return BASE_CLOCK_HZ / (B + 1) * n / (n + s + D);
}

double PerChannelRate(int n, int s, int D, int B) {
  return BASE_CLOCK_HZ / (B + 1) / (n + s + D);
}

double SampleInterval(int n, int s, int D, int B) {
  return (n + s + D) / (BASE_CLOCK_HZ / (B + 1));
}

double PerChannelRate(const KX_913& c) {
  return PerChannelRate(c.channelCount, c.storageEnabled, c.srDivider, c.burstCounter);
}

double SampleInterval(const KX_913& c) {
  return SampleInterval(c.channelCount, c.storageEnabled, c.srDivider, c.burstCounter);
}

// The limits are tested before the cast because converting a double beyond int's range is
// undefined. Between them 2.5 becomes 2 and 3.5 becomes 4.
int RoundClamped(double x, int lo, int hi) {
  if (std::isnan(x)) return lo;
  if (x <= lo) return lo;
  if (x >= hi) return hi;
  return static_cast<int>(std::nearbyint(x));  // default rounding mode: halves to even
}

double FitSampleRate(KX_913& config, double desired) {
  if (desired < 0) desired = 1;
  if (config.channelCount < 1) config.channelCount = 1;
  const int n = config.channelCount;
  const int s = config.storageEnabled;

  int start = 0;
  // The expression is the counter at which the divider would fall to zero, so starting at 13 still
  // leaves room for a divider. For 16 channels at 300 Hz without a storage word it is 47, and the
  // search starts at 13 and stops at B = 15, D = 32.
  if (config.gainRangeSet == 0 && n * BASE_CLOCK_HZ / desired / (n + s) - 1 > 13) start = 13;

  int bestB = 0, bestD = 0;
  double bestError = BASE_CLOCK_HZ;
  for (int B = start; B <= MAX_BURST_COUNTER; ++B) {
    const int D = RoundClamped(n * BASE_CLOCK_HZ / desired / (B + 1) - (n + s), 0, MAX_SR_DIVIDER);
    const double error = std::fabs(ThroughputRate(n, s, D, B) - desired);
    // Strictly smaller, so among equal errors the lowest counter stays. When no error is below the
    // base clock, as for 50000 Hz, counter and divider both remain 0.
    if (error < bestError) {
      bestError = error;
      bestB = B;
      bestD = D;
    }
    if (error == 0) break;
  }

  const double fitted = ThroughputRate(n, s, bestD, bestB);
  // Written as a negated test so that an undefined rate is refused as well.
  if (!(fitted > 0 && fitted <= BASE_CLOCK_HZ)) return 0;
  config.sampleRate = fitted;
  config.srDivider = static_cast<std::int16_t>(bestD);
  config.burstCounter = static_cast<std::int16_t>(bestB);
  return fitted;
}

int ComputeBurstCounter(const KX_913& config, double desired, bool highRate) {
  const int n = std::max<int>(config.channelCount, 1) + config.storageEnabled;
  // The counter at which the largest divider would give the desired rate. For 16 channels at 1 Hz
  // without a storage word it is about 6.03, so highRate yields 7, while the other branch computes
  // 14399 and is held at 255.
  const double q = n * BASE_CLOCK_HZ / ((n + MAX_SR_DIVIDER) * desired) - 1;
  double result;
  if (highRate)
    result = q > 0 ? std::trunc(q) + 1 : 0;
  else
    result = std::max(0.0, std::trunc(BASE_CLOCK_HZ / desired - 1));
  if (result > MAX_BURST_COUNTER) return q < 256.05 ? MAX_BURST_COUNTER : -1;
  return static_cast<int>(result);
}

RateLimits SampleRateLimits(const KX_913& config) {
  const int n = config.channelCount + config.storageEnabled;
  RateLimits limits;
  limits.minimum = n * (BASE_CLOCK_HZ / (MAX_BURST_COUNTER + 1)) / (n + MAX_SR_DIVIDER);
  limits.maximum = n > 0 ? n * BASE_CLOCK_HZ / n : BASE_CLOCK_HZ;
  return limits;
}

void RescaleDivider(KX_913& config, int count, double desired) {
  config.channelCount = static_cast<std::int16_t>(count);
  const double clock = BASE_CLOCK_HZ / (config.burstCounter + 1);
  const int D = RoundClamped(clock * count / desired - count, 0, MAX_SR_DIVIDER);
  config.srDivider = static_cast<std::int16_t>(D);
  // With no channels and a zero divider the old rate stays, which avoids dividing zero by zero.
  if (count + D > 0) config.sampleRate = clock * count / (count + D);
}

std::optional<std::string> RateChangeWarning(double fitted) {
  if (fitted <= 2000) return std::nullopt;
  return std::string(fitted > 7200 ? kGapsWarning : kFastCardWarning);
}

std::optional<std::string> ConfigureWarning(double sampleRate) {
  if (sampleRate <= 7200) return std::nullopt;
  return std::string(kFastCardWarning);
}

std::string RateText(double hz) { return GeneralNumberText(hz, 7) + " Hz"; }

}  // namespace kx::dm
