// The reduction of hand-made sample rings to display columns: max/min per channel with the flag
// bits carried, columns counted into the screen ring, a column across the sample ring's end,
// skipped scans, the trigger column for both slopes, and work split over many calls.
#include "helpers/compressor/column_reduction.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kx::cmpr {
namespace {

// A sample word: the value (a multiple of 4) with flag bits in bits 0-1.
std::int16_t W(int value, int flags = 0) { return static_cast<std::int16_t>((value & ~3) | flags); }

ScreenCell Cell(int maximum, int minimum, int flags = 0) {
  ScreenCell c;
  c.maximum = static_cast<std::int16_t>(maximum | flags);
  c.minimum = static_cast<std::int16_t>(minimum | flags);
  return c;
}

struct Rig {
  Rig(ReductionSettings s, std::vector<std::int16_t> samples)
      : settings(s), ring(std::move(samples)), screen(std::size_t{s.ringColumns} * s.channels) {}
  // Restarts at `start` and reduces up to `end`; the columns completed.
  std::uint32_t run(std::uint64_t start, std::uint64_t end) {
    state.restart(start, settings);
    return ReduceSamples(ring, end, settings, state, screen);
  }
  ScreenCell cell(std::uint32_t column, std::uint32_t slot) const {
    return screen[column * settings.channels + slot];
  }
  ReductionSettings settings;
  std::vector<std::int16_t> ring;
  ReductionState state;
  std::vector<ScreenCell> screen;
};

TEST(ColumnReduction, MaximumAndMinimumPerChannelWithTheFlagsOfTheColumn) {
  ReductionSettings s;
  s.channels = 2;
  s.scansPerColumn = 3;
  s.ringColumns = 4;
  Rig rig(s, {
      W(100), W(-200),            // column 0
      W(-40), W(800, 2),          //   a gap on channel 1
      W(60, 3), W(-204),          //   an event mark on channel 0
      W(0), W(4),                 // column 1
      W(0), W(8),
      W(0), W(-4),
      W(9000), W(9000),           // an incomplete column
      W(-9000, 3), W(-9000, 3),
  });
  EXPECT_EQ(rig.run(0, 16), 2u);
  EXPECT_EQ(rig.state.columns, 2u);
  EXPECT_EQ(rig.cell(0, 0), Cell(100, -40, 3));
  EXPECT_EQ(rig.cell(0, 1), Cell(800, -204, 2));
  EXPECT_EQ(rig.cell(1, 0), Cell(0, 0));
  EXPECT_EQ(rig.cell(1, 1), Cell(8, -4));
  EXPECT_EQ(rig.cell(2, 0), ScreenCell{}) << "an incomplete column is not written";
  EXPECT_EQ(rig.state.triggerColumn, 0u);
}

TEST(ColumnReduction, WithoutFlagBitsTheWholeWordIsTheValue) {
  ReductionSettings s;
  s.scansPerColumn = 3;
  s.flagMask = 0;
  Rig rig(s, {7, -5, 2});
  EXPECT_EQ(rig.run(0, 3), 1u);
  EXPECT_EQ(rig.cell(0, 0), Cell(7, -5));
}

TEST(ColumnReduction, ColumnsGoRoundTheScreenRing) {
  ReductionSettings s;
  s.ringColumns = 2;
  Rig rig(s, {W(4), W(8), W(12)});
  EXPECT_EQ(rig.run(0, 3), 3u);
  EXPECT_EQ(rig.state.columns, 3u);
  EXPECT_EQ(rig.cell(0, 0), Cell(12, 12)) << "column 2 is ring column 0";
  EXPECT_EQ(rig.cell(1, 0), Cell(8, 8));
}

TEST(ColumnReduction, AColumnAcrossTheEndOfTheSampleRing) {
  ReductionSettings s;
  s.channels = 2;
  s.scansPerColumn = 3;
  s.ringColumns = 4;
  // Five scans; the column from scan 3 takes scans 3 and 4, then scan 0 after the wrap.
  Rig rig(s, {W(-400), W(44), W(4), W(0), W(8), W(0), W(24), W(0), W(32), W(-8)});
  EXPECT_EQ(rig.run(6, 12), 1u);
  EXPECT_EQ(rig.cell(0, 0), Cell(32, -400));
  EXPECT_EQ(rig.cell(0, 1), Cell(44, -8));
  // The next column goes on at ring index 2 (scans 1, 2, 3).
  EXPECT_EQ(ReduceSamples(rig.ring, 18, s, rig.state, rig.screen), 1u);
  EXPECT_EQ(rig.cell(1, 0), Cell(24, 4));
  EXPECT_EQ(rig.state.position, 18u);
}

TEST(ColumnReduction, SkippedScansAreNotShown) {
  ReductionSettings s;
  s.channels = 2;
  s.scansPerColumn = 2;
  s.skipSamples = 2;  // skip factor 2: every other scan
  Rig rig(s, {W(4), W(-4), W(4000), W(-4000), W(8), W(-8), W(4000), W(-4000)});
  EXPECT_EQ(rig.run(0, 8), 1u);
  EXPECT_EQ(rig.cell(0, 0), Cell(8, 4));
  EXPECT_EQ(rig.cell(0, 1), Cell(-4, -8));
}

struct TriggerCase {
  const char* name;
  std::int8_t slope;
  std::uint32_t slot;
  int level;
  std::uint32_t holdOff;
  std::vector<std::int16_t> values;  // the trigger channel's samples, one per scan
  std::uint32_t triggerColumn;       // expected; 0 = none
};

// Two channels, the trigger on slot 1; slot 0 swings across every level at every scan, so that
// a trigger taken from the wrong slot shows. Two scans per column.
class TriggerColumn : public ::testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerColumn, IsTheCountOfColumnsUpToTheTriggersColumn) {
  const TriggerCase& t = GetParam();
  ReductionSettings s;
  s.channels = 2;
  s.scansPerColumn = 2;
  s.ringColumns = 16;
  s.triggerSlope = t.slope;
  s.triggerSlot = t.slot;
  s.triggerLevel = static_cast<std::int16_t>(t.level);
  s.triggerHoldOff = t.holdOff;
  std::vector<std::int16_t> ring;
  for (std::int16_t v : t.values) {
    ring.push_back(W(ring.size() % 4 == 0 ? -400 : 400));
    ring.push_back(v);
  }
  Rig rig(s, ring);
  rig.run(0, ring.size());
  EXPECT_EQ(rig.state.triggerColumn, t.triggerColumn);
}

