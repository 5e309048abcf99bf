// Palettes and device colours: nearest colours of 2- and 16-colour devices, palette indices,
// the exchanged greys, device capabilities, and text drawn into monochrome bitmaps.
#include <gtest/gtest.h>

#include "ui/draw/draw_dc.h"
#include "ui/draw/font_raster.h"

namespace ui {
namespace {

// Checks how a drawing context turns a requested colour into one the device can show, by changing
// the capabilities held on the surface and reading results back through the DC or the palette. One
// test draws with the 16-entry palette built here from the bits of each index: bits 0 to 2 switch
// red, green and blue to 0xAA, and bit 3 adds 0x55 to every channel. The text test reads raw
// bitmap bytes instead of colours.
std::shared_ptr<Palette> sixteen() {
  std::vector<PaletteEntry> e;
  for (int i = 0; i < 16; ++i) {
    auto c = [&](int bit) { return std::uint8_t((((i >> bit) & 1) ? 0xAA : 0) | ((i & 8) ? 0x55 : 0)); };
    e.push_back({c(0), c(1), c(2), 0});
  }
  return std::make_shared<Palette>(e);
}

TEST(Palette, NearestColoursFollowTheDevice) {
  Surface s(4, 4);
  DC dc(s);
  EXPECT_EQ(dc.getNearestColor(RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(dc.getDeviceCaps(BITSPIXEL), 32);
  EXPECT_EQ(dc.getDeviceCaps(NUMCOLORS), -1);
  EXPECT_EQ(dc.getDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
  // The DC was made before this change and still has to follow it, so capabilities must be looked
  // up at each call.
  s.caps().numColors = 2;
  s.caps().bitsPixel = 1;
  EXPECT_EQ(dc.getNearestColor(RGB(0x55, 0x55, 0x55)), RGB(0, 0, 0));
  EXPECT_EQ(dc.getNearestColor(RGB(0xAA, 0xAA, 0xAA)), RGB(0xFF, 0xFF, 0xFF));
  s.caps().numColors = 16;
  s.caps().bitsPixel = 4;
  EXPECT_EQ(dc.getNearestColor(RGB(0xF0, 0x10, 0x10)), RGB(0xFF, 0, 0));
  // 0x48 is 72: 72 away from black but only 56 away from 0x80, so grey wins.
  EXPECT_EQ(dc.getNearestColor(RGB(0x48, 0x48, 0x48)), RGB(0x80, 0x80, 0x80));
  s.caps().numColors = 20;
  s.caps().sizePalette = 256;
  s.caps().bitsPixel = 8;
  EXPECT_EQ(dc.getDeviceCaps(RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  EXPECT_EQ(dc.getDeviceCaps(SIZEPALETTE), 256);
}

TEST(Palette, IndicesDrawThroughTheSelectedPaletteAndGreysCanBeExchanged) {
  Surface s(2, 1);
  DC dc(s);
  auto pal = sixteen();
  EXPECT_EQ(dc.selectPalette(pal), nullptr);
  EXPECT_EQ(dc.realizePalette(), 0);  // a true-colour device maps nothing
  dc.setPixel(0, 0, PALETTEINDEX(9));
  EXPECT_EQ(s.pixel(0, 0), 0xFF5555u);
  EXPECT_EQ(pal->nearestIndex(RGB(0xF0, 0x50, 0x60), s.caps()), 9);
  s.caps().greysExchanged = true;
  dc.setPixel(0, 0, PALETTEINDEX(7));
  dc.setPixel(1, 0, PALETTEINDEX(8));
  // Entry 7 is 0xAAAAAA and entry 8 is 0x555555; once exchanged, each index shows the other's
  // grey.
  EXPECT_EQ(s.pixel(0, 0), 0x555555u);
  EXPECT_EQ(s.pixel(1, 0), 0xAAAAAAu);
}

TEST(Palette, ExplicitEntriesShowTheDevicePaletteColours) {
  Surface s(1, 1);
  s.caps().sizePalette = 256;
  s.caps().numColors = 20;
  // With PC_EXPLICIT the first field is an index into the device palette, not a red value.
  Palette p({{1, 0, 0, PC_EXPLICIT}, {255, 0, 0, PC_EXPLICIT}, {9, 0, 0, PC_EXPLICIT}});
  EXPECT_EQ(p.colour(0, s.caps()), RGB(0x80, 0, 0));
  EXPECT_EQ(p.colour(1, s.caps()), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(p.colour(2, s.caps()), RGB(0xA6, 0xCA, 0xF0));
}

TEST(MonochromeText, GlyphsDrawIntoMonochromeBitmapsAndReadBackAsWords) {
  Surface glyph = Surface::mono(16, 16);
  DC dc(glyph);
  dc.patBlt(0, 0, 16, 16, WHITENESS);
  dc.setTextColor(RGB(0, 0, 0));
  dc.setBkColor(RGB(0xFF, 0xFF, 0xFF));
  dc.textOut(0, 0, "H");
  const auto words = glyph.bitmapBits();
  ASSERT_EQ(words.size(), 32u);
  // Row 6 of 'H' is .######. : ink is 0 bits on the white background.
  EXPECT_EQ(words[2 * 6], 0x81);
  // A 16-pixel row takes two bytes; the second holds pixels 8 to 15, right of the glyph, and stays
  // white.
  EXPECT_EQ(words[2 * 6 + 1], 0xFF);
  EXPECT_EQ(words[2 * 2], 0xBD);  // .#....#.
  EXPECT_EQ(words[2 * 0], 0xFF);
}

}  // namespace
}  // namespace ui
