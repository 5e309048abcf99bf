// GOTIMEBOX, "Go to date and time": the cursor's date shown and stepped by days, its time of day
// (with microseconds when fractional seconds are shown) in the edit field, and OK turning the
// typed time of the shown day into the target scan through the time positions (which report
// times before, between or after the data). The template is shared with the memory-card
// edition's dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kGoTimeDate = 3901, kGoTimeEdit = 3902, kGoTimeNextDate = 3903, kGoTimePreviousDate = 3904;

// Registers the template and the text of message 136.
void RegisterGoTimeDialog();

// Where the dialog's times come from and go to (an edition may keep its own time base).
struct GoTimeSource {
  std::function<std::uint64_t()> cursorTime;          // the cursor's 32.32 time
  std::function<std::int64_t(std::uint64_t)> scanAt;  // the target scan of a time (with its messages)
  std::size_t editLimit = 15;                         // characters of the typed time
  bool fractionalSeconds = false;                     // microseconds shown after the seconds
};

// Runs the dialog: 1 with `targetScan` set, 0 on Cancel.
int GoToTimeDialog(ui::HWND owner, const GoTimeSource& source, std::int64_t& targetScan);
// The same over the file's time positions from the cursor at `cursorSample`.
int GoToTimeDialog(ui::HWND owner, OpenFileState& file, TimePositions& positions, std::int64_t cursorSample,
                   const PositionView& view, bool fractionalSeconds, std::int64_t& targetScan);

}  // namespace kx::pb
