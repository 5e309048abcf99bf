// Input units of a channel and the straight line from counts to engineering units (EU), shared
// by both recording programs.
//
// A channel turns its signed 14-bit counts (-8192 to +8191) into EU with EU = slope x count +
// intercept from its ChannelRecord. Its "input units" are the default line its gain, range,
// input type and acquisition method give, first rule that applies:
//
//   rule                                   top        bottom  slope            intercept  unit
//   use the previous calibration           s*8192+i   -s*8192+i  previous      previous   "Volt"
//   usbTextList, channel index 10 counter  16384      0       1                8192       "Cnts"
//   usbTextList, channel index 9 rate      B          0       B/16384          B/2        "Hz  "/"CPM "
//   word 34 = 0x2000 or 0x6000 digital     128        -128    1/64             0          "LSB "
//   Frequency method                       s*16384    0       F/8192 (x60)     F (x60)    "Hz  "/"CPM "
//   word 34 = 0x1000 nonlinear             100        -100    100/8192         0          "%FS "
//   range code 7 (unipolar: bottom 0)      100        -100    100/8192 (/16384) 0 (50)    "%FS "
//   otherwise Volt: V = full scale / gain  V          -V (0)  V x (2 - u)/16384 0 (V/2)   "Volt"
//
// B = 20000 (Hz) or 1200000 (CPM) divided by the rate-channel divisor; F = R / (4 N) with R the
// aggregate sample rate and N the channels in the scan. Word 32 is bytes 32-33 of the record:
// bits 8-11 the second gain index, 12-14 the range code g, 15 unipolar; word 34 is channelMode.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "common/channel_record.h"

namespace kx {

// "No stored calibration point".
inline constexpr double UNSET_POINT = std::numeric_limits<double>::max();

// The calibrator memory of one channel (kept in memory only).
struct CalibrationPoints {
  double lowCount = UNSET_POINT;
  double lowValue = 0;
  double highCount = UNSET_POINT;
  double highValue = 0;
  double previousSlope = 0;      // 0 = no previous calibration
  double previousIntercept = 0;
  double frequencyScale = 0;     // frequency channels: slope / default Hz slope; 0 = moved away

  bool lowSet() const { return lowCount != UNSET_POINT; }
  bool highSet() const { return highCount != UNSET_POINT; }
  void forgetPoints() { lowCount = highCount = UNSET_POINT; }
};

struct InputUnits {
  double top = 0;        // input level at +8192
  double bottom = 0;     // input level at the bottom of the range
  double slope = 0;      // input units per count
  double intercept = 0;
  std::string unitText;  // four characters
  bool unipolar = false;
};

// What the rules need beyond the record.
struct UnitContext {
  bool usbTextList = false;   // device group
  double aggregateRate = 0;   // R, samples per second of the whole scan
  unsigned scanChannels = 0;  // N
};

// The gain of each gain code and the input range of each range code, in millivolts.
extern const std::array<double, 32> kGainTable;
extern const std::array<double, 16> kRangeMillivolts;

// Rate-channel divisors (index = second gain index).
extern const std::array<double, 12> kRateChannelDivisors;

// Word 32 of a record (bytes 32-33) and the fields the rules take from it.
std::uint16_t ChannelWord32(const ChannelRecord& r);
unsigned SecondGainIndex(const ChannelRecord& r);
unsigned RangeCodeG(const ChannelRecord& r);
bool Word32Unipolar(const ChannelRecord& r);

double ChannelFullScaleVolts(const ChannelRecord& r);
unsigned ChannelGainIndex(const ChannelRecord& r);

// The default Volt line of a record (rule 8).
InputUnits VoltUnits(const ChannelRecord& r);

// The input units of `channel` (0-based index into the channel table). `previous` is the
// channel's calibrator memory when "Use Previous Cal." is on, else null.
InputUnits DefaultInputUnits(const ChannelRecord& r, unsigned channel, const UnitContext& ctx,
                             const CalibrationPoints* previous = nullptr);

// The input level of a count, and the count of an input level, in `units`.
double CountToInputLevel(double count, const InputUnits& units);
double InputLevelToCount(double level, const InputUnits& units);

// count x slope + intercept of the record.
double CountToEU(double count, const ChannelRecord& r);

// The record's line differs from its default Volt line (false for channels without one).
bool IsChannelCalibrated(const ChannelRecord& r);

// The Hz / CPM line of a frequency channel: mode 0 Hz, 1 or more CPM, negative: scaled by
// `scale` (tag kept), or for a scale of 0 Hz when tagged "Hz  ", else CPM. Nothing changes when
// the scan has no channels.
void SetFrequencyUnits(ChannelRecord& r, double scale, int mode, const UnitContext& ctx);
// The mode a frequency channel is set again with after a rate change.
int FrequencyModeOf(const ChannelRecord& r);
// Recomputes `frequencyScale` of a frequency channel from its line.
void ResetFrequencyCalibration(const ChannelRecord& r, CalibrationPoints& p, const UnitContext& ctx);

bool IsFrequencyChannel(const ChannelRecord& r);

}  // namespace kx
