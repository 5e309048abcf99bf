// Surface storage: monochrome row layout, direct word upload and colour access; a watched area.
#include "ui/draw/surface.h"

#include <gtest/gtest.h>

#include <functional>

#include "ui/draw/draw_dc.h"

namespace ui {
namespace {

// Pins down how a surface stores pixels and reports changes to them. Monochrome surfaces are
// checked at bit and byte level, colour surfaces through conversion to and from COLORREF, and both
// through the same pixel calls. The watch test runs a table of drawing actions, each on a fresh
// surface, and compares the report with what the action should have touched. The last test covers
// the rounding of negative coordinates.
TEST(Surface, MonochromeRowsArePaddedTo16BitsWithFirstPixelInBit7) {
  Surface s = Surface::mono(20, 2);  // 20 pixels -> two words per row
  EXPECT_EQ(s.strideBytes(), 4);
  // Row 0: pixel 0 and pixel 8 set; row 1: pixel 19 set.
  const std::uint16_t words[] = {0x8080, 0x0000, 0x0000, 0x0010};
  // The result counts bytes, not words: 2 rows of 2 words are 8 bytes.
  EXPECT_EQ(s.setBitmapBits(std::span<const std::uint16_t>(words)), 8u);
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(s.bit(x, 0), x == 0 || x == 8) << x;
    // The low byte of a word comes first, so 0x0010 puts 0x10 in the byte for pixels 16 to 23; bit
    // 4 there is pixel 16 + 3 = 19.
    EXPECT_EQ(s.bit(x, 1), x == 19) << x;
  }
  EXPECT_EQ(s.pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(1, 0), 0u);
  EXPECT_EQ(s.bitmapBits()[0], 0x80);
}

TEST(Surface, ColourPixelsAreXrgbAndOutsideIsIgnored) {
  Surface s = Surface::colour(3, 2);
  s.setPixel(1, 1, xrgbFromColorRef(RGB(0x12, 0x34, 0x56)));
  EXPECT_EQ(s.row32(1)[1], 0x123456u);
  EXPECT_EQ(colorRefFromXrgb(s.pixel(1, 1)), RGB(0x12, 0x34, 0x56));
  s.setPixel(-1, 0, 0xFFFFFF);
  s.setPixel(3, 0, 0xFFFFFF);
  EXPECT_EQ(s.pixel(5, 5), 0u);
  Surface t = s;
  EXPECT_TRUE(s == t);
  t.setPixel(0, 0, 1);
  EXPECT_FALSE(s == t);
}

TEST(Surface, ResizeKeepsOverlap) {
  Surface s = Surface::mono(10, 3);
  s.setBit(9, 2, true);
  s.resize(17, 4);
  // The row grows from 2 to 4 bytes, so rows have to be moved one by one: pixel (9, 2) goes from
  // byte 5 to byte 9.
  EXPECT_EQ(s.strideBytes(), 4);
  EXPECT_TRUE(s.bit(9, 2));
  EXPECT_FALSE(s.bit(16, 3));
}

// A watched area reports any store into it, by any drawing call, and nothing stored beside it.
TEST(Surface, AWatchedAreaReportsWhatWasStoredInIt) {
  // Right and bottom are exclusive: a fill ending at x 10 misses the area, {0, 0, 11, 6} hits only
  // pixel (10, 5), and (29, 14) is the last pixel inside.
  const Rect area{10, 5, 30, 15};
  const struct {
    const char* name;
    std::function<void(Surface&, DC&)> draw;
    bool touched;
  } cases[] = {
      {"nothing", [](Surface&, DC&) {}, false},
      {"a fill beside it", [](Surface&, DC& dc) { dc.fillRect({0, 0, 10, 20}, Brush::solid(RGB(1, 2, 3))); }, false},
      {"a fill over a corner", [](Surface&, DC& dc) { dc.fillRect({0, 0, 11, 6}, Brush::solid(RGB(1, 2, 3))); }, true},
      {"a line across it", [](Surface&, DC& dc) { dc.moveTo(0, 10); dc.lineTo(40, 10); }, true},
      {"a pixel", [](Surface& s, DC&) { s.setPixel(29, 14, 0xFF); }, true},
      {"a resize", [](Surface& s, DC&) { s.resize(41, 20); }, true},
      {"a scroll of a band over it", [](Surface&, DC& dc) {
         const Rect band{0, 0, 40, 8};
         dc.scrollDC(-3, 0, &band, &band);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s = Surface::colour(40, 20);
    DC dc(s);
    // The second watch on the same area replaces the first, so this token must fail even when
    // nothing is drawn.
    const std::uint64_t stale = s.watchArea(area);
    const std::uint64_t token = s.watchArea(area);
    c.draw(s, dc);
    EXPECT_EQ(s.areaUntouched(token), !c.touched);
    EXPECT_FALSE(s.areaUntouched(stale));  // only the latest watch holds
  }
}

TEST(DrawTypes, FlooredDivisionAndModulo) {
  struct Case { int a, b, q, m; };
  // C++ division would give -17 / 16 = -1 with remainder -1; floored it is -2 with 15, since -2 *
  // 16 + 15 = -17.
  const Case cases[] = {{7, 16, 0, 7}, {-1, 16, -1, 15}, {-16, 16, -1, 0}, {-17, 16, -2, 15},
                        {-400, 400, -1, 0}, {-401, 400, -2, 399}, {33, 16, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(floorDiv(c.a, c.b), c.q) << c.a;
    EXPECT_EQ(floorMod(c.a, c.b), c.m) << c.a;
  }
}

}  // namespace
}  // namespace ui
