// The playback window's mouse: selecting a strip, band selections and Copy rectangles drawn in
// exclusive-or, zooming a strip by clicks in its label margin, moving the cursor and limit lines
// through the status line, the split line between the strips and the lower pane, and the
// double-click peak search, with the routines the commands use on a selection.
#pragma once

#include <cstdint>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

void OnMouseButton(PlaybackProgram& p, ui::HWND window, ui::WPARAM keys, int x, int y, bool right);
void OnMouseMove(PlaybackProgram& p, ui::HWND window, int x, int y);
void OnMouseButtonUp(PlaybackProgram& p, ui::HWND window, int x, int y, bool right);
// 1 when it moved the cursor to a peak or valley.
int OnPaneDoubleClick(PlaybackProgram& p, ui::HWND window, ui::WPARAM keys, int x, int y, bool right);
void ClearSelection(PlaybackProgram& p, ui::HWND window);
// The shown selection's inverted frame drawn again after a repaint of the window took it off.
void RedrawSelectionFrame(PlaybackProgram& p, ui::HWND window);

// The active line moved to column c within its neighbours (without a pane the limits sit at
// the edges first).
void MoveLimitLine(PlaybackProgram& p, int c);

// Starts a drag of the split line from the line under the status text: capture, the inverted bar.
void StartSplitDrag(PlaybackProgram& p, ui::HWND window);
// The pane size in sixteenths for a split line released at row y.
int SplitPaneSize(int startRow, int clientHeight, int statusTop, int y, int scrollRowHeight, int textHeight);

// First and last column for Peak/Valley on Screen and Autoscale.
struct ColumnRange {
  int first = 0;
  int end = 0;
};
ColumnRange GetSelectionColumns(const PlaybackProgram& p);

struct StripExtremes {
  int max = -32768, min = 32767;
  int maxColumn = -1, minColumn = -1;
};
StripExtremes FindStripExtremes(const PlaybackProgram& p, int channel, int first, int end);

// The column of the peak (`peak`) or the valley as the strip shows the channel over the
// selected columns: the maximum, or for an inverted channel the minimum, is the peak. Peak and
// Valley on Screen (403, 404) and the status line's double-click. -1 when nothing is shown.
int DisplayedPeakColumn(const PlaybackProgram& p, int channel, bool peak);

// Autoscale: the range fills the strip, centred. False when nothing changed.
bool FitChannelToSelection(PlaybackProgram& p, ui::HWND window, int channel, int first, int end);

}  // namespace kx::pb
