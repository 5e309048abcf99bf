// The rate dialogs' rules (see rate_rules.h).
#include "acquisition/control/rate_rules.h"

#include "acquisition/display/number_formats.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kx::acq {
namespace {

constexpr double kBurstClock = 750000;

enum : unsigned {
  kValueTooLow = 44, kValueTooHigh = 45, kValueIllegal = 46,
  kRateAtPreferences = 42, kRatePerChannelAtMaximum = 75, kMaximumRate = 140, kRateAtBaud = 141,
  kMaximumRatePerChannel = 417, kRatePerChannel = 425,
};

// A stored divisor of 0 counts as 1, so the rates below never divide by zero.
double Divisor(std::uint16_t d) { return d ? d : 1; }

}  // namespace

// A divisor of 0 falls back to 150, giving 5000. With 11 channels the total is 5500, so each still
// gets 500, as with 10 channels.
double BurstTotal(const RateContext& ctx) {
  const double total = kBurstClock / (ctx.maxUsbBurstDivisor ? ctx.maxUsbBurstDivisor : 150);
  return ctx.channels == 11 ? 1.1 * total : total;
}

// Rounding up keeps the resulting rate at or below each channel's share: divisor 150 and 4
// channels give 1250 each, hence 600.
std::uint32_t AutomaticDivisor(const RateContext& ctx) {
  const double n = ctx.channels ? ctx.channels : 1;
  return static_cast<std::uint32_t>(std::ceil(kBurstClock / (BurstTotal(ctx) / n)));
}

double ShownMaximumPerChannel(const RateContext& ctx) {
  if (ctx.autoMaximumRate && ctx.slowRateAllowed) return ctx.sampleClock / AutomaticDivisor(ctx);
  return ctx.sampleClock / Divisor(ctx.sampleRateDivisor);
}

// The slowest rate divides the clock by a further 32767: at clock 750000 and divisor 150 that
// spans 6.5534 s, so longer scan intervals are refused.
bool SlowRateAllowed(const RateContext& ctx, double scanInterval, bool anyRmsOrFrequency) {
  if (anyRmsOrFrequency || ctx.sampleClock <= 0) return false;
  return Divisor(ctx.sampleRateDivisor) * 32767 / ctx.sampleClock >= scanInterval;
}

RateBounds SampleRateBounds(const RateContext& ctx) {
  RateBounds b;
  if (ctx.letter1() && ctx.autoMaximumRate) {
    b.max = ShownMaximumPerChannel(ctx);
    b.min = b.max / 32767;
  } else {
    // T0 devices take both bounds from the divisor; the 91x group takes only its maximum from it,
    // and the others use the aggregate rate for both.
    const double atDivisor = ctx.sampleClock / Divisor(ctx.sampleRateDivisor);
    const double k = ctx.groups.t0Protocol ? atDivisor : ctx.maxAggregateRate;
    b.min = k / 32767;
    b.max = ctx.t0OrSeries() ? atDivisor : ctx.maxAggregateRate;
  }
  if (IsModuleChain(ctx.letter)) {
    b.message = kRatePerChannel;
  } else if (ctx.letter1()) {
    b.message = kRatePerChannelAtMaximum;
  } else if (IsFFamily(ctx.letter) || ctx.t0OrSeries()) {
    b.message = kRateAtPreferences;
  } else {
    b.message = kRateAtBaud;
  }
  return b;
}

RateBounds MaximumRateBounds(const RateContext& ctx) {
  RateBounds b;
  const double clock = ctx.sampleClock;
  b.message = ctx.letter1() ? kMaximumRatePerChannel : kMaximumRate;
  if (ctx.groups.series91x) {
    b.min = clock / 128;
    // Rounding the divisor up makes the maximum a rate that a whole divisor can produce without
    // exceeding baud / 20.
    b.max = clock / std::ceil(clock / (ctx.baudRate * 0.05));
  } else if (ctx.groups.usb7) {
    b.min = clock / 65535;
    b.max = clock / 75;
  } else if (ctx.letter1()) {
    const double n = ctx.channels ? ctx.channels : 1;
    b.min = clock / 65535;
    b.max = clock / std::ceil(clock / (BurstTotal(ctx) / n));
  } else if (ctx.groups.t0Protocol) {
    // Below 14400 baud the line carries less than the slowest burst clock: start-up holds the
    // divisor to its largest, 32768, and that slowest rate is the one maximum left to choose.
    b.min = clock / 32768;
    b.max = std::max(ctx.baudRate / 32, b.min);
  } else {
    // These ends match OtherLettersMaximumRate at divisors 128 and 1: 9600 baud gives 4.6875 to
    // 400.
    b.min = ctx.baudRate / (16 * 128);
    b.max = ctx.baudRate / 24;
  }
  return b;
}

