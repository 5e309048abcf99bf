// Input units and the count-to-EU line (see input_units.h).
#include "common/input_units.h"

#include <cmath>
#include <cstring>

#include "common/channel_record.h"

namespace kx {

// Derives from a channel record the line that turns a count into input units, with its limits and
// unit text, and converts levels back to counts. DefaultInputUnits picks the kind of channel and
// ends in VoltUnits, which combines the range and gain held in word 32. Frequency lines come from
// SetFrequencyUnits, which writes into a record. The lines share one convention: counts span
// 16384, centred on 0.
const std::array<double, 32> kGainTable = kChannelGainTable;
// Indexed by ChannelFullScaleVolts: the first eight entries serve records with channelMode bit 1
// clear, the last eight those with it set.
const std::array<double, 16> kRangeMillivolts = {
    5000, 10000, 2500, 2048, 1280, 500000, 1000000, 0, 64000, 20000, 256000, 50000, 1, 2, 4, 8};

const std::array<double, 12> kRateChannelDivisors = {1, 2, 4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000};

namespace {

constexpr double kHzBase = 20000;
constexpr double kCpmBase = 1200000;

bool TagIs(const ChannelRecord& r, const char (&tag)[5]) {
  return std::memcmp(r.unitTag, tag, 4) == 0 && r.unitTag[4] == 0 && r.unitTag[5] == 0;
}

void WriteFourCharacterTag(ChannelRecord& r, const char (&tag)[5]) {
  std::memcpy(r.unitTag, tag, 4);
  r.unitTag[4] = r.unitTag[5] = 0;
}

InputUnits Percent(bool unipolar) {
  InputUnits u;
  u.unitText = "%FS ";
  u.top = 100;
  u.unipolar = unipolar;
  if (unipolar) {
    // Count -8192 gives -50 + 50 = 0 and count 8192 gives 100.
    u.slope = 100.0 / 16384;
    u.intercept = 50;
    u.bottom = 0;
  } else {
    u.slope = 100.0 / 8192;
    u.intercept = 0;
    u.bottom = -100;
  }
  return u;
}

double GainDivisor(const ChannelRecord& r) {
  const unsigned index = ChannelGainIndex(r);
  const double divisor = index < kGainTable.size() ? kGainTable[index] : 0;
  // A zero gain entry counts as 1, so VoltUnits never divides by zero.
  return divisor != 0 ? divisor : 1;
}

}  // namespace

std::uint16_t ChannelWord32(const ChannelRecord& r) {
  // gainRange becomes the high byte: bits 8-11 are the gain index, 12-14 the range code and 15 the
  // unipolar flag.
  return static_cast<std::uint16_t>(r.physicalChannel | (r.gainRange << 8));
}
unsigned SecondGainIndex(const ChannelRecord& r) { return (ChannelWord32(r) >> 8) & 0x0F; }
unsigned RangeCodeG(const ChannelRecord& r) { return (ChannelWord32(r) >> 12) & 0x07; }
bool Word32Unipolar(const ChannelRecord& r) { return (ChannelWord32(r) & 0x8000) != 0; }

double ChannelFullScaleVolts(const ChannelRecord& r) {
  const unsigned index = ((r.channelMode & 0x0002) ? 8u : 0u) + RangeCodeG(r);
  return kRangeMillivolts[index] * 0.001;
}

unsigned ChannelGainIndex(const ChannelRecord& r) {
  return (r.channelMode & 0x0001) ? SecondGainIndex(r) + 16 : SecondGainIndex(r);
}

InputUnits VoltUnits(const ChannelRecord& r) {
  InputUnits u;
  const double volts = ChannelFullScaleVolts(r) / GainDivisor(r);
  const int unipolar = Word32Unipolar(r) ? 1 : 0;
  u.unitText = "Volt";
  u.unipolar = unipolar != 0;
  // A unipolar channel spreads the same 16384 counts over half the span. For 5 V, bipolar has
  // slope 10 / 16384 and runs from -5 to 5; unipolar has slope 5 / 16384 and intercept 2.5, so
  // count -8192 is 0 V.
  u.slope = volts * (2 - unipolar) / 16384;
  u.top = volts;
  u.bottom = unipolar ? 0 : -volts;
  u.intercept = unipolar ? volts / 2 : 0;
  return u;
}

InputUnits DefaultInputUnits(const ChannelRecord& r, unsigned channel, const UnitContext& ctx,
                             const CalibrationPoints* previous) {
  InputUnits u;
  // The order of the tests matters: a previous calibration overrides everything, and the two
  // special channels are recognised by number before their mode is looked at.
  if (previous) {
    u.unitText = "Volt";
    u.slope = previous->previousSlope;
    u.intercept = previous->previousIntercept;
    u.top = u.slope * 8192 + u.intercept;
    u.bottom = -u.slope * 8192 + u.intercept;
    return u;
  }
  if (ctx.usbTextList && channel == 10) {
    u.top = 16384;
    u.bottom = 0;
    u.slope = 1.0;
    u.intercept = 8192;
    u.unitText = "Cnts";
    u.unipolar = true;
    return u;
  }
  if (ctx.usbTextList && channel == 9) {
    const bool hz = (ChannelWord32(r) & 0xF000) == 0;
    // The remainder keeps gain indices 12 to 15 inside the 12-entry table. Index 3 in Hz gives
    // 20000 / 10 = 2000 at the top of the scale.
    const double base = (hz ? kHzBase : kCpmBase) / kRateChannelDivisors[SecondGainIndex(r) % 12];
    u.slope = base / 16384;
    u.intercept = base * 0.5;
    u.top = base;
    u.bottom = 0;
    u.unitText = hz ? "Hz  " : "CPM ";
    u.unipolar = true;
    return u;
  }
  if (r.channelMode == 0x2000 || r.channelMode == 0x6000) {
    u.top = 128;
    u.bottom = -128;
    u.slope = 0.015625;
    u.intercept = 0;
    u.unitText = "LSB ";
    return u;
  }
  if (IsFrequencyChannel(r)) {
    // SetFrequencyUnits writes to its record, so it works on a copy. If ctx.scanChannels is 0 it
    // changes nothing, and the record's own slope and intercept are used.
    ChannelRecord line = r;
    const bool hz = std::memcmp(r.unitTag, "Hz  \0\0", 6) == 0;
    SetFrequencyUnits(line, 0, hz ? 0 : 1, ctx);
    u.slope = line.calSlope;
    u.intercept = line.calIntercept;
    u.top = u.slope * 16384;
    u.bottom = 0;
    u.unitText = hz ? "Hz  " : "CPM ";
    u.unipolar = true;
    return u;
  }
  if (r.channelMode == 0x1000) return Percent(false);
  if (RangeCodeG(r) == 7) return Percent(Word32Unipolar(r));
  return VoltUnits(r);
}

double CountToInputLevel(double count, const InputUnits& units) {
  return units.slope * count + units.intercept;
}

double InputLevelToCount(double level, const InputUnits& units) {
  const double span = units.top - units.bottom;
  if (span == 0) return 0;
  // Works from the limits, not from slope and intercept, so top and bottom must agree with the
  // line. The midpoint gives count 0, the top 8192.
  return (level - (units.top + units.bottom) / 2) / span * 16384;
}

double CountToEU(double count, const ChannelRecord& r) { return count * r.calSlope + r.calIntercept; }

bool IsFrequencyChannel(const ChannelRecord& r) {
  return acqMethodBits(r) == static_cast<unsigned>(AcqMethod::frequency);
}

bool IsChannelCalibrated(const ChannelRecord& r) {
  const std::uint16_t mode = r.channelMode;
  if (mode == 0x2000 || mode == 0x6000 || mode == 0x1000) return false;
  if ((mode & 0xF000) == 0x8000 && (mode & 0x00FF) == 0) return false;
  const unsigned method = acqMethodBits(r);
  if (method >= 3 && method <= 6) return false;
  if (RangeCodeG(r) == 7) return false;
  const InputUnits volt = VoltUnits(r);
  // The comparison is exact: the smallest difference from the default volt line counts as a
  // calibration. The kinds of channel rejected above have no volt line to compare with.
  return r.calSlope != volt.slope || r.calIntercept != volt.intercept;
}

void SetFrequencyUnits(ChannelRecord& r, double scale, int mode, const UnitContext& ctx) {
  if (ctx.scanChannels == 0) return;
  // Intercept f and slope f / 8192 put count -8192 at 0 and count 8192 at 2f. An aggregate rate of
  // 8000 over one channel gives f = 2000, a range of 0 to 4000 Hz.
  const double f = ctx.aggregateRate / (4.0 * ctx.scanChannels);
  double slope = f / 8192;
  double intercept = f;
  if (mode == 0) {
    WriteFourCharacterTag(r, "Hz  ");
  } else if (mode > 0) {
    slope *= 60;
    intercept *= 60;
    // A negative mode keeps the record's unit: a nonzero scale multiplies the Hz line and leaves
    // the tag alone, while without a scale any tag but Hz becomes CPM.
    WriteFourCharacterTag(r, "CPM ");
  } else if (scale != 0) {
    slope *= scale;
    intercept *= scale;
  } else if (!TagIs(r, "Hz  ")) {
    slope *= 60;
    intercept *= 60;
    WriteFourCharacterTag(r, "CPM ");
  }
  r.calSlope = slope;
  r.calIntercept = intercept;
}

int FrequencyModeOf(const ChannelRecord& r) {
  if (TagIs(r, "Hz  ")) return 0;
  if (TagIs(r, "CPM ")) return 1;
  return -1;
}

void ResetFrequencyCalibration(const ChannelRecord& r, CalibrationPoints& p, const UnitContext& ctx) {
  if (!IsFrequencyChannel(r)) return;
  const double hzSlope = ctx.scanChannels ? ctx.aggregateRate / (4.0 * ctx.scanChannels) / 8192 : 0;
  // Only a line that reads 0 at count -8192, the shape SetFrequencyUnits writes, can be expressed
  // as a scale; a CPM line gives about 60. ctx must hold the rate the line was made for, or the
  // ratio includes the rate change. A result of 0 means no scale to SetFrequencyUnits.
  if (hzSlope != 0 && r.calIntercept / 8192 == r.calSlope) {
    p.frequencyScale = r.calSlope / hzSlope;
  } else {
    p.frequencyScale = 0;
  }
}

}  // namespace kx
