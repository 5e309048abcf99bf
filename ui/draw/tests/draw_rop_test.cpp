// Raster operations: RGB results over the 16-colour table equal the operation on indices, and
// the fast paths equal the generic evaluator.
#include <gtest/gtest.h>

#include <random>

#include "ui/draw/draw_dc.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

using testing::colourOfIndex;
using testing::indexOfColour;

// Runs all 256 raster codes and every pen mix over the sixteen table colours and compares the
// pixels with the reference evaluators working on 4-bit indices. The two agree because each colour
// channel holds one index bit in its 0xAA bits and index bit 3 in its 0x55 bits, so a bitwise
// operation on colours acts on each index bit separately. The remaining tests compare the fast row
// functions with the generic one and pin down blits without a source, monochrome conversion and
// brush phase.
TEST(RasterOps, EveryThreeOperandCodeOnColoursEqualsTheCodeOnIndices) {
  // Source pixel (x, y) has colour x, destination colour y, the brush colour p.
  Surface src(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) src.setPixel(x, y, colourOfIndex(x));
  DC srcDc(src);
  for (int table = 0; table < 256; ++table) {
    // The table byte sits in bits 16 to 23, as 0xCC does in SRCCOPY; the low word stays zero, so
    // drawing has to go by the table byte alone.
    const Rop3 rop = Rop3(table) << 16;
    for (int p = 0; p < 16; ++p) {
      Surface dst(16, 16);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) dst.setPixel(x, y, colourOfIndex(y));
      DC dc(dst);
      dc.selectBrush(Brush::solid(colorRefFromXrgb(colourOfIndex(p))));
      dc.bitBlt(0, 0, 16, 16, &srcDc, 0, 0, rop);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // Codes that invert also set the bits above the index: 0x55 on destination 3 gives
          // 0xFFFFFFFC, and the mask leaves 12. A pixel outside the table has index -1 and can
          // never match.
          const int want = int(applyRop3Generic(std::uint8_t(table), std::uint32_t(p),
                                                std::uint32_t(x), std::uint32_t(y)) & 15);
          ASSERT_EQ(indexOfColour(dst.pixel(x, y)), want)
              << "table " << table << " p " << p << " s " << x << " d " << y;
        }
    }
  }
}

TEST(RasterOps, EveryPenMixOnColoursEqualsTheMixOnIndices) {
  for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
    Surface dst(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) dst.setPixel(x, y, colourOfIndex(x));
    DC dc(dst);
    EXPECT_EQ(dc.setROP2(mix), R2_COPYPEN);
    EXPECT_EQ(dc.setROP2(mix), mix);  // the previous mode is returned
    for (int p = 0; p < 16; ++p) {
      dc.selectPen(Pen{PS_SOLID, 1, colorRefFromXrgb(colourOfIndex(p))});
      dc.moveTo(0, p);
      // The end point is left out, so running to 16 paints x 0 to 15.
      dc.lineTo(16, p);
    }
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(indexOfColour(dst.pixel(x, y)), int(applyRop2(mix, std::uint32_t(y), std::uint32_t(x)) & 15))
            << "mix " << mix << " pen " << y << " dst " << x;
  }
}

TEST(RasterOps, FastPathsMatchTheGenericEvaluator) {
  std::mt19937 rng(5);
  int count = 0;
  const Rop3* codes = rop3FastCodes(&count);
  ASSERT_GE(count, 11);
  for (int k = 0; k < count; ++k) {
    std::uint32_t s[64], p[64], d1[64], d2[64];
    for (int i = 0; i < 64; ++i) {
      s[i] = rng();
      p[i] = rng();
      d1[i] = d2[i] = rng();
    }
    const Rop3RowFn fast = rop3RowFunction(codes[k]);
    // Without this check, a code served by the generic function would be compared with itself and
    // pass.
    EXPECT_NE(fast, &rop3RowGeneric) << std::hex << codes[k];
    fast(d1, s, p, 64, rop3Table(codes[k]));
    rop3RowGeneric(d2, s, p, 64, rop3Table(codes[k]));
    for (int i = 0; i < 64; ++i) ASSERT_EQ(d1[i], d2[i]) << std::hex << codes[k];
  }
  // The loop above tests whichever codes the list holds; this names the eleven that must have a
  // fast function.
  for (Rop3 listed : {SRCCOPY, NOTSRCCOPY, SRCPAINT, SRCAND, SRCINVERT, DSxn, PATCOPY, DSTINVERT,
                      WHITENESS, DPnao, DPnaa})
    EXPECT_NE(rop3RowFunction(listed), &rop3RowGeneric) << std::hex << listed;
}

TEST(RasterOps, ACodeThatReadsASourceDrawsNothingWithoutOne) {
  for (const Rop3 rop : {SRCCOPY, SRCINVERT, SRCAND, MERGECOPY}) {
    Surface dst(8, 4);
    for (int x = 0; x < 8; ++x) dst.setPixel(x, 1, colourOfIndex(x));
    const Surface before = dst;
    DC dc(dst);
    dc.selectBrush(Brush::solid(colorRefFromXrgb(colourOfIndex(9))));
    dc.patBlt(0, 0, 8, 4, rop);
    dc.bitBlt(0, 0, 8, 4, nullptr, 0, 0, rop);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.pixel(x, y), before.pixel(x, y)) << x << "," << y;
  }
}

TEST(RasterOps, MonochromeSourceTakesTextColourForZeroAndBackgroundForOne) {
  Surface mono = Surface::mono(16, 1);
  // The low byte of the word holds pixels 0 to 7, with the highest bit leftmost.
  const std::uint16_t bits[] = {0x00F0};  // pixels 0-3 set
  mono.setBitmapBits(std::span<const std::uint16_t>(bits));
  DC monoDc(mono);
  Surface dst(16, 1);
  DC dc(dst);
  dc.setTextColor(RGB(0xAA, 0, 0));
  dc.setBkColor(RGB(0, 0, 0xAA));
  dc.bitBlt(0, 0, 16, 1, &monoDc, 0, 0, SRCCOPY);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.pixel(x, 0), x < 4 ? 0x0000AAu : 0xAA0000u) << x;
  // Colour onto monochrome: the source context's background colour becomes 1.
  Surface back = Surface::mono(16, 1);
  DC backDc(back);
  dc.setBkColor(RGB(0, 0, 0xAA));
  // Pixels 0 to 3 hold 0x0000AA, the background colour of dc, and become 1; the red ones become 0.
  backDc.bitBlt(0, 0, 16, 1, &dc, 0, 0, SRCCOPY);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(back.bit(x, 0), x < 4) << x;
}

TEST(RasterOps, PatternBrushTilesFromTheBrushOriginWithFlooredPhase) {
  const std::uint8_t rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};  // 1 bit (background) at (0, 0)
  Surface dst(20, 10);
  DC dc(dst);
  dc.setTextColor(RGB(0, 0, 0));
  dc.setBkColor(RGB(0xFF, 0xFF, 0xFF));
  dc.selectBrush(Brush::fromRows(rows));
  dc.setBrushOrg(-3, -11);  // phase (x + 3) mod 8, (y + 11) mod 8
  dc.patBlt(0, 0, 20, 10, PATCOPY);
  // Only (5, 5) and (13, 5) show the set bit: 5 + 3 = 8 and 13 + 3 = 16 across, 5 + 11 = 16 down.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(dst.pixel(x, y) != 0, floorMod(x + 3, 8) == 0 && floorMod(y + 11, 8) == 0) << x << "," << y;
}

}  // namespace
}  // namespace ui
