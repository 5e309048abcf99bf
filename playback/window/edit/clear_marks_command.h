// Edit, Clear Marks to TM (209): the event marks of the selected strip's channel between the data
// cursor and the time marker cleared in the data file, after the user agreed.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Registers the question's text.
void RegisterClearMarksText();

// The scans cleared for a cursor and marker scan: the display columns (`compression` scans each)
// from the cursor's to the marker's, both included, at most to the end of the data: [first, end).
struct ClearedRange {
  std::int64_t first = 0, end = 0;
};
ClearedRange ClearedScans(std::int64_t cursorScan, std::int64_t markerScan, int compression, std::int64_t scans);

// 0. Refused with message 55 while event marks are not shown and 23 with the cursor outside the
// data; parameter byte 782 bit 5 replaces the question by a beep.
int ClearMarksCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
