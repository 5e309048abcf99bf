// The hard copy's header texts and time labels.
#include "playback/print/hard_copy_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "playback/calibration/channel_units.h"
#include "playback/display/strip_limits.h"
#include "playback/text/number_text.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// `value` with the channel's decimals, or in exponent form when it is 100000 times smaller than
// `largest`; left in a column of `width` characters with at least one blank behind it.
std::string ScaleText(double value, double largest, int decimals, std::size_t width) {
  const bool tiny = value != 0 && std::fabs(value) * 100000 < largest;
  std::string text = tiny ? Trimmed(FormatExponent(value, 10)) : FormatTrimmedNumber(decimals, value);
  text.resize(std::max(width, text.size() + 1), ' ');
  return text;
}

}  // namespace

std::string HardCopyUnitField(const std::string& unitTag) {
  std::string tag = unitTag.substr(0, 6);
  if (const auto nul = tag.find('\0'); nul != std::string::npos) tag.resize(nul);
  tag = ui::oemToAnsi(tag);  // the record keeps the OEM character set
  if (tag.size() == 6) return tag;
  tag.resize(5, ' ');
  return " " + tag;
}

HardCopyScaleTexts FormatHardCopyScales(const ChannelRecord& record) {
  const double bottom = StripBottomValue(record), top = StripTopValue(record);
  const double centre = StripBaselineValue(record);
  const double largest = std::max(std::fabs(bottom), std::fabs(top));
  const int decimals = ChannelDecimals(record);
  return {ScaleText(bottom, largest, decimals, 13), ScaleText(centre, largest, decimals, 9),
          ScaleText(top, largest, decimals, 12)};
}

std::string HardCopyTimeLabel(double t, int& decimals, bool minutes) {
  char text[64];
  if (minutes) {
    // Rounded to tenths first, so 59.96 s reads "1:00.0" and not "0:60.0".
    const long long tenths = std::llround(std::fabs(t) * 10);
    std::snprintf(text, sizeof text, "%s%lld:%04.1f", t < 0 && tenths != 0 ? "-" : "", tenths / 600,
                  double(tenths % 600) / 10);
    const std::string s = text;
    return s.size() < 8 ? std::string(8 - s.size(), ' ') + s : s;
  }
  for (;;) {
    std::snprintf(text, sizeof text, "%8.*f", std::max(decimals, 0), t);
    if (std::string(text).size() <= 8 || decimals <= 0) break;
    --decimals;
  }
  std::string s = text;
  if (s.size() > 8) {  // too large for 8 characters: an exponent without its two leading characters
    std::snprintf(text, sizeof text, "%10.3E", t);
    s = text;
    const auto e = s.find('E');
    if (e != std::string::npos && e + 3 <= s.size()) s.erase(e + 1, 2);
  }
  return s;
}

}  // namespace kx::pb
