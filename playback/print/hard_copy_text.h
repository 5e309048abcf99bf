// Texts of the hard copy's header lines and time labels.
#pragma once

#include <string>

#include "common/channel_record.h"

namespace kx::pb {

// A channel's unit as the header prints it, in the ANSI character set: a 6-character tag fills its field; a shorter one
// stands behind one blank in a 5-character field (" mV   ").
std::string HardCopyUnitField(const std::string& unitTag);

// A channel line's scale texts: the values at the strip's bottom, centre and top in engineering
// units with the channel's decimals, each in the column of its head ("-Full Scale  ", "Baseline ",
// "+Full Scale "), with one blank at least behind it. A value 100000 times smaller than the
// larger end is shown in exponent form.
struct HardCopyScaleTexts {
  std::string bottom, baseline, top;
};
HardCopyScaleTexts FormatHardCopyScales(const ChannelRecord& record);

// An 8-character time label of `t` (seconds, or milliseconds as the display shows them). With
// `minutes`: whole minutes, ":" and the seconds as "%04.1f", a minus sign in front of a negative
// time that is not zero. Otherwise right-aligned with `decimals` decimals, fewer when it does not
// fit (`decimals` is lowered for the following labels), a leading zero below 1, and "%10.3E"
// without the exponent's sign and first digit when the integer part needs 9 digits or more.
std::string HardCopyTimeLabel(double t, int& decimals, bool minutes = false);

}  // namespace kx::pb