std::uint16_t MaximumRateDivisor(const RateContext& ctx, double m) {
  const double clock = ctx.sampleClock;
  const double limit = ctx.groups.usbTextList ? 65535 : ctx.groups.t0Protocol ? 32768 : 128;
  double d = std::trunc(clock / m);
  if (d < 1) d = 1;
  // Truncation gives the divisor at or above the wanted rate; the next one wins only if its rate
  // is closer. Clock 1000 and m 290 give 3 (333.3), then 4 (250), since 40 off beats 43.3. The
  // limit check stops a step past the largest divisor.
  if (d < limit && std::fabs(clock / (d + 1) - m) < std::fabs(clock / d - m)) d += 1;
  return static_cast<std::uint16_t>(std::min(d, limit > 65535 ? 65535.0 : limit));
}

std::uint16_t OtherLettersDivisor(double baudRate, double m) {
  if (m >= 700) return 1;
  const double d = std::trunc(baudRate / (m * 16) + 0.5);
  // Clamping comes before the narrowing, so a very low rate ends at 128 instead of overflowing 16
  // bits.
  return static_cast<std::uint16_t>(std::clamp(d, 1.0, 128.0));
}

// Divisors 0 and 1 divide the baud rate by 24, not 16: 9600 baud gives 400, while divisor 2 gives
// 300.
double OtherLettersMaximumRate(double baudRate, std::uint16_t divisor) {
  return baudRate / (divisor <= 1 ? 24.0 : 16.0 * divisor);
}

bool BurstRateAccepted(double entry) { return entry >= kMinBurstRate && entry <= kMaxBurstRate; }

// Call only with an entry BurstRateAccepted has passed: its range gives divisors from 3125 down to
// 75, which fit 16 bits, and excludes zero.
std::uint16_t BurstDivisor(double entry) {
  return static_cast<std::uint16_t>(std::trunc(kBurstClock / entry + 0.5));
}

IntegerField CheckIntegerField(std::string_view text, long min, long max) {
  std::string s(text);
  const auto first = s.find_first_not_of(' ');
  const auto last = s.find_last_not_of(' ');
  if (first == std::string::npos) return {kValueIllegal, 0};
  s = s.substr(first, last - first + 1);
  char* end = nullptr;
  // strtoll sets errno only on failure, so a stale ERANGE would otherwise reject a good number.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Conversion must reach the end of the text, so "12x" and "1.5" are illegal. A number too large
  // for long long is also reported as illegal, not as too high.
  if (end != s.c_str() + s.size() || errno == ERANGE) return {kValueIllegal, 0};
  if (v < min) return {kValueTooLow, min};
  if (v > max) return {kValueTooHigh, max};
  return {0, static_cast<long>(v)};
}

std::string FormatWindowTime(double seconds) {
  char text[40];
  if (seconds == 0) return "0 ms";
  if (seconds < 0.1) {
    std::snprintf(text, sizeof text, "%g ms", seconds * 1000);
  } else {
    std::snprintf(text, sizeof text, "%g sec", seconds);
  }
  return text;
}

// The field counts 16384ths of full scale: 0x20000000 holds 8192 and reads "50.00". Values under
// 10 get a leading blank, which ReadNumberText skips.
std::string HysteresisText(std::uint32_t trigger) {
  char text[24];
  std::snprintf(text, sizeof text, "%5.2f", ((trigger & kHysteresisMask) >> 16) * 100.0 / 16384);
  return text;
}

HysteresisResult SetHysteresis(std::uint32_t trigger, double percent) {
  // The negated comparisons also catch NaN, which is refused as too low. A refusal hands back the
  // trigger word unchanged.
  if (!(percent >= 0)) return {kValueTooLow, trigger};
  if (!(percent < 100)) return {kValueTooHigh, trigger};
  const auto bits = static_cast<std::uint32_t>(std::trunc(percent * 163.84));
  // Only the hysteresis bits are replaced, so level and slope survive: 50 percent becomes 8192,
  // stored as 0x20000000.
  return {0, (trigger & ~kHysteresisMask) | ((bits << 16) & kHysteresisMask)};
}

std::string RateText(double rate) { return FormatRateValue(rate, false); }

// Blank text leaves `value` untouched, but other rejected text may already have overwritten it, so
// use it only on true. The finite check refuses "inf", "nan" and overflow such as "1e999".
bool ReadNumberText(std::string_view text, double& value) {
  std::string s(text);
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  s = s.substr(first, s.find_last_not_of(' ') - first + 1);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(value);
}

}  // namespace kx::acq
