// Value, units and scale texts of the strip readouts.
#include "playback/marks/strip_readout_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "playback/text/number_text.h"

namespace kx::pb {

namespace {

constexpr char kPerDivision[] = "/DIV";

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// One half of the maximum/minimum pair: five characters, or "OVFLO" when longer than six.
std::string PairHalf(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.*f", std::max(0, decimals - 2), value);
  const std::string s(text);
  return s.size() > 6 ? "OVFLO" : s;
}

}  // namespace

std::string StripValueText(const SlotValue& v, const StripValueOptions& o) {
  if (v.empty) return FormatValue(0, 0.0);
  const auto eu = [&](int count) { return v.slope * count + v.intercept; };
  if (o.maxMinPair) {
    // The larger engineering value first: on a falling line the column's smallest count reads
    // highest.
    double high = eu(v.columnMaximum), low = eu(v.columnMinimum);
    if (high < low) std::swap(high, low);
    return PairHalf(high, v.decimals) + "/" + PairHalf(low, v.decimals);
  }
  // The word as stored: the 14-bit count shifted back into the high bits.
  const auto word = static_cast<std::uint16_t>(v.count * 4);
  char text[32];
  if (o.rawHex) {
    std::snprintf(text, sizeof text, "%11X", static_cast<unsigned>(word));
    return text;
  }
  if (o.rawUnsigned) {
    // Offset binary read as unsigned, with the point after the first of five digits.
    std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(static_cast<std::uint16_t>(word - 0x8000)));
    std::string digits(text);
    digits.insert(1, ".");
    return RightAligned(digits, kReadoutChars);
  }
  return FormatValue(v.decimals, eu(v.count));
}

std::string StripUnitsText(const ChannelRecord* record, bool assignments, bool rawUnsigned,
                           const AcquisitionNaming& naming) {
  if (record == nullptr) return " Volt ";
  if (assignments) {
    std::string input = "=" + FormatAcquisitionChannel(*record, naming);
    input.resize(std::max<std::size_t>(input.size(), 6), ' ');
    return input;
  }
  if (rawUnsigned) return "Hz    ";
  return FormatUnitsTag(*record);
}

StripScaleTexts StripScaleTextsFor(const StripScaleInput& in) {
  StripScaleTexts t;
  const double scale = in.scale == 0 ? 1.0 : in.scale;
  const double top = (0.5 / scale - in.offset) * in.slope * 16384 + in.intercept;
  const double bottom = (-0.5 / scale - in.offset) * in.slope * 16384 + in.intercept;
  if (in.unitsPerDivision) {
    const int pixels = in.divisionPixels > 0 ? in.divisionPixels : 20;
    const double perDivision = pixels * in.slope * 16384 / scale / std::max(1, in.stripHeight);
    t.bottom = FormatValue(in.decimals, bottom);
    if (in.stripLines >= 6) {
      t.top = FormatValue(in.decimals, perDivision);
      t.topSecond = RightAligned(kPerDivision, kReadoutChars);
    } else {
      t.top = RightAligned(FormatTrimmedNumber(in.decimals, perDivision) + kPerDivision, kReadoutChars);
    }
    return t;
  }
  // An end far smaller than the other shows in exponent form rather than as a rounded zero.
  const auto text = [](double value, double other, int decimals) {
    return value != 0 && std::fabs(value) * 100000 < std::fabs(other) ? FormatExponent(value, 10) : FormatValue(decimals, value);
  };
  t.top = text(top, bottom, in.decimals);
  t.bottom = text(bottom, top, in.decimals);
  return t;
}

}  // namespace kx::pb
