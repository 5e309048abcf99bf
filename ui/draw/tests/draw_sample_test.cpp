// A small live-display picture made with the drawing model (grid tile, waveforms combined by
// OR and exclusive-or through monochrome column images, an exclusive-or cursor, raster and
// turned text, a proportional title), checked for colours and saved as a PNG for people.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ui/draw/draw_dc.h"
#include "ui/draw/font_raster.h"
#include "ui/draw/png_writer.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

using testing::colourOfIndex;
using testing::indexOfColour;

ColorRef c16(int i) { return colorRefFromXrgb(colourOfIndex(i)); }

TEST(DrawSample, LiveDisplayPictureUsesOnlyTheSixteenColours) {
  const int W = 320, H = 160, plotTop = 30, plotH = 120;
  Surface screen(W, H);
  DC dc(screen);
  dc.fillRect({0, 0, W, H}, Brush::solid(c16(0)));  // background: black (palette 1)

  // Grid tile: monochrome, 1 = background, 0 bits drawn in the grid colour.
  Surface tile = Surface::mono(W, plotH);
  DC tdc(tile);
  tdc.patBlt(0, 0, W, plotH, WHITENESS);
  for (int y = 0; y < plotH; ++y) {
    const int d = std::abs(y - plotH / 2);
    const std::uint16_t word = d == 0 ? 0xAAAA : d % 20 == 0 ? 0x8888 : 0;
    for (int x = 0; x < W; ++x)
      if ((word >> (x % 16 < 8 ? 7 - x % 8 : 15 - x % 8)) & 1) tile.setBit(x, y, false);
  }
  dc.setTextColor(c16(8));  // grid
  dc.setBkColor(c16(0));
  dc.bitBlt(0, plotTop, W, plotH, &tdc, 0, 0, SRCCOPY);

  // Waveforms: a column image per trace (0 bits = trace), combined with OR (colour 2 adds
  // green) and exclusive-or (colour 1 ^ background).
  for (int trace = 0; trace < 2; ++trace) {
    Surface column = Surface::mono(W, plotH);
    DC cdc(column);
    cdc.patBlt(0, 0, W, plotH, WHITENESS);
    cdc.selectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
    for (int x = 0; x < W; ++x) {
      const double v = std::sin((x + trace * 40) / 23.0) * (plotH / 2 - 8) * (trace ? 0.6 : 1.0);
      const int y = plotH / 2 - int(std::lround(v));
      if (x == 0) cdc.moveTo(0, y);
      cdc.lineTo(x, y);
    }
    dc.setTextColor(trace ? c16(1) : c16(2));
    dc.setBkColor(c16(0));
    dc.bitBlt(0, plotTop, W, plotH, &cdc, 0, 0, trace ? SRCINVERT : SRCPAINT);
  }

  // Exclusive-or cursor line and a rubber band.
  dc.setROP2(R2_XORPEN);
  dc.selectPen(Pen{PS_SOLID, 1, c16(15)});
  dc.moveTo(200, plotTop);
  dc.lineTo(200, plotTop + plotH);
  dc.drawFocusRect({60, plotTop + 20, 140, plotTop + 70});
  dc.setROP2(R2_COPYPEN);

  // Status text, a turned label and a proportional title.
  dc.setTextColor(c16(15));
  dc.setBkColor(c16(0));
  dc.textOut(2, 2, "Scroll   1.000 kHz");
  dc.setBkMode(TRANSPARENT);
  dc.selectFont(RasterFont::standard()->rotated270());
  dc.setTextColor(c16(14));
  dc.textOut(W - 1, plotTop + 4, "CH 1 V");

  for (int y = plotTop; y < plotTop + plotH; ++y)
    for (int x = 0; x < W; ++x) ASSERT_GE(indexOfColour(screen.pixel(x, y)), 0) << x << "," << y;

  LogFont lf;
  lf.lfHeight = 21;
  lf.lfWeight = 700;
  lf.lfFaceName = "Arial";
  dc.selectFont(createFont(lf));
  dc.setTextColor(RGB(0xFF, 0xFF, 0x55));
  dc.setTextAlign(TA_TOP | TA_RIGHT);
  dc.textOut(W - 20, 4, "Kivrel");

  const char* dir = std::getenv("KX_BIN_DIR");
  EXPECT_TRUE(savePng(screen, std::string(dir ? dir : ".") + "/ui_draw_sample.png"));
}

}  // namespace
}  // namespace ui
