// Finished drags: a waveform drag moves only when released inside the plot and its strip; a
// level drag keeps the level word's low bit and restarts the scan in Triggered mode.
#include "acquisition/mouse/drag_rules.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(ReleasedDragMove, OnlyInsideThePlotAndTheSelectedStrip) {
  PlotLayout l;
  l.labelWidth = 96;
  l.plotTop = 32;
  l.plotWidth = 400;
  const Strip strip{50, 99, 74};  // plot rows
  struct Case {
    int x, y;
    std::optional<int> move;
  };
  for (const Case& c : {Case{200, 32 + 60, 20}, Case{200, 32 + 99, -19}, Case{200, 32 + 80, std::nullopt},
                        Case{200, 32 + 49, std::nullopt}, Case{200, 32 + 100, std::nullopt},
                        Case{95, 32 + 60, std::nullopt}, Case{496, 32 + 60, std::nullopt},
                        Case{495, 32 + 50, 30}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(ReleasedDragMove(l, strip, c.x, c.y, 32 + 80), c.move);
  }
}

TEST(EndTriggerLevelDrag, KeepsTheLowBitAndRestartsTriggeredMode) {
  struct Case {
    std::uint16_t old;
    int counts;
    DisplayMode mode;
    std::uint16_t word;
    bool restart, reset;
  };
  for (const Case& c : {Case{0x0001, 0x1234, DisplayMode::oscilloscope, 0x1235, false, true},
                        Case{0x0000, 0x1234, DisplayMode::oscilloscope, 0x1234, false, true},
                        Case{0x0000, 0x1234, DisplayMode::triggered, 0x1235, true, false},
                        Case{0x0001, -4, DisplayMode::triggeredStorage, 0xFFFF, false, true},
                        Case{0x0000, -32768, DisplayMode::triggeredStorage, 0x8002, false, true}}) {
    SCOPED_TRACE(c.counts);
    const LevelDragEnd e = EndTriggerLevelDrag(c.old, c.counts, c.mode);
    EXPECT_EQ(e.levelWord, c.word);
    EXPECT_EQ(e.restartScan, c.restart);
    EXPECT_EQ(e.resetCounters, c.reset);
  }
}

}  // namespace
}  // namespace kx::acq
