// The input units of a playback channel: the rule table that turns a channel record and the open
// file's header into the input-unit line (top, bottom, units per count, offset, unit text), the
// readout decimals of that line and the count of an input level. The line itself and the count
// conversion are the shared input-unit rules of common/input_units.h.
#pragma once

#include <cstdint>
#include <string>

#include "common/channel_record.h"
#include "common/input_units.h"

namespace kx::pb {

struct OpenFileState;

// The header fields the rules read.
struct UnitFileFields {
  std::uint16_t fileFlags = 0;     // bit 2 Fahrenheit, bits 2-3 the thermocouple table index
  unsigned recordCount = 0;        // channel records; gives the physical channel mask
  std::uint16_t rateDivisor = 1;
  double sampleInterval = 0;       // seconds per scan
  // The part of the range table's full scale that the channel's counts span (a card recording's
  // count range / 32768; 1 for a data file).
  double fullScaleFactor = 1.0;
};
UnitFileFields UnitFieldsOf(const OpenFileState& file);

struct ChannelUnits {
  InputUnits units;  // unitText in the ANSI set ("\xB0" is the degree sign)
  int decimals = 0;  // -floor(log10 |units per count|), at least 0
};

// The first rule of the table that applies to `record`.
ChannelUnits ComputeChannelUnits(const ChannelRecord& record, const UnitFileFields& file);
// The same for channel position `channel` of the open file, with the full scale its edition gives.
ChannelUnits ComputeChannelUnits(const OpenFileState& file, unsigned channel);

// A count in the channel's input units with the line's decimals, without blanks.
std::string InputLevelText(double count, const ChannelUnits& units);

// The readout decimals of a channel: down to one count of its slope (-floor(log10 |slope|), at
// least 0).
int ChannelDecimals(const ChannelRecord& record);

// The count of an input level: its place between input bottom and input top on 16384 steps.
inline double InputToCounts(double level, const InputUnits& units) { return InputLevelToCount(level, units); }

}  // namespace kx::pb
