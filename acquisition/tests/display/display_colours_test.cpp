// Palettes and drawing colours (every built-in palette reaches its waveform colours with the
// mode chosen for it), and the grid-and-annotation background tile and its wrapped copy.
#include "acquisition/display/background_tile.h"
#include "common/display_colours/drawing_colours.h"

#include <gtest/gtest.h>

#include "ui/draw/font.h"

namespace kx::acq {
namespace {

// Checks the colour arithmetic of waveform drawing and the pixels of the monochrome background
// tile. Reach models on a colour index what a raster operation leaves on the background, so a
// derived draw colour can be tested by the colour it ends up as. The tile tests build a layout,
// render the tile from it and read single bits, where a clear bit is a drawn pixel and a set bit
// is background. The last test copies the tile to a colour surface and so also covers its
// horizontal wrap.
int Reach(int background, int draw, bool andMode, bool xorMode) {
  if (xorMode) return background ^ draw;
  return andMode ? (background & draw) : (background | draw);
}

TEST(DisplayColours, PaletteZeroFallsBackToExclusiveOr) {
  const PaletteColours c = ApplyPaletteColours(BuiltInPalettes(), 0, false);
  EXPECT_EQ(c, (PaletteColours{15, 9, 7, 12}));
  const DrawingColours d = DeriveDrawingColours(c, false, false);
  EXPECT_TRUE(d.xorMode);
  // Exclusive-or on background 15 gives 15 ^ 3 = 12 for the first waveform and 15 ^ 8 = 7 for the
  // second; drawing the same pixel again restores 15.
  EXPECT_EQ(d.drawColourA, 3);
  EXPECT_EQ(d.drawColourB, 8);
  EXPECT_EQ(d.rops[0], ui::SRCINVERT);
  EXPECT_EQ(StatusTextColour(c, false), 0);
}

TEST(DisplayColours, TwoColourDisplaysDrawEverythingWithXnor) {
  for (int p : {0, 1}) {
    const PaletteColours c = ApplyPaletteColours(BuiltInPalettes(), p, true);
    EXPECT_EQ(c.background, p ? 0 : 15);
    EXPECT_EQ(c.first, p ? 15 : 0);
    const DrawingColours d = DeriveDrawingColours(c, false, true);
    EXPECT_TRUE(d.xorMode);
    // XNOR with 0 inverts the destination, so one operation serves both the white and the black
    // background. xorMode is still set, so the rops tell the two cases apart.
    EXPECT_EQ(d.rops[0], ui::DSxn);
    EXPECT_EQ(d.rops[1], ui::DSxn);
  }
}

TEST(DisplayColours, EveryBuiltInPaletteReachesItsWaveformColours) {
  const PaletteTable table = BuiltInPalettes();
  int orPalettes = 0, andPalettes = 0, xorPalettes = 0;
  for (int p = 0; p < 16; ++p) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE(testing::Message() << "palette " << p << " swap " << swap);
      const PaletteColours c = ApplyPaletteColours(table, p, false);
      const DrawingColours d = DeriveDrawingColours(c, swap, false);
      // The swap applies to background and waveform colours alike, so both sides of the comparison
      // go through GreyExchanged.
      const int b = GreyExchanged(c.background, swap);
      EXPECT_EQ(Reach(b, d.drawColourA, d.andModeA, d.xorMode), GreyExchanged(c.first, swap));
      EXPECT_EQ(Reach(b, d.drawColourB, d.andModeB, d.xorMode), GreyExchanged(c.second, swap));
      const ui::Rop3 expectA = d.xorMode ? ui::SRCINVERT : d.andModeA ? ui::SRCAND : ui::SRCPAINT;
      EXPECT_EQ(d.rops[0], expectA);
      // Counts each palette once, not once per swap setting. One waveform in AND mode is enough to
      // count it as AND.
      if (!swap) {
        xorPalettes += d.xorMode;
        andPalettes += !d.xorMode && (d.andModeA || d.andModeB);
        orPalettes += !d.xorMode && !d.andModeA && !d.andModeB;
      }
    }
  }
  // The table holds palettes of all three kinds.
  EXPECT_GT(orPalettes, 0);
  EXPECT_GT(andPalettes, 0);
  EXPECT_GT(xorPalettes, 0);
}

TEST(DisplayColours, UserPalettesReplaceTheirFourIndices) {
  PaletteTable t = BuiltInPalettes();
  std::array<std::uint16_t, 16> words{};
  // The lowest digit comes first: 0x4321 unpacks to 1, 2, 3, 4. The other words stay 0 and leave
  // their palettes as built in, which t[2] confirms.
  words[3] = 0x4321;
  ApplyUserPalettes(t, words);
  EXPECT_EQ(ApplyPaletteColours(t, 3, false), (PaletteColours{1, 2, 3, 4}));
  EXPECT_EQ(t[2], BuiltInPalettes()[2]);
}

// Sets the strip count directly instead of going through a header, so no strip reduction can
// interfere with the rows.
WaveformLayout OneStrip(int plotHeight) {
  WaveformLayout w;
  w.strips = 1;
  ComputeStrips(w, plotHeight);
  return w;
}

