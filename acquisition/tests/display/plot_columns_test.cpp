// Column plotting, compared as small index maps (one character per pixel: '.' the background,
// else the hex digit of the pixel's colour index): joined spikes, values beyond the strip, marks
// and gaps (also inverted), digital rows with an inversion mask, group boundaries, colour groups
// in OR, AND and exclusive-or palettes, and a channel shown twice.
#include "acquisition/display/column_plotter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/display/vertical_scaling.h"

namespace kx::acq {
namespace {

constexpr int kPalette0 = 0;

std::int16_t W(int value, int flags = 0) { return static_cast<std::int16_t>((value & ~3) | flags); }

// A plot of a few strips, one ring of cells and the palette's drawing colours.
class PlotRig {
 public:
  PlotRig(int plotHeight, int formatIndex, int channels, int palette = kPalette0)
      : plotHeight_(plotHeight), channels_(static_cast<std::uint32_t>(channels)) {
    DataFileHeader h{};
    StoreScreenFormat(h, formatIndex);
    layout_ = SetChannelsPerScreen(h, plotHeight, 1);
    waveforms_.fill(-1);
    colours_ = DeriveDrawingColours(ApplyPaletteColours(BuiltInPalettes(), palette, false), false, false);
    cells_.assign(kRing * channels_, ScreenCell{});
    for (int c = 0; c < channels; ++c) {
      tables_.scanPosition[static_cast<std::size_t>(c)] = c;
      setScale(c, 1.0f);
    }
    plotter_.resize(plotHeight);
  }

  void show(int waveform, int channel) {
    waveforms_[static_cast<std::size_t>(waveform)] = channel;
    shown_ = BuildChannelSets(waveforms_, layout_);
  }
  void setScale(int channel, float scale) {
    const std::int16_t m = Magnification(layout_.stripHeight, scale);
    tables_.magnification[static_cast<std::size_t>(channel)] = m;
    tables_.offsetCounts[static_cast<std::size_t>(channel)] = OffsetCounts(0, layout_.stripHeight, m);
  }
  void set(int column, int channel, std::int16_t maximum, std::int16_t minimum) {
    cells_[static_cast<std::size_t>(column) * channels_ + static_cast<std::size_t>(channel)] = {maximum, minimum};
  }
  void flat(int column, int channel, int value) { set(column, channel, W(value), W(value)); }
  PlotChannelTables& tables() { return tables_; }
  bool marks = false;

  // Plots n columns from ring column `first` at x and returns the index map of the plot.
  std::vector<std::string> plot(int first, int n, int width, int x = 0, ui::Surface* into = nullptr) {
    ui::Surface local = ui::Surface::colour(width, plotHeight_);
    ui::Surface& s = into ? *into : local;
    if (!into) s.clear(Xrgb(colours_.palette.background));
    ui::DC dc(s);
    PlotScene scene{{cells_, kRing, channels_}, &layout_, &waveforms_, &shown_.any, &tables_, &colours_, marks};
    plotter_.plot(dc, scene, static_cast<std::uint64_t>(first), n, layout_.waveformMask, x);
    return Map(s);
  }

