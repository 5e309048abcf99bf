// GORANGEBOX, "Search for data range": the two limit fields (remembered for the next search on
// the same channel), the channel's unit tag, and four search buttons (forward or backward,
// inside or outside); a found scan ends the dialog with 1, a search without a match leaves it
// open with its message, Cancel ends it with 0.
#pragma once

#include <cstdint>
#include <string>

#include "playback/file/cursor_marker_range.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kRangeLowerEdit = 3801, kRangeUpperEdit = 3802, kRangeUnitTag = 3803;
inline constexpr int kRangeInsideForward = 3804, kRangeOutsideForward = 3805, kRangeInsideBackward = 3806,
                     kRangeOutsideBackward = 3807;

// What the search keeps from one use to the next.
struct RangeSearchMemory {
  int channel = -1;
  std::string lowerText, upperText;
};

// Registers the dialog's template and the texts of its messages.
void RegisterRangeDialog();

// Runs the dialog for channel position `channel` (shown to the user as `channel` + 1) from the
// cursor's display column (its first and last scan): the walk starts after it or before it, so
// that a match moves the cursor to another column. The readout shows `decimals` decimals. 1 with
// `targetScan` set, or 0.
int RangeSearchDialog(ui::HWND owner, OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                      ScanRange cursorColumn, int decimals, RangeSearchMemory& memory, std::int64_t& targetScan);

}  // namespace kx::pb
