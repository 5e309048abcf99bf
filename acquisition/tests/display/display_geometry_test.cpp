// Display geometry: the window layout, strip rows, the screen formats in the header and the
// strip reduction of a low window, and waveform assignment over the enabled channels.
#include "acquisition/display/display_geometry.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

TEST(DisplayGeometry, LayoutSplitsTheClientArea) {
  const PlotLayout one = LayoutPlotArea(640, 480, 8, 16, 9, 1);
  EXPECT_EQ(one.labelWidth, 112);  // 11 x 9 = 99, rounded up to 16
  EXPECT_EQ(one.plotTop, 32);
  EXPECT_EQ(one.plotHeight, 480 - 48);
  EXPECT_EQ(one.plotRegionWidth, 528);
  EXPECT_EQ(one.plotWidth, 528);
  EXPECT_EQ(SavedPlotWidth(one, 1), 528);
  // Two waveforms per strip: the right label column takes labelWidth from the plot.
  const PlotLayout two = LayoutPlotArea(640, 480, 8, 16, 9, 2);
  EXPECT_EQ(two.rightLabelWidth, 112);
  EXPECT_EQ(two.plotWidth, 416);
  EXPECT_EQ(SavedPlotWidth(LayoutPlotArea(230, 480, 8, 16, 9, 2), 2), 0);  // below 16: not kept
}

TEST(DisplayGeometry, StripRowsForPlotHeightsAndCounts) {
  struct Case {
    int plotHeight, strips;
    std::vector<Strip> expected;
  } cases[] = {
      {101, 1, {{1, 100, 50}}},
      {101, 4, {{1, 25, 13}, {26, 50, 38}, {51, 75, 63}, {76, 100, 88}}},
      {100, 3, {{1, 33, 17}, {34, 66, 50}, {67, 99, 83}}},
      {10, 2, {{1, 4, 2}, {5, 8, 6}}},
  };
  for (const Case& c : cases) {
    WaveformLayout w;
    w.strips = c.strips;
    ComputeStrips(w, c.plotHeight);
    for (std::size_t s = 0; s < c.expected.size(); ++s) {
      SCOPED_TRACE(testing::Message() << c.plotHeight << "/" << c.strips << " strip " << s);
      EXPECT_EQ(w.strip[s].top, c.expected[s].top);
      EXPECT_EQ(w.strip[s].bottom, c.expected[s].bottom);
      EXPECT_EQ(w.strip[s].middle, c.expected[s].middle);
    }
  }
}

TEST(DisplayGeometry, FormatsStoreBytes24To26AndKeepTheNamingStyle) {
  DataFileHeader h{};
  h.slotsAndGrid = 0x50;  // grid spacing 20 in bits 2-7
  h.fileKind = 3;
  StoreScreenFormat(h, 7);  // "16 Waveforms, overlapped"
  EXPECT_EQ(h.screenFormat, 2);
  EXPECT_EQ(h.slotsAndGrid, 0x51);
  EXPECT_EQ(h.stripCount, 8);
  EXPECT_EQ(h.fileKind, 3);
  // User codes: 10 + 2 x total + (1 when not overlapped).
  StoreScreenFormat(h, UserFormatCode(6, false));
  EXPECT_EQ(h.screenFormat, 1);
  EXPECT_EQ(h.stripCount, 6);
  StoreScreenFormat(h, UserFormatCode(6, true));
  EXPECT_EQ(h.screenFormat, 2);
  EXPECT_EQ(h.stripCount, 3);
  StoreScreenFormat(h, UserFormatCode(5, true));
  EXPECT_EQ(h.stripCount, 3);  // halved rounding up
  EXPECT_EQ(h.fileKind, 3);
}

TEST(DisplayGeometry, FormatCodesOfShownTotals) {
  struct Case {
    int total;
    bool overlapped;
    int code;
  } cases[] = {{1, false, 0}, {2, true, 1}, {2, false, 2}, {4, true, 3}, {16, false, 8},
               {32, true, 9}, {6, false, 23}, {15, false, 41}, {6, true, 22}};
  for (const Case& c : cases) EXPECT_EQ(FormatCodeFor(c.total, c.overlapped), c.code) << c.total;
}

TEST(DisplayGeometry, LowWindowDropsStripsUntilTheyFit) {
  DataFileHeader h{};
  StoreScreenFormat(h, 8);  // 16 strips
  // plotHeight 300, character height 10: a strip needs 22 rows; 299 / 13 = 23 fits.
  const WaveformLayout w = SetChannelsPerScreen(h, 300, 10);
  EXPECT_EQ(w.strips, 13);
  EXPECT_EQ(h.stripCount, 13);
  EXPECT_EQ(w.waveformCount, 13);
  EXPECT_EQ(w.formatCode, UserFormatCode(13, false));
  EXPECT_EQ(w.waveformMask, 0x1FFFu);
  // A very low window keeps one strip.
  StoreScreenFormat(h, 8);
  EXPECT_EQ(SetChannelsPerScreen(h, 5, 10).strips, 1);
  // Overlapped 16 that fits: 32 waveforms, all bits of the mask.
  StoreScreenFormat(h, 9);
  const WaveformLayout all = SetChannelsPerScreen(h, 1000, 10);
  EXPECT_EQ(all.waveformCount, 32);
  EXPECT_EQ(all.waveformMask, 0xFFFFFFFFu);
  EXPECT_EQ(all.formatCode, 9);
  EXPECT_EQ(all.stripOf(31), 15);
  EXPECT_TRUE(all.isSecond(31));
}

