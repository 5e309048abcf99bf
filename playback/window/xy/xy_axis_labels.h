// The XY pane's axis labels in the margins beside the plot: for the X axis (strip 1's channel)
// the unit tag with "/" ("/DIV" with Units/Division) and the values at the plot's left and right
// edges (or the units per division), turned a quarter and centred on the pane's middle row; for
// the Y axis (strip 2's channel) the values at the plot's top and bottom and, in a pane tall
// enough, the strip label, the value at the middle and the unit tag. Shown with Data Display on.
#pragma once

#include <string>

#include "common/channel_record.h"
#include "playback/window/program/program_state.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

// One axis's texts, without leading or trailing blanks (empty: the axis shows no channel).
struct XyAxisTexts {
  std::string low, high;  // X: left and right edge (both the units per division with it on);
                          // Y: bottom and top edge
  std::string middle;     // Y: the value at the middle row
  std::string units;      // X: unit tag and "/" ("/DIV"); Y: the unit tag
};

// The texts of an axis whose channel has record `r` shown over `extent` pixels (pane width for
// X, pane height for Y).
XyAxisTexts XyAxisTextsFor(const ChannelRecord& r, int decimals, bool xAxis, bool unitsPerDivision, int extent);

// Clears both label margins of the pane and, with Data Display on, draws the labels of the
// axes that show a channel.
void DrawXyAxisLabels(PlaybackProgram& p, ui::DC& dc);

}  // namespace kx::pb
