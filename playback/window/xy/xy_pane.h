// The XY pane in the playback window: SetXyMode (the pane's size, its pixel map lowered step by
// step while it cannot be had, the lines kept per display mode, the menu items), the trace that
// follows the limit lines and the scrolled view, the crosshair drawn with the cursor line, the
// pane painted from its pixel map (with measured areas inverted), and the XY values of the status
// line's live and marker fields.
#pragma once

#include <string>
#include <vector>

#include "playback/xy/xy_measure.h"

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

inline constexpr int kMsgNoMemoryXyPane = 72;  // "Not enough memory for a larger XY bottom pane."

// A pane is shown, it is an XY pane and its pixel map exists.
bool XyPaneActive(const PlaybackProgram& p);
// The pane's rectangle in client coordinates.
ui::Rect XyPaneRect(const PlaybackProgram& p);
// The channels of the X axis (strip 1) and the Y axis (strip 2).
int XyChannelX(const PlaybackProgram& p);
int XyChannelY(const PlaybackProgram& p);

// The pane gets n sixteenths (0 removes it); true when the size had to be lowered for lack of
// memory (the caller shows message 72).
bool SetXyMode(PlaybackProgram& p, ui::HWND window, int n);
// At a file's open: the XY state of the file before gone; the pane size (byte 108 bits 0-5, at
// most 16), the active line (bits 6-7; above 2 the cursor) and the limit columns (words 60 and 62)
// of the header.
void RestoreXyPane(PlaybackProgram& p);
// After a new layout: the pixel map made for the pane's size (freed without a pane), its grid
// bits set, the trace drawn anew.
void FitXyMap(PlaybackProgram& p);

// The trace brought up to the limit lines and the crosshair to the cursor line's state (drawn
// while the cursor line is drawn); the changed pane pixels painted.
void SyncXyPane(PlaybackProgram& p, ui::HWND window);
// The whole pane painted from the pixel map (the crosshair is then off the screen).
void PaintXyPane(PlaybackProgram& p, ui::DC& dc);
// Repaints the pane's changed pixels, keeping a shown crosshair.
void PaintXyChanges(PlaybackProgram& p, ui::DC& dc);

// Clear Areas without an area: the chord between the first and last drawn columns drawn or
// taken off.
void ToggleLimitChord(PlaybackProgram& p);

// The crosshair's pane pixel: the mouse's position, or the XY point of the cursor's column.
ui::Point XyCrosshairTarget(PlaybackProgram& p);
// The absolute display column of the cursor.
std::int64_t CursorAbsoluteColumn(const PlaybackProgram& p);
// The absolute display column under the crosshair: the cursor's while the crosshair is on the
// cursor's XY point; with the crosshair put elsewhere, the column between the limit lines whose
// XY point is nearest it (of equally near ones, the one nearest the cursor), among the columns
// with data.
std::int64_t XyCrosshairColumn(PlaybackProgram& p);
// The limit lines' columns (relative to the screen centre) narrowed to the columns that hold
// data: columns before the first scan or after the last show no samples, so they are neither
// drawn nor measured. Empty (left > right) when no data lies between the lines.
struct XyLimitColumns {
  long left = 0;
  long right = -1;
  bool empty() const { return left > right; }
  bool holds(long column) const { return column >= left && column <= right; }
};
XyLimitColumns XyLimitsWithData(const PlaybackProgram& p);
// The column values (twice the counts by the compressed-data method) of the display columns
// first .. last (relative to the screen centre) every `step` columns.
std::vector<XyValues> XyColumnsBetween(const PlaybackProgram& p, long first, long last, int step);
// The XY point of a column relative to the screen centre.
ui::Point XyPointOfScreenColumn(const PlaybackProgram& p, long column);

// The status line with the XY values in the live and marker fields.
void PlaceXyReadouts(const PlaybackProgram& p, std::string& line);
// The user's kinds back in both fields.
void ClearXyReadouts(PlaybackProgram& p);

}  // namespace kx::pb
