// Results of finished drags.
#include "acquisition/mouse/drag_rules.h"

namespace kx::acq {

// Works out a finished drag's result from its arguments alone and leaves applying it to the
// caller. Upward waveform moves are positive: a drag from y 200 to 180 gives 20. The strip's
// bottom row still counts as inside, the plot's right edge does not.
std::optional<int> ReleasedDragMove(const PlotLayout& l, const Strip& strip, int x, int y, int dragStartY) {
  const int plotRight = l.labelWidth + l.plotWidth;
  if (x < l.labelWidth || x >= plotRight) return std::nullopt;
  const int row = y - l.plotTop;
  if (row < strip.top || row > strip.bottom) return std::nullopt;
  const int move = dragStartY - y;
  if (move == 0) return std::nullopt;
  return move;
}

LevelDragEnd EndTriggerLevelDrag(std::uint16_t oldWord, int counts, DisplayMode mode) {
  LevelDragEnd e;
  // The old word's bit 1 is dropped, so it is set only by Triggered Storage below: counts 0x0124
  // with old word 0x0003 gives 0x0125.
  unsigned word = (static_cast<unsigned>(counts) & 0xFFFCu) | (oldWord & 1u);
  if (mode == DisplayMode::triggered) {
    word |= 1u;
    e.restartScan = true;
  } else {
    if (mode == DisplayMode::triggeredStorage) word |= 2u;
    e.resetCounters = true;
  }
  e.levelWord = static_cast<std::uint16_t>(word);
  return e;
}

}  // namespace kx::acq
