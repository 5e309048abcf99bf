// Text: the raster font's pixels, its turned copy, metrics, alignment, extents and wrapping.
#include <gtest/gtest.h>

#include "ui/base/codepage.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/font_raster.h"

namespace ui {
namespace {

std::vector<std::string> picture(const Surface& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string r;
    for (int x = 0; x < s.width(); ++x) r += s.pixel(x, y) ? '.' : '#';
    rows.push_back(r);
  }
  return rows;
}

TEST(RasterFont, RendersAKnownStringToKnownPixels) {
  Surface s(16, 13);
  s.clear(0xFFFFFF);
  DC dc(s);
  dc.setBkMode(TRANSPARENT);
  dc.textOut(0, 0, "Hi");
  const std::vector<std::string> want = {
      "................", "................", ".#....#.........", ".#....#....#....",
      ".#....#.........", ".#....#...##....", ".######....#....", ".#....#....#....",
      ".#....#....#....", ".#....#....#....", ".#....#..#####..", "................",
      "................"};
  EXPECT_EQ(picture(s), want);
  const TextMetrics tm = dc.getTextMetrics();
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent, 11);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(tm.tmMaxCharWidth, 8);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(dc.getTextExtent("Hi"), (Size{16, 13}));
}

TEST(RasterFont, TurnedCopyIsTheOriginalTurnedClockwise) {
  const std::string text = "Kv7";
  Surface up(24, 13);
  up.clear(0xFFFFFF);
  DC udc(up);
  udc.textOut(0, 0, text);
  Surface down(13, 24);
  down.clear(0xFFFFFF);
  DC ddc(down);
  ddc.selectFont(RasterFont::standard()->rotated270());
  ddc.textOut(13, 0, text);  // reference point: top of the text, now its right edge
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(up.pixel(x, y), down.pixel(12 - y, x)) << x << "," << y;
}

TEST(Text, AlignmentAndOpaqueBackground) {
  struct Case { unsigned align; int top; int left; };
  const Case cases[] = {{TA_TOP | TA_LEFT, 20, 30}, {TA_BASELINE | TA_LEFT, 20 - 11, 30},
                        {TA_BOTTOM | TA_LEFT, 20 - 13, 30}, {TA_TOP | TA_RIGHT, 20, 30 - 24},
                        {TA_TOP | TA_CENTER, 20, 30 - 12}};
  for (const Case& c : cases) {
    Surface s(64, 40);
    DC dc(s);
    dc.setBkColor(RGB(0, 0, 0xAA));
    dc.setTextColor(RGB(0xFF, 0xFF, 0xFF));
    dc.setTextAlign(c.align);
    dc.textOut(30, 20, "abc");
    // The opaque cell box is exactly the text rectangle.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inBox = x >= c.left && x < c.left + 24 && y >= c.top && y < c.top + 13;
        EXPECT_EQ(s.pixel(x, y) != 0, inBox) << c.align << " " << x << "," << y;
      }
  }
}

TEST(Text, TabbedExtentsAndWordWrap) {
  Surface s(200, 100);
  DC dc(s);
  EXPECT_EQ(dc.getTabbedTextExtent("ab\tc", {}).cx, 64 + 8);   // default stops every 64
  EXPECT_EQ(dc.getTabbedTextExtent("ab\tc", {40}).cx, 40 + 8);
  EXPECT_EQ(dc.getTabbedTextExtent("ab\tc\td", {20, 50}).cx, 50 + 8);
  Rect r{0, 0, 80, 0};
  const int h = dc.drawText("one two three four", r, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_EQ(h, 2 * 13);  // "one two" / "three four" in 10 columns
  EXPECT_EQ(r.bottom, 26);
  EXPECT_EQ(r.right, 80);
}

TEST(Text, DrawTextAlignsClipsAndUnderlinesThePrefixCharacter) {
  Surface s(100, 40);
  s.clear(0xFFFFFF);
  DC dc(s);
  dc.setBkMode(TRANSPARENT);
  Rect r{10, 5, 90, 35};
  EXPECT_EQ(dc.drawText("&Ok", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 13);
  // "Ok" is 16 pixels wide, centred in 80: x 42..57; 13 high, centred in 30: y 13..25.
  int left = 100, right = -1, top = 100, bottom = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if (s.pixel(x, y) == 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(left, 42);
  EXPECT_LE(right, 57);
  EXPECT_GE(top, 13);
  EXPECT_EQ(bottom, 25);  // the underline: cell top 13 + ascent 11 + 1
  for (int x = 42; x < 50; ++x) EXPECT_EQ(s.pixel(x, 13 + 12), 0u) << x;  // under "O" only
  EXPECT_EQ(s.pixel(52, 13 + 12), 0xFFFFFFu);
  // Clipped to its rectangle unless DT_NOCLIP.
  Surface c(40, 20);
  c.clear(0xFFFFFF);
  DC cdc(c);
  Rect small{0, 0, 12, 20};
  cdc.drawText("WWWW", small, DT_LEFT | DT_SINGLELINE);
  for (int y = 0; y < 20; ++y)
    for (int x = 12; x < 40; ++x) ASSERT_EQ(c.pixel(x, y), 0xFFFFFFu);
}

TEST(CodePages, OemAndAnsiTablesConvert) {
  EXPECT_EQ(oemToUnicode(0x81), U'\u00FC');  // u with diaeresis
  EXPECT_EQ(oemToUnicode(0xE6), U'\u00B5');  // micro sign
  EXPECT_EQ(ansiToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(oemToAnsi("\x81\xE6V"), "\xFC\xB5V");
  EXPECT_EQ(ansiToOem("\xFC\xB5V"), "\x81\xE6V");
  EXPECT_EQ(oemToAnsi("\xC4"), "?");  // box drawing has no ANSI character
  EXPECT_EQ(oemToUtf8("\xE6V"), "\xC2\xB5V");
  EXPECT_EQ(utf8ToAnsi("\xE2\x82\xAC\xC2\xB5x\xFF"), "\x80\xB5x?");
}

TEST(ScalableFont, ProportionalBoldTitleHasMetricsAndInk) {
  LogFont lf;
  lf.lfHeight = 36;
  lf.lfWeight = 700;
  lf.lfFaceName = "Arial Bold";
  auto font = createFont(lf);
  const TextMetrics& tm = font->metrics();
  EXPECT_NEAR(tm.tmHeight, 36, 2);
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // variable pitch
  EXPECT_GT(font->charAdvance('W'), font->charAdvance('i'));
  Surface s(300, 50);
  s.clear(0xFFFFFF);
  DC dc(s);
  dc.selectFont(font);
  dc.setBkMode(TRANSPARENT);
  dc.textOut(0, 0, "Kivrel");
  int ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 300; ++x) ink += s.pixel(x, y) == 0;
  EXPECT_GT(ink, 100);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// A font enumeration lists the raster form of "Courier" (the 8 x 13 cell) before its scalable
// form; a face without a raster form lists only the scalable one.
TEST(FontEnumeration, CourierListsItsRasterCellFirst) {
  const std::vector<EnumeratedFont> courier = enumerateFonts("Courier");
  ASSERT_FALSE(courier.empty());
  EXPECT_TRUE(courier[0].raster);
  EXPECT_FALSE(courier[0].device);
  EXPECT_EQ(courier[0].font->metrics().tmMaxCharWidth, 8);
  EXPECT_EQ(courier[0].font->metrics().tmHeight, 13);
  for (const EnumeratedFont& f : enumerateFonts("Arial")) EXPECT_FALSE(f.raster);
}

}  // namespace
}  // namespace ui
