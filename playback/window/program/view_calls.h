// The window's use of the display: the layout and rings for the client size (the resizing path
// that allocates the display after an open), painting by zones from the rings, the status line,
// the cursor and limit lines, the continuous fill of idle turns, and the horizontal scrolling
// of the main view.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The timer that scrolls the view while autoscroll (or follow mode) runs.
inline constexpr ui::UINT kAutoscrollTimer = 2;
// Autoscroll ended: its timer killed and the direction cleared.
void StopAutoscroll(PlaybackProgram& p, ui::HWND window);

// WM_SIZE for a restored or maximized window (the message table's resizing rules).
void ResizeView(PlaybackProgram& p, ui::HWND window);
// WM_PAINT.
void PaintView(PlaybackProgram& p, ui::HWND window);
// WM_USER: fills display columns until 0x20000 samples were read or the view is full.
void ContinueFill(PlaybackProgram& p);
// The main view scrolled by a scroll-bar code (line, page, thumb); 0.
int ScrollMainView(PlaybackProgram& p, ui::HWND window, int code, int thumb);
// Compression K and expansion E for the view (SetCompression). With a lower pane, going into or
// out of the whole-file view swaps the cursor, limit lines and active line with the set the other
// view kept, so the lines the user placed in each view come back when the view does.
void SetViewCompression(PlaybackProgram& p, ui::HWND window, int K, int E);
// The cursor, left- and right-limit lines (bit 0, 1, 2 of `mask`) drawn or taken off (XOR).
void ToggleCursorLines(PlaybackProgram& p, ui::HWND window, unsigned mask);
// The cursor line moved to column c (relative to the centre) and the status line redrawn.
void MoveCursorToColumn(PlaybackProgram& p, ui::HWND window, int c);
// The status line's text.
void DrawStatusText(PlaybackProgram& p, ui::HWND window);
// The status line's text as DrawStatusText shows it: the cursor's readouts, with those of the
// lower pane shown (spectrum or XY) in their place.
std::string ShownStatusLine(PlaybackProgram& p);
// Moves the view to a scan (a sync target, Go to Range, Go to Time); with an expansion the cursor
// stands on the scan's copy `subColumn`, the middle one when it is -1.
void GoToSyncPosition(PlaybackProgram& p, ui::HWND window, std::int64_t scan, int subColumn = -1);
// The raw value (entry >> 2 as displayed) of `channel` at the cursor's column; with the Data
// Cursor off, the count at the channel's strip centre line.
int GetValueAtCursor(PlaybackProgram& p, int channel);
// Around a long operation that reads the file with the display's reader: the scroll direction,
// the read position and the ring positions saved and the busy flag set (painting then only
// collects the exposed area); restoring puts them back and repaints what was collected.
void SaveViewState(PlaybackProgram& p);
void RestoreViewState(PlaybackProgram& p, ui::HWND window);
// The scan under the cursor.
std::int64_t CursorScan(const PlaybackProgram& p);
// The scan End puts the cursor on: the start of the last column in the whole-file view (a last
// column with fewer than K scans included), else the start of the last whole column.
std::int64_t EndScan(const PlaybackProgram& p);

}  // namespace kx::pb