TEST(DisplayGeometry, FormatWaveformCountReadsSlotsWaveformsPerStripAndStrips) {
  struct Case {
    std::uint8_t screenFormat, slotsAndGrid, strips;
    int count;
  };
  const Case cases[] = {
      {1, 0x01, 4, 4},    {2, 0x01, 4, 8},
      {1, 0x02, 4, 8},    // slot multiplier 2 doubles the waveforms
      {1, 0x00, 3, 3},    // multiplier 0 counts as 1
      {7, 0x41, 3, 3},    // any other byte than 2 is one waveform per strip; grid bits ignored
      {1, 0x01, 0, 1},    {1, 0x01, 40, 16},  // strips bounded to 1-16
      {2, 0x02, 16, 32},  // at most 32 waveforms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.screenFormat) << "/" << int(c.slotsAndGrid) << "/" << int(c.strips));
    DataFileHeader h{};
    h.screenFormat = c.screenFormat;
    h.slotsAndGrid = c.slotsAndGrid;
    h.stripCount = c.strips;
    EXPECT_EQ(FormatWaveformCount(h), c.count);
    // A layout that drops strips stores the count it shows back, so both agree afterwards.
    const WaveformLayout w = SetChannelsPerScreen(h, 150, 10);
    EXPECT_EQ(FormatWaveformCount(h), w.waveformCount);
  }
}

TEST(DisplayGeometry, AssignmentFollowsTheEnabledChannelsBothWays) {
  ChannelSet enabled;
  enabled.set(0).set(3).set(254);
  WaveformChannels ch;
  ch.fill(-1);
  AssignWaveformChannels(ch, 3, 0, 254, enabled);
  EXPECT_EQ(ch[0], 254);
  EXPECT_EQ(ch[1], 0);
  EXPECT_EQ(ch[2], 3);
  AssignWaveformChannels(ch, 4, 2, 3, enabled);
  EXPECT_EQ(ch[1], 0);
  EXPECT_EQ(ch[0], 254);
  EXPECT_EQ(ch[3], 254);
  // No enabled channel: only the waveform itself changes.
  ch.fill(-1);
  AssignWaveformChannels(ch, 4, 1, 7, ChannelSet{});
  EXPECT_EQ(ch[0], -1);
  EXPECT_EQ(ch[1], 7);
}

TEST(DisplayGeometry, ChannelSetsSplitEvenAndOddInOverlappedFormats) {
  DataFileHeader h{};
  StoreScreenFormat(h, 3);  // 4 waveforms, overlapped
  const WaveformLayout w = SetChannelsPerScreen(h, 200, 10);
  WaveformChannels ch;
  ch.fill(-1);
  ch[0] = 5;
  ch[1] = 6;
  ch[2] = 5;
  const ShownChannels s = BuildChannelSets(ch, w);
  EXPECT_EQ(s.any.count(), 2u);
  EXPECT_TRUE(s.even.test(5));
  EXPECT_FALSE(s.even.test(6));
  EXPECT_TRUE(s.odd.test(6));
}

TEST(DisplayGeometry, TheFormatIsOneEveryReaderTakesAndTheDisplayShowsAsItIs) {
  struct Case {
    std::uint8_t perStrip, slots, strips;
    std::int32_t compression;
    std::uint8_t wantPerStrip, wantSlots, wantStrips;
    std::int32_t wantCompression;
    int waveforms;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1, 1, 1, 1, 1},          // nothing set: 1 waveform, compression 1
      {2, 6, 3, -4, 2, 5, 3, -4, 6},        // grid bits kept, the expansion carried
      {1, 1, 2, 1, 1, 1, 2, 1, 2},          // the default format
      {2, 2, 16, -1, 2, 1, 16, 1, 32},      // -1 is no expansion
      {3, 3, 40, -20, 1, 1, 16, -10, 16},   // out of range: what the display can show
  };
  for (const Case& c : cases) {
    DataFileHeader h{};
    h.screenFormat = c.perStrip;
    h.slotsAndGrid = c.slots;
    h.stripCount = c.strips;
    h.compressionSetting = c.compression;
    NormalizeScreenFormat(h);
    EXPECT_EQ(h.screenFormat, c.wantPerStrip);
    EXPECT_EQ(h.slotsAndGrid, c.wantSlots);
    EXPECT_EQ(h.stripCount, c.wantStrips);
    EXPECT_EQ(h.compressionSetting, c.wantCompression);
    EXPECT_EQ(FormatWaveformCount(h), c.waveforms);
    const WaveformLayout w = SetChannelsPerScreen(h, 2000, 16);
    EXPECT_EQ(w.waveformCount, c.waveforms) << "the display shows what the header holds";
  }
}

TEST(DisplayGeometry, ThePlotSizeIsKeptInTheHeader) {
  DataFileHeader h{};
  StorePlotSize(h, LayoutPlotArea(640, 480, 8, 16, 9, 1));
  EXPECT_EQ(h.savedPlotHeight, 480 - 3 * 16 - 1);
  EXPECT_EQ(h.savedPlotWidth, 528);
  StorePlotSize(h, LayoutPlotArea(100, 17, 8, 16, 9, 2));  // too small: the words stay
  EXPECT_EQ(h.savedPlotHeight, 480 - 3 * 16 - 1);
  EXPECT_EQ(h.savedPlotWidth, 528);
}

}  // namespace
}  // namespace kx::acq
