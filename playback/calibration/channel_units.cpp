// The input-unit rule table of a playback channel (see channel_units.h).
#include "playback/calibration/channel_units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "playback/file/open_file_state.h"
#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

// Full scale in millivolts by bit 1 of the input-type word (row) and the range code (column).
constexpr std::array<std::array<double, 8>, 2> kFullScaleMillivolts = {{
    {5000, 10000, 2500, 2048, 1280, 500000, 1000000, 0},
    {64000, 20000, 256000, 50000, 255, 1, 2, 2},
}};

// Linearised thermocouples: input top by bit 3 of the word (row) and the type (B E J K R S T N).
constexpr std::array<std::array<double, 8>, 2> kThermocoupleTop = {{
    {6584.6591488, 661.0386944, 870.1526016, 1232.0653312, 4189.2806656, 4729.176064, 958.2215168,
     1368.0459776},
    {1820, 1000, 1200, 1372, 1768, 1768, 400, 1300},
}};
// Shares the type columns of kThermocoupleTop, but has one row: it is used only when bit 3 of the
// word is set.
constexpr std::array<double, 8> kThermocoupleBottom = {250, -200, -210, -200, -50, -50, -200, -200};

// Other thermocouples: input top by the second gain nibble and the file's table index.
constexpr std::array<double, 4> kTopNibble1 = {1350, 760, 400, 1750};
constexpr std::array<double, 4> kTopNibble5 = {1232.333, 760, 400, 1768};
constexpr std::array<double, 4> kTopHighInput = {246.2786, 185.8345, 213.3228, 961.6198};
constexpr std::array<double, 4> kTopLowInput = {121.9772, 94.94897, 115.2563, 548.1296};

// Callers choose the numbers so that slope * 8192 + intercept is the top and slope * -8192 +
// intercept the bottom.
InputUnits Line(const char* text, double top, double bottom, double perCount, double offset, bool unipolar) {
  InputUnits u;
  u.unitText = text;
  u.top = top;
  u.bottom = bottom;
  u.slope = perCount;
  u.intercept = offset;
  u.unipolar = unipolar;
  return u;
}

// Top, bottom and per-count of a ranged line: bipolar around 0, or unipolar from 0.
InputUnits Ranged(const char* text, double top, bool unipolar) {
  // For a top of 10, unipolar gives 10/16384 per count around 5, bipolar 10/8192 per count around
  // 0.
  return unipolar ? Line(text, top, 0, top / 16384, top / 2, true) : Line(text, top, -top, top / 8192, 0, false);
}

InputUnits Thermocouple(unsigned w, unsigned g, const UnitFileFields& f) {
  const unsigned type = (w >> 5) & 7;
  // Two bits, so k stays within the four-entry tables; its low bit is the same 0x4 flag that
  // selects Fahrenheit below.
  const unsigned k = (f.fileFlags >> 2) & 3;
  double top;
  if ((w & 0x9000) == 0x9000) {
    top = kThermocoupleTop[(w >> 3) & 1][type];
  } else if ((g & 0x0F00) == 0x0100) {
    top = kTopNibble1[k];
  } else if ((g & 0x0F00) == 0x0500) {
    top = kTopNibble5[k];
  } else {
    top = (g & 0xFF & physicalChannelMask(f.recordCount)) > 16 ? kTopHighInput[k] : kTopLowInput[k];
  }
  // Without bit 3 and the exact 0x9000 pattern the range is symmetric around 0. The literal is
  // split because C is a hex digit and would otherwise be read as part of the \xB0 escape.
  if (!((w & 0x8) && (w & 0xF014) == 0x9000)) return Line("\xB0" "C  ", top, -top, top / 8192, 0, false);
  const double bottom = kThermocoupleBottom[type];
  // Word 0x9048 selects type 2 (J): top 1200, bottom -210, so 1410/16384 per count around 495.
  InputUnits u = Line("\xB0" "C  ", top, bottom, (top - bottom) / 16384, (top + bottom) / 2, false);
  // The slope is only scaled, since a difference per count has no zero point to shift; a top of
  // 1200 becomes 2192.
  if (f.fileFlags & 0x4) {
    u = Line("\xB0" "F  ", 1.8 * u.top + 32, 1.8 * u.bottom + 32, 1.8 * u.slope, 1.8 * u.intercept + 32, false);
  }
  return u;
}

bool TagIsHz(const ChannelRecord& r) { return std::memcmp(r.unitTag, "Hz  ", 4) == 0; }

