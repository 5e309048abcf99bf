// The readout column at the left of the strips (and at the right for the second waveform of
// overlapped strips): each slot's label, its value at the cursor with Data Display on, the units
// or acquisition input under it, and its scale values or units per division while the limit
// display is on.
#pragma once

#include <string>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

// The texts of one slot as the column shows them; empty for a text not shown.
struct SlotReadoutTexts {
  std::string label;
  std::string top, topSecond, bottom;  // scale values or units per division
  std::string value;                   // at the cursor
  std::string units;                   // unit tag or acquisition input
};
SlotReadoutTexts SlotReadouts(PlaybackProgram& p, int slot);

// Labels, values, units and scale values of every slot (RedrawChannelLabels) on a painting DC.
void DrawStripReadouts(PlaybackProgram& p, ui::DC& dc);
void RedrawChannelLabels(PlaybackProgram& p, ui::HWND window);
// The values at the cursor of every slot (after a cursor move); nothing with Data Display off.
void DrawValueReadouts(PlaybackProgram& p, ui::DC& dc);
// Label, value and scale values of every slot that shows `channel`.
void DrawChannelReadout(PlaybackProgram& p, ui::HWND window, int channel);
// The value and units cells, or the scale value cells, of every slot filled with the background.
void ClearReadoutColumns(PlaybackProgram& p, ui::HWND window);
void ClearLimitColumns(PlaybackProgram& p, ui::HWND window);
// Data Display (902), the limit display (903, 904) or Units/Division (920) changed: the readout
// column cleared or redrawn to match.
void ReadoutOptionChanged(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
