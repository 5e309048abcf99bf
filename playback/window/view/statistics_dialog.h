// View, Statistics (303): with the selected strip showing a channel, STATSBOX shows that channel's
// statistics between the data cursor and the time marker (Next and Previous step through the
// channels) and copies them to the clipboard or appends them as a row to the statistics file;
// without a selected channel every channel's row is written to the statistics file at once.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kStatsList = 2501, kStatsWriteToFile = 2502, kStatsOpenNewFile = 2503, kStatsToClipboard = 2504;

// The command of the window's table (0).
int StatisticsCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// OpenStatisticsFile: asks for the statistics file and starts rows in it (the heading in a new or
// replaced file). 0 when rows can be written, 1 when the user cancelled, -1 after a failure's
// message.
int OpenStatisticsFile(PlaybackProgram& p, ui::HWND owner);

}  // namespace kx::pb
