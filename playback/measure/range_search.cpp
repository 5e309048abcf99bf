// Range search: limits, count limits and the walk.
#include "playback/measure/range_search.h"

#include <cmath>
#include <cstdlib>

#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

// Reads a limit text: nothing when empty; an invalid text sets the message.
std::optional<double> ReadLimit(const std::string& text, int field, RangeLimits& out) {
  if (text.empty()) return std::nullopt;
  const double v = std::strtod(text.c_str(), nullptr);
  // strtod gives 0 both for a real zero and for text it can't read, so the first character
  // decides: "0.0" passes, "abc" is refused. The value is returned even then, so the caller has to
  // test the message.
  if ((v == 0 && text[0] != '0' && text[0] != '.') || std::isnan(v)) {
    out.message = kRangeInvalidValue;
    out.field = field;
  }
  return v;
}

// The value the readout shows for count k.
double Shown(double a, double b, int decimals, int k) {
  const double exact = a * k + b;
  const std::string text = FormatValue(decimals, exact);
  // Compare what the user sees: the exact value goes through the readout's text and back. A text
  // with an exponent is skipped in favour of the exact value.
  if (text.find_first_of("Ee") != std::string::npos) return exact;
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

RangeLimits ParseRangeLimits(const std::string& lowerText, const std::string& upperText) {
  RangeLimits r;
  if (lowerText.empty() && upperText.empty()) {
    r.message = kRangeNoLimit;
    return r;
  }
  r.lower = ReadLimit(lowerText, kLowerField, r);
  if (r.message) return r;
  r.upper = ReadLimit(upperText, kUpperField, r);
  if (r.message) return r;
  // Equal limits pass. The field stays kNoField, since the message concerns both.
  if (r.lower && r.upper && *r.lower > *r.upper) r.message = kRangeLimitsReversed;
  return r;
}

CountLimits CountLimitsFor(double a, double b, int decimals, const RangeLimits& limits) {
  CountLimits c;
  const auto shown = [&](int k) { return Shown(a, b, decimals, k); };
  // A zero slope can't be divided by below. Either the full default range stands or the limits
  // exclude everything.
  if (a == 0) {
    // Every count shows b.
    if ((limits.lower && b < *limits.lower) || (limits.upper && b > *limits.upper)) c.message = kRangeLimitsReversed;
    return c;
  }
  // x and its truncation t for one limit; false after message 274.
  double x = 0;
  int t = 0;
  const auto place = [&](double v, int field) {
    x = (v - b) / a;
    // Written as a negated test so that NaN fails too. It must precede the cast to int.
    if (!(x >= -8192 && x <= 8191)) {
      c.message = kRangeOutsideDynamic;
      c.field = field;
      return false;
    }
    t = static_cast<int>(std::trunc(x));
    return true;
  };
  if (a > 0) {
    if (limits.lower) {
      if (!place(*limits.lower, kLowerField)) return c;
      const double L = *limits.lower;
      // trunc rounds toward zero, so t lies below a positive x and above a negative one; the
      // neighbour tested differs accordingly. With a = 0.5, b = 0, one decimal and a lower limit
      // of 1.2, x = 2.4 and t = 2 shows 1.0, so low is 3.
      c.low = x >= 0 ? (shown(t) < L ? t + 1 : t) : (t > -8192 && shown(t - 1) >= L ? t - 1 : t);
    }
    if (limits.upper) {
      if (!place(*limits.upper, kUpperField)) return c;
      const double U = *limits.upper;
      c.high = x >= 0 ? (t < 8191 && shown(t + 1) <= U ? t + 1 : t) : (shown(t) > U ? t - 1 : t);
    }
  } else {
    // With a negative slope the readout falls as the count rises, so the lower limit sets the
    // highest count.
    if (limits.lower) {
      if (!place(*limits.lower, kLowerField)) return c;
      const double L = *limits.lower;
      c.high = x >= 0 ? (t < 8191 && shown(t + 1) >= L ? t + 1 : t) : (shown(t) < L ? t - 1 : t);
    }
    if (limits.upper) {
      if (!place(*limits.upper, kUpperField)) return c;
      const double U = *limits.upper;
      c.low = x >= 0 ? (shown(t) > U ? t + 1 : t) : (t > -8192 && shown(t - 1) <= U ? t - 1 : t);
    }
  }
  // Also reached when no count falls between ordered limits: slope 1, intercept 0 and limits 0.2
  // to 0.8 give low 1, high 0.
  if (c.high < c.low) c.message = kRangeLimitsReversed;
  return c;
}

std::optional<std::int64_t> FindRangeScan(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                                          std::int64_t cursorScan, bool forward, bool inside, const CountLimits& counts) {
  const std::int64_t scans = static_cast<std::int64_t>(file.totalScans());
  if (channel >= file.N) return std::nullopt;
  const std::int64_t step = forward ? 1 : -1;
  // Clamping to -1..scans lets a cursor outside the data start at the nearest end. The cursor's
  // own scan is not tested.
  for (std::int64_t s = std::min(std::max<std::int64_t>(cursorScan, -1), scans) + step; s >= 0 && s < scans; s += step) {
    const int c = SampleWordAt(file, buffer, s * file.N + channel) >> 2;
    const bool within = c >= counts.low && c <= counts.high;
    if (within == inside) return s;
  }
  return std::nullopt;
}

int NoRangeMatchMessage(bool forward, bool inside) {
  if (forward) return inside ? 140 : 141;
  return inside ? 138 : 139;
}

}  // namespace kx::pb
