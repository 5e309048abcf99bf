// The frequency cursor under keys and mouse (see frequency_cursor.h).
#include "playback/spectrum/frequency_cursor.h"

#include <algorithm>

#include "ui/draw/draw_types.h"

namespace kx::pb {

bool StepFrequencyCursor(SpectrumView& view, int N, int paneWidth, int steps) {
  if (view.cursorX == kNoPosition || steps == 0) return false;
  const int c = std::max(view.frequencyCompression, 1);
  const int ppg = std::max(view.pixelsPerGroup, 1);
  const int bins = SpectrumBins(N);
  const int first = GroupFirstBin(view, GroupAtColumn(view, view.cursorX));
  // The first bin of the target group, kept on the group raster and on a group that holds a bin.
  int target = first + steps * c;
  if (target > bins) target -= (target - bins + c - 1) / c * c;
  if (target < 1 - c) target += (1 - c - target + c - 1) / c * c;
  if (target == first) return false;
  int column = view.firstPixel + ui::floorDiv(target - view.scrollBin, c) * ppg;
  const int right = std::min(view.lastPixel, paneWidth - 1);
  if (column < 0 || column > right) {
    MoveFrequencyCursor(view, N, paneWidth, target - first, false);
    column = std::clamp(view.firstPixel + ui::floorDiv(target - view.scrollBin, c) * ppg, 0,
                        std::max(right, 0));
  }
  view.cursorX = column;
  return true;
}

int FrequencyCursorColumn(const SpectrumView& view, int paneWidth, int x) {
  return std::clamp(x, 0, std::max(0, std::min(view.lastPixel, paneWidth - 1)));
}

}  // namespace kx::pb
