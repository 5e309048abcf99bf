// The texts of a strip's readout column beside the label: the value at the cursor, the units or
// the acquisition input under it, and the scale values at the strip's top and bottom (or the
// units per division). The window places and draws them.
#pragma once

#include <string>

#include "common/channel_record.h"
#include "playback/marks/readout_text.h"

namespace kx::pb {

// Width of every readout text in character cells.
inline constexpr std::size_t kReadoutChars = 11;

// A slot's counts at the cursor column (14-bit, as the display shows them) and its calibration.
struct SlotValue {
  bool empty = false;  // the slot shows no channel
  int count = 0;       // the value displayed at the cursor column
  int columnMaximum = 0, columnMinimum = 0;
  double slope = 1, intercept = 0;
  int decimals = 0;
};

struct StripValueOptions {
  bool maxMinPair = false;   // MxMn columns above compression 1 with the data cursor on
  bool rawHex = false;       // the parameter file asks for the raw words in hexadecimal
  bool rawUnsigned = false;  // Raw Unsigned Data
};

// The value readout, 11 characters: the column's maximum and minimum joined by "/" (5 characters
// each with two decimals fewer, "OVFLO" when one does not fit), the raw word as "%11X", the word
// as an unsigned d.dddd, or the engineering value with the channel's decimals (0 for an empty slot).
std::string StripValueText(const SlotValue& v, const StripValueOptions& o);

// The units under the value, six characters: "=" and the acquisition input with the assignments
// shown, "Hz" with Raw Unsigned Data, else the unit tag centred; " Volt " for an empty slot.
std::string StripUnitsText(const ChannelRecord* record, bool assignments, bool rawUnsigned,
                           const AcquisitionNaming& naming);

// What the scale values of a strip are computed from.
struct StripScaleInput {
  double scale = 1, offset = 0;    // the channel's display scale and offset
  double slope = 1, intercept = 0; // its calibration
  int decimals = 0;
  bool unitsPerDivision = false;
  int divisionPixels = 20;         // grid spacing in pixels (0 means 20)
  int stripHeight = 1;             // in pixels
  int stripLines = 0;              // strip height in text lines
};

// The texts at the strip's top (one or two lines) and bottom, 11 characters each.
struct StripScaleTexts {
  std::string top;
  std::string topSecond;  // the "/DIV" line of a tall strip, else empty
  std::string bottom;
};
StripScaleTexts StripScaleTextsFor(const StripScaleInput& in);

}  // namespace kx::pb