  std::vector<std::string> Map(const ui::Surface& s) const {
    std::vector<std::string> rows;
    for (int y = 0; y < s.height(); ++y) {
      std::string row;
      for (int x = 0; x < s.width(); ++x) {
        const std::uint32_t p = s.pixel(x, y);
        char c = '?';
        for (int i = 0; i < 16; ++i) {
          if (Xrgb(i) == p) c = i == colours_.palette.background ? '.' : "0123456789ABCDEF"[i];
        }
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }
  static std::uint32_t Xrgb(int index) { return ui::xrgbFromColorRef(DisplayColourTable()[static_cast<std::size_t>(index)]); }
  const DrawingColours& colours() const { return colours_; }

  static constexpr std::uint32_t kRing = 48;

 private:
  int plotHeight_;
  std::uint32_t channels_;
  WaveformLayout layout_;
  WaveformChannels waveforms_{};
  ShownChannels shown_;
  PlotChannelTables tables_;
  DrawingColours colours_;
  std::vector<ScreenCell> cells_;
  ColumnPlotter plotter_;
};

std::vector<std::string> Rows(std::initializer_list<const char*> rows) { return {rows.begin(), rows.end()}; }

// Palette 0 draws the first waveform by exclusive-or: white ^ 3 = index 12 ('C').
TEST(PlotColumns, SpikeBetweenFlatNeighboursStaysConnected) {
  PlotRig rig(11, 0, 1);  // one strip: rows 1-10, middle 5, magnification 10
  rig.show(0, 0);
  rig.flat(2, 0, 16384);
  EXPECT_EQ(rig.plot(0, 5, 8), Rows({"........", "........", "........", "..C.....", ".CCC....",
                                     "CC.CC...", "........", "........", "........", "........",
                                     "........"}));
}

TEST(PlotColumns, ValuesBeyondTheStripStayOnItsEdges) {
  PlotRig rig(21, 2, 1);  // two strips: rows 1-10 and 11-20
  rig.show(0, 0);
  rig.setScale(0, 4.0f);
  rig.set(1, 0, W(32764), W(-32768));
  const auto map = rig.plot(0, 3, 3);
  EXPECT_EQ(map[0], "...");
  for (int y = 1; y <= 10; ++y) EXPECT_EQ(map[static_cast<std::size_t>(y)][1], 'C') << y;
  for (int y = 11; y < 21; ++y) EXPECT_EQ(map[static_cast<std::size_t>(y)], "...") << y;
}

// The last strip ends on the plot's last row: its span ends in the row below the plot, which
// the column image holds and the copy to the plot leaves out.
TEST(PlotColumns, TheLastStripReachesThePlotsLastRow) {
  PlotRig rig(21, 2, 2);
  rig.show(1, 1);
  rig.setScale(1, 4.0f);
  rig.set(2, 1, W(32764), W(-32768));
  const auto map = rig.plot(0, 4, 4);
  for (int y = 0; y <= 10; ++y) EXPECT_EQ(map[static_cast<std::size_t>(y)], "....") << y;
  for (int y = 11; y <= 20; ++y) EXPECT_EQ(map[static_cast<std::size_t>(y)][2], 'C') << y;
  EXPECT_EQ(map[20], "..C.");
}

TEST(PlotColumns, MarksAndGapsRunToTheStripEdges) {
  const auto expectedUpright = Rows({".....", ".C...", ".C...", ".C...", ".C...", "CCCCC", "...C.",
                                     "...C.", "...C.", "...C.", "...C."});
  const auto expectedInverted = Rows({".....", "...C.", "...C.", "...C.", "...C.", "CCCCC", ".C...",
                                      ".C...", ".C...", ".C...", ".C..."});
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "upright");
    PlotRig rig(11, 0, 1);
    rig.show(0, 0);
    rig.marks = true;
    if (inverted) rig.setScale(0, -1.0f);
    rig.set(1, 0, W(0, 3), W(0));  // event mark in the maximum
    rig.set(3, 0, W(0), W(0, 2));  // gap in the minimum
    EXPECT_EQ(rig.plot(0, 5, 5), inverted ? expectedInverted : expectedUpright);
  }
}

TEST(PlotColumns, AnEventMarkOnAnAnalogChannelIsNeverDrawnAsBitRows) {
  PlotRig rig(11, 0, 1);
  rig.show(0, 0);
  for (int c = 0; c < 3; ++c) rig.flat(c, 0, 0x0400);
  rig.set(1, 0, W(0x0400, 3), W(0x0400));  // marks not shown
  EXPECT_EQ(rig.plot(0, 3, 3), Rows({"...", "...", "...", "...", "...", "CCC", "...", "...", "...",
                                     "...", "..."}));
}

TEST(PlotColumns, DigitalChannelWithInversionMask) {
  struct Case {
    std::uint16_t mask;
    std::vector<int> rows;  // rows drawn (strip rows 1-8, one per bit)
  } cases[] = {{0x0000, {1, 3}}, {0x0100, {3}}, {0x0200, {1, 2, 3}}, {0xFF00, {2, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    PlotRig rig(9, 0, 1);
    rig.show(0, 0);
    rig.tables().digital.set(0);
    rig.tables().inversionMask[0] = c.mask;
    for (int col = 0; col < 3; ++col) rig.set(col, 0, W(0x0500, 1), W(0x0500));
    const auto map = rig.plot(0, 2, 3);
    for (int y = 0; y < 9; ++y) {
      const bool drawn = std::find(c.rows.begin(), c.rows.end(), y) != c.rows.end();
      EXPECT_EQ(map[static_cast<std::size_t>(y)], drawn ? "CC." : "...") << y;
    }
  }
}

TEST(PlotColumns, TwentyColumnsGiveTheSamePixelsAsOneAtATime) {
  PlotRig rig(41, 0, 1);
  rig.show(0, 0);
  for (int c = 0; c < 24; ++c) rig.flat(c, 0, (c * 5000) % 60000 - 30000);
  const auto whole = rig.plot(0, 20, 24);
  ui::Surface single = ui::Surface::colour(24, 41);
  single.clear(PlotRig::Xrgb(rig.colours().palette.background));
  std::vector<std::string> one;
  for (int c = 0; c < 20; ++c) one = rig.plot(c, 1, 24, c, &single);
  EXPECT_EQ(whole, one);
  int drawn = 0;
  for (const auto& row : whole) {
    EXPECT_EQ(row.substr(20), "....");  // one group of 16 and one of 4: nothing beyond
    drawn += static_cast<int>(std::count(row.begin(), row.end(), 'C'));
  }
  EXPECT_GE(drawn, 20);
}

// Overlapped format: waveform 0 (channel 0, row 4) in the first group, waveform 1 (channel 1,
// row 6) in the second, each in its own colour whatever the palette's mode.
TEST(PlotColumns, OverlappedColourGroupsInOrAndAndXorPalettes) {
  const PaletteTable table = BuiltInPalettes();
  std::vector<int> palettes;
  bool haveOr = false, haveAnd = false, haveXor = false;
  for (int p = 0; p < 16; ++p) {
    const DrawingColours d = DeriveDrawingColours(ApplyPaletteColours(table, p, false), false, false);
    const bool isAnd = !d.xorMode && (d.andModeA || d.andModeB);
    const bool isOr = !d.xorMode && !isAnd;
    if ((d.xorMode && !haveXor) || (isAnd && !haveAnd) || (isOr && !haveOr)) palettes.push_back(p);
    haveXor |= d.xorMode;
    haveAnd |= isAnd;
    haveOr |= isOr;
  }
  ASSERT_EQ(palettes.size(), 3u);
  for (int p : palettes) {
    SCOPED_TRACE(testing::Message() << "palette " << p);
    PlotRig rig(11, 1, 2, p);
    rig.show(0, 0);
    rig.show(1, 1);
    for (int c : {0, 1, 2, 3, static_cast<int>(PlotRig::kRing) - 1}) {
      rig.flat(c, 0, 8192);
      rig.flat(c, 1, -8192);
    }
    const auto map = rig.plot(0, 3, 3);
    const char* hex = "0123456789ABCDEF";
    const PaletteColours& pc = rig.colours().palette;
    EXPECT_EQ(map[4], std::string(3, hex[pc.first])) << map[4];
    EXPECT_EQ(map[6], std::string(3, hex[pc.second])) << map[6];
    for (int y : {0, 1, 2, 3, 5, 7, 8, 9, 10}) EXPECT_EQ(map[static_cast<std::size_t>(y)], "...") << y;
  }
}

TEST(PlotColumns, EveryChannelOfAGroupIsDrawnAndAChannelShownTwiceInBothStrips) {
  PlotRig twice(21, 2, 2);  // two strips: middles 5 and 15
  twice.show(0, 0);
  twice.show(1, 0);
  PlotRig two(21, 2, 2);
  two.show(0, 0);
  two.show(1, 1);
  for (int c = 0; c < 3; ++c) {
    twice.flat(c, 0, 0);
    two.flat(c, 0, 0);
    two.flat(c, 1, 16384);  // row 13 of the second strip
  }
  const auto a = twice.plot(0, 2, 2);
  EXPECT_EQ(a[5], "CC");
  EXPECT_EQ(a[15], "CC");
  const auto b = two.plot(0, 2, 2);
  EXPECT_EQ(b[5], "CC");
  EXPECT_EQ(b[13], "CC");
  EXPECT_EQ(b[15], "..");
}

TEST(PlotColumns, ChannelsOutsideTheBufferAndTinyPlotsDrawNothing) {
  PlotRig rig(11, 0, 1);
  rig.show(0, 0);
  rig.tables().scanPosition[0] = 5;  // a slot the buffer does not have
  rig.flat(0, 0, 0);
  for (const auto& row : rig.plot(0, 2, 2)) EXPECT_EQ(row, "..");
  PlotRig flat(1, 0, 1);
  flat.show(0, 0);
  EXPECT_EQ(flat.plot(0, 2, 2), Rows({".."}));
}

}  // namespace
}  // namespace kx::acq
