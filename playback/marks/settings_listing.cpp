// The channel settings listing (see settings_listing.h).
#include "playback/marks/settings_listing.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "playback/text/number_text.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

// Turns one channel's record and recording parameters into rows of label, tab and value, and keeps
// the paging buttons of a per-channel dialog in step. The record's mode word is decoded twice,
// once for the method and once for the input type, and rates go through FormatSignificant before
// they join their labels. An empty row separates groups: the row builder emits it and the
// clipboard builder drops it. The button update stands apart and relies on the flags its earlier
// calls left in the same NavButtons.
std::string Row(const char* label, const std::string& value) { return std::string(label) + "\t" + value; }

const char* MethodText(std::uint16_t w) {
  switch ((w >> 8) & 0x0F) {
    case 1: return "Maximum";
    case 2: return "Minimum";
    case 3: return "RMS";
    case 4: return "Frequency";
    case 5: case 6: case 8: return "Last Point";
    default: return "Average";
  }
}

std::string InputTypeText(std::uint16_t w) {
  static const char kCouples[] = "BEJKRSTN";
  // The order of the tests matters because their masks overlap: 0x2D00 meets both the Rate and the
  // Digital test and is listed as Rate.
  if ((w & 0xF0FF) == 0x8000) return "Thermocouple";
  if ((w & 0xF014) == 0x9000) return std::string(1, kCouples[(w >> 5) & 7]) + " Thermocouple";
  if ((w & 0xF0FF) == 0x1000) return "Nonlinear";
  if ((w & 0x2700) == 0x2500) return "Rate";
  if ((w & 0x2700) == 0x2600) return "Count";
  if ((w & 0x2800) == 0x2800) return "Digital";
  return "Linear";
}

}  // namespace

std::string FormatSignificant(double x) {
  char text[64];
  // The negated comparison also catches NaN. Zero and negative values must leave here, since the
  // scaling loop below would never end on them.
  if (!(x > 0) || !std::isfinite(x)) {
    std::snprintf(text, sizeof text, "%g", x);
    return text;
  }
  // i counts the zeros to put back after the point: 0.05 is scaled to 0.5 with i = 1, printed with
  // 6 digits and returned as ".05".
  int i = 0;
  while (x < 0.1) {
    x *= 10;
    ++i;
  }
  // Below 10^-7 not one significant digit would be left: at least one is kept.
  const int digits = std::max(1, 7 - i);
  std::snprintf(text, sizeof text, "%#.*g", digits, x);
  std::string s = text;
  // The exponent comes off before the zeros are trimmed, or "1.500000e+10" would lose the last
  // digit of its exponent.
  const auto e = s.find_first_of("eE");
  std::string exponent = e == std::string::npos ? "" : s.substr(e);
  if (e != std::string::npos) s.erase(e);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
  }
  if (i > 0) {
    // "0.ddd" becomes "." with i zeros before the digits.
    const std::string fraction = s.substr(s.find('.') + 1);
    return "." + std::string(std::size_t(i), '0') + fraction + exponent;
  }
  if (exponent.empty() && !s.empty() && s.back() == '.') s.pop_back();
  else if (s.size() > 1 && s[0] == '0') s.erase(0, 1);
  return s + exponent;
}

std::vector<std::string> ChannelSettingsRows(const ChannelSettingsInput& in) {
  const ChannelRecord& r = in.record;
  // The record's divisor counts only in a packed file. A stored zero is listed as 0 and gives an
  // effective rate of 0 instead of a division by zero.
  const unsigned divisor = in.packed ? r.packedDivisor : 1;
  const double rate = in.sampleInterval > 0 ? 1.0 / in.sampleInterval : 0;
  // The length is bounded by the field because a full tag need not end in a null.
  std::string tag(r.unitTag, strnlen(r.unitTag, sizeof r.unitTag));
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  std::string annotation = in.annotation;
  return {
      Row("Playback channel", std::to_string(in.channel + 1)),
      Row("Acquisition channel", r.physicalChannel ? FormatAcquisitionChannel(r, in.naming) : "None"),
      "",
      Row("Sample rate (Hz)", FormatSignificant(rate)),
      Row("Sample rate divisor", std::to_string(divisor)),
      Row("Effective sample rate (Hz)", FormatSignificant(divisor ? rate / divisor : 0)),
      "",
      Row("Acquisition method", MethodText(r.channelMode)),
      Row("Input type", InputTypeText(r.channelMode)),
      Row("Gain", std::to_string(in.gain)),
      Row("Input level top", FormatTrimmedNumber(in.levels.decimals, in.levels.top)),
      Row("Input units", in.levels.unitsText),
      Row("Input level bottom", FormatTrimmedNumber(in.levels.decimals, in.levels.bottom)),
      "",
      Row("Dynamic range top", FormatTrimmedNumber(in.readoutDecimals, r.calSlope * 8192 + r.calIntercept)),
      Row("Engineering units", ui::oemToAnsi(tag)),
      Row("Dynamic range bottom", FormatTrimmedNumber(in.readoutDecimals, r.calIntercept - r.calSlope * 8192)),
      "",
      Row("User annotation", annotation),
      ui::oemToAnsi(Row("File", in.filePath)),
  };
}

std::string SettingsClipboardText(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows) {
    if (!row.empty()) text += row + "\r\n";
  }
  return text;
}

void UpdateNextPrevButtons(NavButtons& b, int index, int step, bool noTransformEntry, int N) {
  // Index N, the transform entry, comes before channel 0, so channel 0 is first only without it.
  const bool first = (index == 0 && noTransformEntry) || index == N;
  const bool last = index == N - 1;
  if (step > 0) {
    // The button just used is disabled at the end of the sequence, so default and focus move to
    // the other one.
    if (last) {
      b.nextEnabled = false;
      b.previousEnabled = true;
      b.defaultId = kPreviousButtonId;
      b.focusId = kPreviousButtonId;
    } else {
      b.defaultId = kNextButtonId;
      // One step past the first entry, Previous becomes usable again: index 1, or index 0 when
      // coming from the transform entry.
      if (index == (noTransformEntry ? 1 : 0)) b.previousEnabled = true;
    }
  } else if (step < 0) {
    if (first) {
      b.previousEnabled = false;
      b.nextEnabled = true;
      b.defaultId = kNextButtonId;
      b.focusId = kNextButtonId;
    } else {
      b.defaultId = kPreviousButtonId;
      if (index == N - 2) b.nextEnabled = true;
    }
  } else {
    b.nextEnabled = !last;
    b.previousEnabled = !first;
  }
}

}  // namespace kx::pb