const TriggerCase kTriggerCases[] = {
    {"rising", 1, 1, 100, 0, {W(0), W(0), W(52), W(152), W(200), W(0)}, 2},
    {"rising_reaching_the_level", 1, 1, 100, 0, {W(0), W(100), W(0), W(0)}, 1},
    {"falling", -1, 1, 100, 0, {W(200), W(200), W(200), W(200), W(152), W(52)}, 3},
    {"falling_below_zero", -1, 1, -100, 0, {W(0), W(0), W(-52), W(-152)}, 2},
    {"rising_already_above_at_the_start", 1, 1, 100, 0, {W(152), W(152), W(200), W(200)}, 0},
    {"falling_needs_a_sample_above", -1, 1, 100, 0, {W(100), W(100), W(52), W(0)}, 0},
    {"flag_bits_are_not_part_of_the_level", -1, 1, 100, 0, {W(100, 3), W(100, 3), W(100), W(100)}, 0},
    {"free_running", 0, 1, 100, 0, {W(0), W(0), W(200), W(200)}, 0},
    {"trigger_channel_not_scanned", 1, 255, 100, 0, {W(0), W(0), W(200), W(200)}, 0},
    {"no_channel_trigger", 1, 256, 100, 0, {W(0), W(0), W(200), W(200)}, 0},
    // Crossings in columns 0, 1, 2, 3 (scans 1, 3, 5, 7): the last one counts without hold-off;
    // a hold-off of 1 column takes column 0, passes over column 1, then takes column 2.
    {"last_trigger_without_hold_off", 1, 1, 100, 0,
     {W(0), W(200), W(0), W(200), W(0), W(200), W(0), W(200)}, 4},
    {"hold_off_after_a_trigger", 1, 1, 100, 1,
     {W(0), W(200), W(0), W(200), W(0), W(200), W(0), W(200)}, 3},
};
INSTANTIATE_TEST_SUITE_P(Slopes, TriggerColumn, ::testing::ValuesIn(kTriggerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Work split over calls of any size gives the same screen and counters as one call.
TEST(ColumnReduction, SplitWorkGivesTheSameColumns) {
  ReductionSettings s;
  s.channels = 3;
  s.scansPerColumn = 5;
  s.skipSamples = 3;
  s.ringColumns = 7;
  s.triggerSlope = 1;
  s.triggerSlot = 2;
  s.triggerLevel = 0;
  s.triggerHoldOff = 4;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> word(-32768, 32767);
  std::vector<std::int16_t> ring(3 * 97);
  for (auto& w : ring) w = static_cast<std::int16_t>(word(random));
  const std::uint64_t start = 3 * 40, end = start + 3 * 500;  // goes round the ring 5 times

  Rig whole(s, ring);
  whole.run(start, end);
  ASSERT_GT(whole.state.columns, 0u);
  ASSERT_GT(whole.state.triggerColumn, 0u);

  Rig pieces(s, ring);
  pieces.state.restart(start, s);
  std::uniform_int_distribution<int> piece(0, 17);
  while (pieces.state.position < end) {
    const std::uint64_t to = std::min<std::uint64_t>(end, pieces.state.position + piece(random));
    ReduceSamples(pieces.ring, to, s, pieces.state, pieces.screen);
  }
  EXPECT_EQ(pieces.state.columns, whole.state.columns);
  EXPECT_EQ(pieces.state.triggerColumn, whole.state.triggerColumn);
  EXPECT_EQ(pieces.screen, whole.screen);
}

TEST(ColumnReduction, SettingsThatDoNotFitWriteNothing) {
  ReductionSettings s;
  s.channels = 2;
  s.ringColumns = 4;
  std::vector<std::int16_t> ring{W(4), W(8)};
  std::vector<ScreenCell> tooSmall(7);
  ReductionState state;
  state.restart(0, s);
  EXPECT_EQ(ReduceSamples(ring, 2, s, state, tooSmall), 0u);
  EXPECT_EQ(state.position, 0u);
  ReductionSettings noChannels = s;
  noChannels.channels = 0;
  std::vector<ScreenCell> screen(8);
  EXPECT_EQ(ReduceSamples(ring, 2, noChannels, state, screen), 0u);
}

}  // namespace
}  // namespace kx::cmpr
