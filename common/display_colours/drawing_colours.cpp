// Palette indices to drawing colours and raster operations.
#include "common/display_colours/drawing_colours.h"

namespace kx {

// Turns a palette number into four colour indices, and those into a drawing colour and raster
// operation for each of two waveform groups. DeriveDrawingColours tries to give each group its own
// bits to set or clear; if either group cannot have that, both use exclusive-or. The results stay
// indices into DisplayColourTable.
const std::array<ui::ColorRef, 16>& DisplayColourTable() {
  using ui::RGB;
  static const std::array<ui::ColorRef, 16> table{
      RGB(0, 0, 0),          RGB(0xAA, 0, 0),       RGB(0, 0xAA, 0),       RGB(0xAA, 0xAA, 0),
      RGB(0, 0, 0xAA),       RGB(0xAA, 0, 0xAA),    RGB(0, 0xAA, 0xAA),    RGB(0xAA, 0xAA, 0xAA),
      RGB(0x55, 0x55, 0x55), RGB(0xFF, 0x55, 0x55), RGB(0x55, 0xFF, 0x55), RGB(0xFF, 0xFF, 0x55),
      RGB(0x55, 0x55, 0xFF), RGB(0xFF, 0x55, 0xFF), RGB(0x55, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};
  return table;
}

PaletteColours ApplyPaletteColours(const PaletteTable& table, int palette, bool twoColour) {
  palette &= 15;
  if (twoColour) {
    const int bg = (palette & 1) ? 0 : 15;
    return {bg, 15 - bg, 15 - bg, 15 - bg};
  }
  const Palette& p = table[static_cast<std::size_t>(palette)];
  return {p[0] & 15, p[1] & 15, p[4] & 15, p[5] & 15};
}

DrawingColours DeriveDrawingColours(const PaletteColours& c, bool swapGreys, bool twoColour) {
  DrawingColours d;
  d.palette = c;
  const int b = GreyExchanged(c.background, swapGreys);
  const int t = GreyExchanged(c.text, swapGreys);
  const int w2 = GreyExchanged(c.second, swapGreys);
  const int w1 = GreyExchanged(c.first, swapGreys);
  // Only bits on which background and text agree are usable: 0 in both may be set, 1 in both may
  // be cleared. The second group claims its bits first. With background 0, text 7 and both
  // waveforms 8, it takes bit 3, so the first group finds none left and both become exclusive-or
  // with colour 8.
  int setBits = ~b & ~t & 15;
  int clearBits = b & t & 15;
  bool xorMode = twoColour;

  const int adds2 = w2 & ~b & 15, lacks2 = b & ~w2 & 15;
  if ((adds2 && lacks2) || w2 == b) {
    xorMode = true;
  } else if (lacks2 && (lacks2 & ~clearBits) == 0) {
    d.andModeB = true;
    d.drawColourB = ~lacks2 & 15;
    clearBits &= ~lacks2;
    setBits &= ~lacks2;
  } else if (adds2 && (adds2 & ~setBits) == 0) {
    d.drawColourB = adds2;
    setBits &= ~adds2;
    clearBits &= ~adds2;
  } else {
    xorMode = true;
  }

  const int adds1 = w1 & ~b & 15, lacks1 = b & ~w1 & 15;
  if (adds1 == 0 && (lacks1 & ~clearBits) == 0) {
    d.andModeA = true;
    d.drawColourA = ~lacks1 & 15;
  } else if (lacks1 == 0 && (adds1 & ~setBits) == 0) {
    d.drawColourA = adds1;
  } else {
    xorMode = true;
  }

  d.xorMode = xorMode;
  if (xorMode) {
    // Replaces whatever the tests above chose, since one group may have passed before the other
    // failed.
    d.drawColourA = w1 ^ b;
    d.drawColourB = w2 ^ b;
    d.andModeA = d.andModeB = false;
    d.rops = {twoColour ? ui::DSxn : ui::SRCINVERT, twoColour ? ui::DSxn : ui::SRCINVERT};
  } else {
    d.rops = {d.andModeA ? ui::SRCAND : ui::SRCPAINT, d.andModeB ? ui::SRCAND : ui::SRCPAINT};
  }
  return d;
}

int StatusTextColour(const PaletteColours& c, bool swapGreys) {
  // With the exchange on, background 7 becomes 8, 15 - 8 gives 7, and the second exchange returns
  // 8.
  return GreyExchanged(15 - GreyExchanged(c.background, swapGreys), swapGreys);
}

}  // namespace kx
