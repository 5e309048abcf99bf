// Palette colours, drawing modes and their raster operations.
#include "playback/display/raster_modes.h"

namespace kx::pb {

// Turns a palette choice and the device's capabilities into the colours and raster operations that
// lay traces over the grid and take them off again. ComputeRasterModes derives the drawing
// colours, fills a mode for each waveform colour and then lets SetColumnTransfers replace the
// first one's column transfer. That last step can be repeated alone when the grid or annotations
// change, because it reads just the transfer, background and two-colour flag already stored.
ui::ColorRef IndexColour(int index) { return DisplayColourTable()[static_cast<std::size_t>(index & 15)]; }

RasterModes ComputeRasterModes(const PaletteTable& table, int palette, const ui::DeviceCaps& caps,
                               bool gridOrAnnotations) {
  RasterModes m;
  m.palette = palette & 15;
  m.twoColour = caps.numColors == 2;
  m.swapGreys = caps.greysExchanged;
  const PaletteColours colours = ApplyPaletteColours(table, m.palette, m.twoColour);
  const DrawingColours d = DeriveDrawingColours(colours, m.swapGreys, m.twoColour);
  const auto n = [&](int x) { return GreyExchanged(x & 15, m.swapGreys); };
  const int b = n(colours.background);
  m.background = colours.background;
  m.grid = colours.text;
  m.statusText = StatusTextColour(colours, m.swapGreys);
  const auto fill = [&](ColourMode& c, int waveform, int drawColour, bool andMode) {
    c.waveformColour = waveform;
    c.drawColour = n(drawColour);
    if (d.xorMode) {
      c.mode = DrawMode::Xor;
      c.transfer = m.twoColour ? ui::DSxn : ui::SRCINVERT;
      c.erase = 0;
      // The same exclusive-or drawn twice restores the pixel, so this mode sets no separate erase
      // operation.
      c.eraseBrush = c.drawColour;
    } else if (andMode) {
      c.mode = DrawMode::And;
      c.transfer = ui::SRCAND;
      c.erase = ui::DPnao;
      // The brush has zeros just where the background has a bit that the drawing colour lacks, the
      // bits the AND cleared: background 15 and colour 12 give 12.
      c.eraseBrush = (~b | c.drawColour) & 15;
    } else {
      c.mode = DrawMode::Or;
      c.transfer = ui::SRCPAINT;
      c.erase = ui::DPnaa;
      c.eraseBrush = c.drawColour & ~b & 15;
    }
    // The second colour is laid over the first one's copy in overlapped formats: it never copies.
    c.columnTransfer = c.transfer;
  };
  fill(m.colour[0], colours.first, d.drawColourA, d.andModeA);
  fill(m.colour[1], colours.second, d.drawColourB, d.andModeB);
  SetColumnTransfers(m, gridOrAnnotations);
  // Background 15 and waveform 12 give pen 3: over the background it shows 12, and drawn again it
  // brings back 15.
  m.xorPen = {(colours.background ^ colours.first) & 15, (colours.background ^ colours.second) & 15};
  m.waveformPen = colours.first;
  return m;
}

void SetColumnTransfers(RasterModes& m, bool gridOrAnnotations) {
  ColourMode& c = m.colour[0];
  const bool blackBackground = m.background == 0;
  c.columnTransfer = gridOrAnnotations ? c.transfer
                                       : (m.twoColour && blackBackground ? ui::NOTSRCCOPY : ui::SRCCOPY);
}

ui::Palette CreateDisplayPalette(const ui::DeviceCaps& caps) {
  std::vector<ui::PaletteEntry> entries(16);
  const int colours = caps.sizePalette > 0 ? caps.sizePalette : caps.numColors;
  for (int i = 0; i < 16; ++i) {
    ui::PaletteEntry& e = entries[static_cast<std::size_t>(i)];
    if (colours == 2) {
      const std::uint8_t v = i < 8 ? 0 : 0xFF;
      e = {v, v, v, 0};
    } else if (colours < 16 || colours > 256) {
      const ui::ColorRef c = IndexColour(i);
      e = {ui::GetRValue(c), ui::GetGValue(c), ui::GetBValue(c), 0};
    } else {
      // The 16 entries map to both ends of the device palette: with 256 colours, entry 7 is 7 and
      // entry 8 is 248.
      const int device = i < 8 ? i : colours - 16 + i;
      e = {static_cast<std::uint8_t>(device & 0xFF), static_cast<std::uint8_t>(device >> 8), 0,
           ui::PC_EXPLICIT};
    }
  }
  return ui::Palette(std::move(entries));
}

}  // namespace kx::pb
