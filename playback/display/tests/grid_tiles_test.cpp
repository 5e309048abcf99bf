// The strip grid tile's rows, its copy from a phase, annotation texts and turned glyphs.
#include <gtest/gtest.h>

#include <set>

#include "playback/display/grid_tiles.h"

namespace kx::pb {
namespace {

// The tile holds its dots as clear bits, so a row's dots are the x whose bit is 0. The default
// width of 400 is one full period and leaves out the columns a tile repeats to the right of it.
std::set<int> GridPixels(const ui::Surface& tile, int row, int width = 400) {
  std::set<int> x;
  for (int i = 0; i < width; ++i)
    if (!tile.bit(i, row)) x.insert(i);
  return x;
}

// Builds the expected dot columns: multiples of step counted from the given start, less the
// multiples of skip when that is not 0. Every(20, 20, 100) gives 20, 40, 60, 80, 120 and so on,
// without 0, 100, 200 and 300.
std::set<int> Every(int step, int from = 0, int skip = 0) {
  std::set<int> x;
  for (int i = from; i < 400; i += step)
    if (skip == 0 || i % skip != 0) x.insert(i);
  return x;
}

StripLayout OneStrip(int H) {
  DataFileHeader h{};
  h.screenFormat = 1;
  h.slotsAndGrid = 1;
  h.stripCount = 1;
  StripLayout s;
  ComputeStripLayout(s, h, H, 0, 1, 29);
  return s;
}

TEST(GridTile, RowsFollowTheDistanceFromTheStripCentre) {
  const StripLayout s = OneStrip(45);  // rows 1-44, centre 22
  ASSERT_EQ(s.strip[0].centre, 22);
  const ui::Surface tile = BuildStripTile(s, 45, GridOptions{}, {}, {});
  ASSERT_EQ(tile.width(), 416);
  EXPECT_EQ(GridPixels(tile, 0), Every(1));           // the strip's top border
  EXPECT_EQ(GridPixels(tile, 44), Every(1));          // its bottom border and the last row
  EXPECT_EQ(GridPixels(tile, 22), Every(2));          // centre row
  EXPECT_EQ(GridPixels(tile, 2), Every(4));           // 20 rows away: a division
  EXPECT_EQ(GridPixels(tile, 16), Every(20));         // 6 rows: even, a multiple of 3
  EXPECT_EQ(GridPixels(tile, 18), Every(100));        // 4 rows: even
  // An odd multiple of 3 has its dots at multiples of 20 but leaves out each hundredth column,
  // where the even rows such as 18 have theirs.
  EXPECT_EQ(GridPixels(tile, 19), Every(20, 20, 100));  // 3 rows: odd, a multiple of 3
  EXPECT_EQ(GridPixels(tile, 21), std::set<int>{});   // 1 row
  // Columns 400-415 repeat columns 0-15, so 16 columns can be read from any start in 0-399 without
  // wrapping: a start at 399 ends at 414.
  for (int row = 0; row < 45; ++row)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(tile.bit(400 + x, row), tile.bit(x, row)) << row << " " << x;
  GridOptions off;
  off.grid = false;
  const ui::Surface blank = BuildStripTile(s, 45, off, {}, {});
  // Turning the grid off also removes the border rows 0 and 44. The width of 416 takes in the
  // repeated columns.
  for (int row = 0; row < 45; ++row) EXPECT_EQ(GridPixels(blank, row, 416), std::set<int>{}) << row;
}

TEST(GridTile, EveryThirdPixelAndTheDivisionSetting) {
  // Here dots are set bits, unlike in the tile. The low byte of each word comes first and its top
  // bit is leftmost: 0x4992 is the bytes 92 49, with bits at pixels 0, 3, 6, 9, 12 and 15. The
  // period of 3 does not divide 16, so the pattern takes three words, 48 pixels, to repeat.
  EXPECT_EQ(DotPattern(3, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45}),
            (std::vector<std::uint16_t>{0x4992, 0x9224, 0x2449}));
  const StripLayout s = OneStrip(45);
  GridOptions options;
  options.division = 10;
  const ui::Surface tile = BuildStripTile(s, 45, options, {}, {});
  // Row 12 lies 22 - 12 = 10 rows from the centre, so the setting makes it a division row.
  EXPECT_EQ(GridPixels(tile, 12), Every(4));
}

TEST(GridTile, DrawnFromAPhaseWrapsEvery400Columns) {
  const StripLayout s = OneStrip(45);
  const ui::Surface tile = BuildStripTile(s, 45, GridOptions{}, {}, {});
  ui::Surface out = ui::Surface::colour(30, 45);
  ui::DC dc(out);
  // Phase 390 and 30 columns run to tile column 419, past even the repeated columns, so one
  // straight copy cannot serve. Dots, the clear bits, take the first colour and the rest take the
  // second.
  DrawGridTiles(dc, tile, 390, 0, 30, ui::SRCCOPY, ui::RGB(0, 0, 0), ui::RGB(0xFF, 0xFF, 0xFF));
  // Row 18 has a dot every 100 pixels: tile column 0 falls on x = 10.
  for (int x = 0; x < 30; ++x) EXPECT_EQ(out.pixel(x, 18), x == 10 ? 0u : 0xFFFFFFu) << x;
}

TEST(GridTile, LowerPaneTilesForXyAndSpectrum) {
  const ui::Surface xy = BuildPaneTile(81, true, true);  // centre row 40
  ASSERT_EQ(xy.width(), 400);
  EXPECT_EQ(GridPixels(xy, 40), Every(2));
  EXPECT_EQ(GridPixels(xy, 0), Every(3));        // 40 rows away
  EXPECT_EQ(GridPixels(xy, 20), Every(4));       // 20 rows away
  EXPECT_EQ(GridPixels(xy, 34), Every(20));      // 6: even, a multiple of 3
  EXPECT_EQ(GridPixels(xy, 36), Every(80));      // 4: even
  EXPECT_EQ(GridPixels(xy, 37), Every(20, 20, 80));  // 3: at 20, 40, 60 of 80
  // Distances count up from the last row here. Row 45 is 4 rows away, like row 36 of the XY pane,
  // but its dots are 100 apart instead of 80.
  const ui::Surface spectrum = BuildPaneTile(50, false, true);  // centre: the last row
  ASSERT_EQ(spectrum.width(), 432);
  EXPECT_EQ(GridPixels(spectrum, 49), Every(2));
  EXPECT_EQ(GridPixels(spectrum, 45), Every(100));
  for (int x = 0; x < 20; ++x) EXPECT_EQ(spectrum.bit(400 + x, 45), spectrum.bit(x, 45)) << x;
  const ui::Surface off = BuildPaneTile(50, true, false);
  EXPECT_EQ(GridPixels(off, 49), std::set<int>{});
}

TEST(GridTile, AnnotationsSitOnTheCentreRowAndRepeatEvery400Columns) {
  DataFileHeader h{};
  h.screenFormat = 1;
  h.stripCount = 2;
  h.waveformChannels[0] = 0;
  h.waveformChannels[1] = 1;
  StripLayout s;
  ComputeStripLayout(s, h, 81, 0, 2, 29);
  GridOptions options;
  // With the grid off, each clear bit left in the tile belongs to an annotation.
  options.grid = false;
  options.annotations = true;
  const auto font = ui::stockFont(ui::SYSTEM_FONT);
  const int th = font->metrics().tmHeight;
  // Only channel 0 has a text, so ink in the second strip would fail the row checks below.
  const ui::Surface tile = BuildStripTile(s, 81, options, [](int ch) { return ch == 0 ? std::string("AB") : std::string(); }, font);
  int ink = 0;
  for (int y = 0; y < 81; ++y)
    for (int x = 0; x < 416; ++x) {
      if (tile.bit(x, y)) continue;
      ++ink;
      EXPECT_GE(y, s.strip[0].centre - th) << x << "," << y;   // bottom-aligned at strip 0's centre
      EXPECT_LT(y, s.strip[0].centre) << x << "," << y;
      EXPECT_TRUE(x < 21 || (x >= 400 && x < 416)) << x << "," << y;  // two cells of 10 pixels
      if (x < 16) {
        EXPECT_FALSE(tile.bit(400 + x, y));
      }
    }
  // The loop skips blank pixels, so an empty tile would pass it; this check catches that.
  EXPECT_GT(ink, 0);
}

TEST(LabelGlyphs, LabelTextRunsDownTheTarget) {
  const auto font = ui::stockFont(ui::SYSTEM_FONT);
  // The text is turned, so a character's height, cut to 16, becomes its extent across, and its
  // advance becomes the step down.
  const int th = std::min(16, font->metrics().tmHeight);
  ui::Surface out = ui::Surface::colour(20, 60);
  ui::DC dc(out);
  // Ink is found below as nonzero pixels; black text would read 0 and be missed.
  dc.setTextColor(ui::RGB(0xFF, 0xFF, 0xFF));
  DrawLabelText(dc, *font, 2, 3, "II");
  const int advance = std::min(16, font->glyph('I').advance);
  // These start values lie outside the surface. If nothing is drawn they stay, and only the final
  // check, for the second character, fails.
  int top = 100, bottom = -1, left = 100, right = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 20; ++x)
      if (out.pixel(x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GE(left, 2);
  EXPECT_LT(right, 2 + th);
  EXPECT_GE(top, 3);
  EXPECT_LT(bottom, 3 + 2 * advance);
  EXPECT_GE(bottom, 3 + advance);  // the second character lies below the first
}

TEST(LabelGlyphs, RotatedDigitsComeFromTheStrip) {
  struct Case {
    char ch;
    int cell;
  };
  // From ',' to '9' the cell is the character code less that of ',', so '0' is 48 - 44 = 4. '+'
  // shares cell 0 with ',', and the letters tried here fall to cell 3, that of '/'.
  for (const Case c : {Case{'+', 0}, Case{',', 0}, Case{'-', 1}, Case{'.', 2}, Case{'/', 3}, Case{'0', 4},
                       Case{'9', 13}, Case{'E', 3}, Case{'x', 3}})
    EXPECT_EQ(DigitGlyphIndex(c.ch), c.cell) << c.ch;
  const DigitStrip strip = BuildDigitStrip(*ui::stockFont(ui::SYSTEM_FONT));
  ASSERT_GT(strip.cell, 0);
  const int step = strip.cell + 2;
  ui::Surface out = ui::Surface::colour(strip.width + 4, 3 * step + 4);
  // A fill that is neither black nor white tells untouched pixels from drawn ones.
  out.clear(0x123456);
  ui::DC dc(out);
  dc.setTextColor(ui::RGB(0, 0, 0));
  dc.setBkColor(ui::RGB(0xFF, 0xFF, 0xFF));
  DrawRotatedDigits(dc, strip, 2, 1, "7 -", step);
  int ink = 0;
  for (int i = 0; i < 3; ++i)
    for (int row = 0; row < strip.cell; ++row)
      for (int col = 0; col < strip.width; ++col) {
        const std::uint32_t p = out.pixel(2 + col, 1 + i * step + row);
        if (i == 1) {
          EXPECT_EQ(p, 0x123456u);  // the blank leaves its place alone
          continue;
        }
        const int cell = i == 0 ? DigitGlyphIndex('7') : DigitGlyphIndex('-');
        // Cells are stacked downwards in the strip, strip.cell rows each, and ink is a clear bit.
        const bool glyphInk = !strip.bits.bit(col, cell * strip.cell + row);
        EXPECT_EQ(p, glyphInk ? 0u : 0xFFFFFFu) << i << " " << col << "," << row;
        ink += glyphInk;
      }
  EXPECT_GT(ink, 0);
}

TEST(UserAnnotation, TextsOfTheBlockCutAndConverted) {
  // Texts follow each other, each ended by a zero byte: text 0 is "abc", text 1 is empty, text 2
  // has 45 digits and text 3 is a single OEM character.
  std::vector<std::uint8_t> block{'a', 'b', 'c', 0, 0};
  for (int i = 0; i < 45; ++i) block.push_back(static_cast<std::uint8_t>('0' + i % 10));
  block.push_back(0);
  block.push_back(0x81);  // u with diaeresis in the OEM set
  block.push_back(0);
  std::array<char, 40> out{};
  EXPECT_EQ(GetUserAnnotation(block, 0, 8, 0, out), 3);
  // The result is the text's length without padding; the buffer is filled up with blanks, not
  // ended by a zero.
  EXPECT_EQ(std::string(out.data(), 5), "abc  ");
  EXPECT_EQ(GetUserAnnotation(block, 1, 8, 0, out), 0);
  EXPECT_EQ(GetUserAnnotation(block, 2, 8, 0, out), 40);
  EXPECT_EQ(out[39], '9');
  EXPECT_EQ(GetUserAnnotation(block, 3, 8, 0, out), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(out[0]), 0xFC);
  // With 3 instead of 0 as the fourth argument the byte stays in the OEM set.
  EXPECT_EQ(GetUserAnnotation(block, 3, 8, 3, out), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(out[0]), 0x81);
  EXPECT_EQ(GetUserAnnotation(block, 8, 8, 0, out), 0);
  // A result of 0 still blanks the whole buffer, so the 0x81 from the call before is gone.
  EXPECT_EQ(std::string(out.data(), 40), std::string(40, ' '));
  EXPECT_EQ(GetUserAnnotation(block, 6, 8, 0, out), 0);  // past the block's end
}

TEST(LabelGlyphs, TransposeAndQuarterTurn) {
  // The 0xEE at index 1 lies between the bytes read with a step of 2 and must not show in the
  // result.
  const std::uint8_t row0[16] = {0xFF, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::uint8_t out[8];
  TransposeBits(row0, 2, out);  // every second byte: only the first is set
  for (std::uint8_t b : out) EXPECT_EQ(b, 0x01);
  std::array<std::uint8_t, 32> glyph{};
  // A glyph has two bytes per row with the leftmost pixel in the top bit. The points lie in
  // opposite 8 by 8 quarters, so the turn must move the quarters as well as turn each one.
  glyph[0] = 0x80;              // (0, 0)
  glyph[2 * 1] |= 0x10;         // (3, 1)
  glyph[2 * 9 + 1] |= 0x40;     // (9, 9)
  const auto turned = RotateGlyph(glyph);
  std::set<std::pair<int, int>> ink;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((turned[std::size_t(y * 2 + x / 8)] >> (7 - x % 8)) & 1) ink.insert({x, y});
  // Clockwise: (x, y) goes to (15 - y, x).
  EXPECT_EQ(ink, (std::set<std::pair<int, int>>{{15, 0}, {14, 3}, {6, 9}}));
}

}  // namespace
}  // namespace kx::pb
