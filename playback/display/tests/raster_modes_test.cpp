// Palettes and drawing modes: every built-in palette reaches its waveform colours from the
// background, layered modes leave the grid colour alone, two-colour displays draw by XOR.
#include <gtest/gtest.h>

#include "playback/display/raster_modes.h"

namespace kx::pb {
namespace {

// Models on 4-bit colour numbers what drawing one waveform pixel does, so that a mode's colour can
// be checked without a surface.
int Draw(int background, const ColourMode& c) {
  switch (c.mode) {
    case DrawMode::Or: return background | c.drawColour;
    case DrawMode::And: return background & c.drawColour;
    default: return background ^ c.drawColour;
  }
}

// Or mode clears the brush's set bits: pixel 3 with brush 2 gives 1. And mode sets the bits that
// are 0 in the brush: pixel 8 with brush 11 gives 12. The 15 drops the high bits that ~ sets. XOR
// has no case here, so callers must leave it out.
int Erase(int pixel, const ColourMode& c) {
  return c.mode == DrawMode::Or ? pixel & ~c.eraseBrush & 15 : (pixel | ~c.eraseBrush) & 15;
}

TEST(RasterModes, EveryPaletteReachesItsWaveformColoursAndErasesInLayeredModes) {
  ui::DeviceCaps caps;
  const PaletteTable table = BuiltInPalettes();
  for (int p = 0; p < 16; ++p) {
    const RasterModes m = ComputeRasterModes(table, p, caps, true);
    const auto& row = table[static_cast<std::size_t>(p)];
    EXPECT_EQ(m.background, row[0]) << p;
    EXPECT_EQ(m.grid, row[1]) << p;
    EXPECT_EQ(m.statusText, 15 - row[0]) << p;
    EXPECT_EQ(m.colour[0].waveformColour, row[5]) << p;
    EXPECT_EQ(m.colour[1].waveformColour, row[4]) << p;
    // Both colours use XOR or neither does; a palette never mixes XOR with a layered mode.
    EXPECT_EQ(m.colour[0].mode == DrawMode::Xor, m.colour[1].mode == DrawMode::Xor) << p;
    for (int c = 0; c < 2; ++c) {
      const ColourMode& mode = m.colour[static_cast<std::size_t>(c)];
      const int target = c == 0 ? row[5] : row[4];
      EXPECT_EQ(Draw(m.background, mode), target) << "palette " << p << " colour " << c;
      // XOR needs no erase brush, since drawing the same colour twice restores the pixel.
      if (mode.mode == DrawMode::Xor) {
        EXPECT_EQ(mode.transfer, ui::SRCINVERT);
        continue;
      }
      EXPECT_EQ(mode.transfer, mode.mode == DrawMode::Or ? ui::SRCPAINT : ui::SRCAND) << p;
      EXPECT_EQ(mode.erase, mode.mode == DrawMode::Or ? ui::DPnaa : ui::DPnao) << p;
      // Drawn over the background or the grid and erased again: the pixel is as before.
      EXPECT_EQ(Erase(Draw(m.background, mode), mode), m.background) << p;
      // In Or mode this holds only if neither background nor grid has a bit that the brush clears;
      // in And mode both must have the bits that the brush sets.
      EXPECT_EQ(Erase(Draw(m.grid, mode), mode), m.grid) << p;
    }
  }
}

TEST(RasterModes, PaletteOneUsesOrForBothColours) {
  ui::DeviceCaps caps;
  const RasterModes m = ComputeRasterModes(BuiltInPalettes(), 1, caps, true);
  EXPECT_EQ(m.colour[0].mode, DrawMode::Or);
  EXPECT_EQ(m.colour[1].mode, DrawMode::Or);
  // 2 and 1 share no bit, so a pixel under both waveforms keeps both: 2 | 1 = 3.
  EXPECT_EQ(m.colour[0].drawColour, 2);
  EXPECT_EQ(m.colour[1].drawColour, 1);
  EXPECT_TRUE(m.layered());
}

TEST(RasterModes, TwoColourDisplaysUseXorAndGridOffCopies) {
  ui::DeviceCaps two;
  two.numColors = 2;
  for (int p = 0; p < 16; ++p) {
    const RasterModes m = ComputeRasterModes(BuiltInPalettes(), p, two, true);
    EXPECT_TRUE(m.xorMode()) << p;
    // DSxn is the inverse of SRCINVERT: a clear source bit flips the target and a set bit leaves
    // it alone.
    EXPECT_EQ(m.colour[0].transfer, ui::DSxn) << p;
    EXPECT_EQ(m.background, p % 2 == 1 ? 0 : 15) << p;
  }
  ui::DeviceCaps caps;
  EXPECT_EQ(ComputeRasterModes(BuiltInPalettes(), 1, caps, false).colour[0].columnTransfer, ui::SRCCOPY);
  // On two colours palette 1 has background 0 and palette 2 has 15, so the same column bits are
  // copied inverted for the first and unchanged for the second.
  EXPECT_EQ(ComputeRasterModes(BuiltInPalettes(), 1, two, false).colour[0].columnTransfer, ui::NOTSRCCOPY);
  EXPECT_EQ(ComputeRasterModes(BuiltInPalettes(), 2, two, false).colour[0].columnTransfer, ui::SRCCOPY);
}

TEST(RasterModes, DisplayPaletteForEachKindOfDevice) {
  ui::DeviceCaps two;
  two.numColors = 2;
  const ui::Palette bw = CreateDisplayPalette(two);
  EXPECT_EQ(bw.entry(7), (ui::PaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(bw.entry(8), (ui::PaletteEntry{0xFF, 0xFF, 0xFF, 0}));
  ui::DeviceCaps truecolour;
  EXPECT_EQ(CreateDisplayPalette(truecolour).entry(9), (ui::PaletteEntry{0xFF, 0x55, 0x55, 0}));
  ui::DeviceCaps palette256;
  palette256.sizePalette = 256;
  const ui::Palette explicitEntries = CreateDisplayPalette(palette256);
  EXPECT_EQ(explicitEntries.entry(3), (ui::PaletteEntry{3, 0, 0, ui::PC_EXPLICIT}));
  // With PC_EXPLICIT the entry holds an index into the device's palette instead of a colour. Entry
  // 3 keeps its number, while entry 8 moves to the upper end: 8 + 240 = 248.
  EXPECT_EQ(explicitEntries.entry(8), (ui::PaletteEntry{248, 0, 0, ui::PC_EXPLICIT}));
}

}  // namespace
}  // namespace kx::pb