// A word covers 16 pixels, its low byte on the left and the high bit of each byte first. In row
// 56, word 1 is 0x0008, pixel 16 + 4 = 20, and word 7 is 0x8000, pixel 112 + 8 = 120: a dot every
// 20. In row 54, word 6 gives 96 + 4 = 100, and word 25 starts the pattern again at 400.
TEST(DisplayBackground, GridRowPatterns) {
  const WaveformLayout w = OneStrip(101);  // strip rows 1-100, middle 50
  struct Case {
    int spacing, row, word;
    std::uint16_t pattern;
  } cases[] = {
      {0, 0, 0, 0xFFFF},   {0, 100, 3, 0xFFFF},  {0, 50, 7, 0xAAAA},  {0, 70, 2, 0x8888},
      {0, 30, 2, 0x8888},  {10, 60, 0, 0x8888},  {0, 56, 0, 0x0080},  {0, 56, 1, 0x0008},
      {0, 56, 7, 0x8000},  {0, 54, 0, 0x0080},   {0, 54, 6, 0x0008},  {0, 54, 1, 0x0000},
      {0, 54, 25, 0x0080}, {0, 53, 1, 0x0008},   {0, 53, 0, 0x0000},  {0, 51, 4, 0x0000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridPatternWord(w, 101, c.spacing, c.row, c.word), c.pattern)
        << "row " << c.row << " word " << c.word << " spacing " << c.spacing;
  }
}

TEST(DisplayBackground, TileBitsAreInvertedPatternsWithTheRepeatOnTheRight) {
  const WaveformLayout w = OneStrip(101);
  const ui::Surface blank = RenderBackgroundTile(w, 101, {false, false, 0}, {}, nullptr);
  // The pattern repeats after 400 pixels; the other 32 repeat the start, so a copy beginning at
  // any pixel of a word can run past the period.
  EXPECT_EQ(blank.width(), 432);
  EXPECT_EQ(blank.height(), 102);
  EXPECT_TRUE(blank.bit(7, 50));
  const ui::Surface grid = RenderBackgroundTile(w, 101, {true, false, 0}, {}, nullptr);
  EXPECT_FALSE(grid.bit(0, 50));  // the dotted middle line: every other pixel drawn
  EXPECT_TRUE(grid.bit(1, 50));
  for (int x = 0; x < 400; ++x) EXPECT_EQ(grid.bit(x, 54), x % 100 != 0) << x;  // a dot every 100
  for (int x = 0; x < 16; ++x) EXPECT_EQ(grid.bit(400 + x, 56), grid.bit(x, 56));
}

TEST(DisplayBackground, AnnotationsStandAboveAndBelowTheMiddle) {
  DataFileHeader h{};
  StoreScreenFormat(h, 1);  // two waveforms in one strip
  const WaveformLayout w = SetChannelsPerScreen(h, 101, 10);
  ui::LogFont lf;
  lf.lfHeight = -13;
  lf.lfPitchAndFamily = ui::FIXED_PITCH;
  lf.lfFaceName = "Courier New";
  const auto font = ui::createFont(lf);
  // Counts clear bits in the left 120 pixels. The grid is off in both tiles, so what it finds is
  // annotation text.
  const auto inkRows = [&](const ui::Surface& tile, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 120; ++x) n += !tile.bit(x, y);
    return n;
  };
  const int middle = w.strip[0].middle;
  const ui::Surface first = RenderBackgroundTile(
      w, 101, {false, true, 0}, [](int, bool second) { return second ? std::string() : std::string("PRESSURE"); }, font);
  EXPECT_GT(inkRows(first, middle - 12, middle + 1), 0);
  EXPECT_EQ(inkRows(first, middle + 1, middle + 14), 0);
  // Only the second waveform has a text here, so the ink must move entirely below the middle line.
  const ui::Surface both = RenderBackgroundTile(
      w, 101, {false, true, 0}, [](int, bool second) { return std::string(second ? "FLOW" : ""); }, font);
  EXPECT_EQ(inkRows(both, middle - 12, middle + 1), 0);
  EXPECT_GT(inkRows(both, middle + 1, middle + 14), 0);
}

TEST(DisplayBackground, CopyWrapsAtTheTilePeriod) {
  const WaveformLayout w = OneStrip(101);
  const ui::Surface tile = RenderBackgroundTile(w, 101, {true, false, 0}, {}, nullptr);
  ui::Surface dst = ui::Surface::colour(450, 102);
  ui::DC dc(dst);
  const ui::ColorRef grid = ui::RGB(0xFF, 0, 0), back = ui::RGB(0xFF, 0xFF, 0xFF);
  // Source columns 390 to 839 cross the period at 400 and again at 800, and 450 pixels are wider
  // than the whole tile. The first dot falls at x = 10, where 390 + 10 = 400.
  CopyBackground(dc, tile, 390, 0, 450, 0, ui::SRCCOPY, grid, back);
  for (int x = 0; x < 450; ++x) {
    const bool dot = (390 + x) % 100 == 0;
    EXPECT_EQ(dst.pixel(x, 54), ui::xrgbFromColorRef(dot ? grid : back)) << x;
  }
}

}  // namespace
}  // namespace kx::acq
