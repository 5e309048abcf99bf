// What a finished waveform drag and a finished trigger-level drag change: the pixels a released
// drag moves the selected waveform by (nothing outside the plot or the selected strip), and the
// trigger level word the level drag leaves in the header image with what the display then does.
#pragma once

#include <cstdint>
#include <optional>

#include "acquisition/display/display_geometry.h"
#include "acquisition/display/display_modes.h"

namespace kx::acq {

// The move of a drag released at (x, y) in window coordinates: dragStartY - y when the release
// lies inside the plot and inside strip `strip` (plot rows), nothing otherwise (a zero move is
// nothing too).
std::optional<int> ReleasedDragMove(const PlotLayout& layout, const Strip& strip, int x, int y, int dragStartY);

struct LevelDragEnd {
  std::uint16_t levelWord = 0;   // header word 106
  bool restartScan = false;      // Triggered mode: the scan restarts
  bool resetCounters = false;    // other modes: counters reset and the plot cleared
};
// The level `counts` (RowToCounts, flag bits clear) written with the old word's bit 0 kept; in
// Triggered mode bit 0 is set too, in Triggered Storage bit 1.
LevelDragEnd EndTriggerLevelDrag(std::uint16_t oldWord, int counts, DisplayMode mode);

}  // namespace kx::acq
