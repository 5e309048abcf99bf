// Surface storage: monochrome row layout, direct word upload and colour access.
#include "ui/draw/surface.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(Surface, MonochromeRowsArePaddedTo16BitsWithFirstPixelInBit7) {
  Surface s = Surface::mono(20, 2);  // 20 pixels -> two words per row
  EXPECT_EQ(s.strideBytes(), 4);
  // Row 0: pixel 0 and pixel 8 set; row 1: pixel 19 set.
  const std::uint16_t words[] = {0x8080, 0x0000, 0x0000, 0x0010};
  EXPECT_EQ(s.setBitmapBits(std::span<const std::uint16_t>(words)), 8u);
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(s.bit(x, 0), x == 0 || x == 8) << x;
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
  EXPECT_EQ(s.strideBytes(), 4);
  EXPECT_TRUE(s.bit(9, 2));
  EXPECT_FALSE(s.bit(16, 3));
}

TEST(DrawTypes, FlooredDivisionAndModulo) {
  struct Case { int a, b, q, m; };
  const Case cases[] = {{7, 16, 0, 7}, {-1, 16, -1, 15}, {-16, 16, -1, 0}, {-17, 16, -2, 15},
                        {-400, 400, -1, 0}, {-401, 400, -2, 399}, {33, 16, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(floorDiv(c.a, c.b), c.q) << c.a;
    EXPECT_EQ(floorMod(c.a, c.b), c.m) << c.a;
  }
}

}  // namespace
}  // namespace ui