// The first matching test wins, so the order matters. In g the physical channel is the low byte
// and gainRange sits above it, which puts the range code in bits 12-14 and the unipolar flag in
// bit 15.
InputUnits Rule(const ChannelRecord& r, const UnitFileFields& f) {
  const unsigned w = r.channelMode;
  const unsigned g = r.physicalChannel | (unsigned{r.gainRange} << 8);
  // A gain of 0 counts as 1, because the gain is a divisor below.
  const double gain = channelGain(r) != 0 ? channelGain(r) : 1;
  if ((w & 0x2700) == 0x2600) return Line("Cnts", 16384, 0, 1, 8192, true);
  if ((w & 0x2700) == 0x2500) {
    // CPM is 60 times the Hz range: with gain 10 the top is 120000 CPM or 2000 Hz.
    const bool cpm = (g & 0xF000) != 0;
    const double top = (cpm ? 1200000 : 20000) / gain;
    return Line(cpm ? "CPM " : "Hz  ", top, 0, top / 16384, top / 2, true);
  }
  if (w == 0x2000 || w == 0x6000) return Line("LSB ", 128, -128, 1.0 / 64, 0, false);
  if ((w & 0xF0FF) == 0x8000 || (w & 0xF014) == 0x9000) return Thermocouple(w, g, f);
  if ((w & 0x0700) == 0x0400) {
    const bool cpm = !TagIsHz(r);
    // A divisor of 1 and an interval of 0.001 give 500 Hz or 30000 CPM; an interval that is not
    // positive gives a top of 0 instead of a division by zero.
    const double top = f.sampleInterval > 0 ? f.rateDivisor * 0.5 / f.sampleInterval * (cpm ? 60 : 1) : 0;
    return Line(cpm ? "CPM " : "Hz  ", top, 0, top / 16384, top / 2, true);
  }
  const bool unipolar = (g & 0x8000) != 0;
  if ((g & 0xFF) != 0 && (w & 0xF0FF) != 0x1000 && (g & 0x7000) != 0x7000) {
    // The table is in millivolts, hence the 1000: range code 1 in row 0 at gain 100 gives 0.1 V
    // before the file's factor.
    const double top = kFullScaleMillivolts[(w >> 1) & 1][(g >> 12) & 7] / (gain * 1000) * f.fullScaleFactor;
    return Ranged("Volt", top, unipolar);
  }
  // Words matching 0x1000 stay bipolar even with the unipolar bit set.
  return Ranged("%FS ", 100, unipolar && (w & 0xF0FF) != 0x1000);
}

}  // namespace

// fullScaleFactor keeps its default here, since it depends on the channel; the overload taking a
// file and channel sets it.
UnitFileFields UnitFieldsOf(const OpenFileState& file) {
  UnitFileFields f;
  f.fileFlags = file.fileFlags();
  f.recordCount = file.R;
  f.rateDivisor = file.field<std::uint16_t>(2);
  f.sampleInterval = file.sampleInterval();
  return f;
}

ChannelUnits ComputeChannelUnits(const ChannelRecord& record, const UnitFileFields& file) {
  ChannelUnits c;
  c.units = Rule(record, file);
  const double perCount = std::fabs(c.units.slope);
  // Enough decimals to show one count: 10/8192 is about 0.00122, so 3. A slope of 0 is kept away
  // from log10, whose infinite result has no int value.
  c.decimals = perCount > 0 ? std::max(0, -static_cast<int>(std::floor(std::log10(perCount)))) : 0;
  return c;
}

std::string InputLevelText(double count, const ChannelUnits& units) {
  return FormatTrimmedNumber(units.decimals, CountToInputLevel(count, units.units));
}

// Same rule as in ComputeChannelUnits, but from the record's own calibration slope: 0.05 gives 2
// decimals, and 1 or more gives none.
int ChannelDecimals(const ChannelRecord& r) {
  const double slope = std::fabs(r.calSlope);
  if (slope == 0 || !std::isfinite(slope)) return 0;
  return std::max(0, -static_cast<int>(std::floor(std::log10(slope))));
}

ChannelUnits ComputeChannelUnits(const OpenFileState& file, unsigned channel) {
  UnitFileFields fields = UnitFieldsOf(file);
  // Must be set before the call below, where the rule multiplies the voltage range by it.
  fields.fullScaleFactor = EditionOf(file).FullScaleFactor(file, channel);
  return ComputeChannelUnits(file.record(channel), fields);
}

}  // namespace kx::pb
