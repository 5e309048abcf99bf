// The grid-and-annotation background tile and its copy.
#include "acquisition/display/background_tile.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace kx::acq {
namespace {

// Builds the plot background as a monochrome tile and copies stretches of it under redrawn
// columns. GridPatternWord gives the grid in words of 16 pixels; RenderBackgroundTile stores them
// inverted and draws the annotations in black on top, so grid and text both end up as 0 bits.
// CopyBackground then colours the two bit values through the target's text and background colours
// and wraps at the 400-column period.
constexpr std::uint16_t kDotted5[5] = {0x0080, 0x0008, 0x8000, 0x0800, 0x0000};
constexpr std::uint16_t kDotted25[25] = {0x0000, 0x0008, 0x8000, 0x0800, 0x0000, 0x0080, 0x0000,
                                         0x8000, 0x0800, 0x0000, 0x0080, 0x0008, 0x0000, 0x0800,
                                         0x0000, 0x0080, 0x0008, 0x8000, 0x0000, 0x0000, 0x0080,
                                         0x0008, 0x8000, 0x0800, 0x0000};

// One dot every 100 pixels: with the low byte stored first and the high bit leftmost, word 6 sets
// pixel 4 of its 16, which is x = 6 * 16 + 4 = 100. The cycle of 25 words is the 400-pixel period.
std::uint16_t HundredDot(int w) {
  switch (w % 25) {
    case 0: return 0x0080;
    case 6: return 0x0008;
    case 12: return 0x8000;
    case 18: return 0x0800;
    default: return 0;
  }
}

}  // namespace

std::uint16_t GridPatternWord(const WaveformLayout& l, int plotHeight, int spacing, int y, int w) {
  // Also keeps the modulo below from dividing by zero.
  if (spacing <= 0) spacing = 20;
  if (y == plotHeight - 1) return 0xFFFF;
  // The border rows of all strips are tested before any strip's inside, so a border wins where it
  // falls within a neighbouring strip.
  for (int s = 0; s < l.strips; ++s) {
    const Strip& st = l.strip[static_cast<std::size_t>(s)];
    if (y == st.top - 1 || y == st.bottom) return 0xFFFF;
  }
  for (int s = 0; s < l.strips; ++s) {
    const Strip& st = l.strip[static_cast<std::size_t>(s)];
    if (y < st.top || y >= st.bottom) continue;
    const int d = std::abs(y - st.middle);
    if (d == 0) return 0xAAAA;
    if (d % spacing == 0) return 0x8888;
    // Rows are chosen by their distance from the middle, which makes the grid symmetric. With
    // spacing 20, distance 20 was taken above; 6 gets the five-word pattern, 4 the hundred dots, 3
    // the 25-word pattern and 5 stays empty.
    if (d % 2 == 0) return d % 3 == 0 ? kDotted5[w % 5] : HundredDot(w);
    return d % 3 == 0 ? kDotted25[w % 25] : 0;
  }
  return 0;
}

ui::Surface RenderBackgroundTile(const WaveformLayout& l, int plotHeight, const BackgroundOptions& o,
                                 const std::function<std::string(int, bool)>& annotation,
                                 std::shared_ptr<const ui::Font> font) {
  const int rows = std::max(1, plotHeight + 1);
  ui::Surface tile = ui::Surface::mono(kBackgroundTileWords * 16, rows);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = tile.rowBits(y);
    for (int w = 0; w < kBackgroundTileWords; ++w) {
      const std::uint16_t word = o.grids ? GridPatternWord(l, plotHeight, o.gridSpacing, y, w) : 0;
      const std::uint16_t inverted = static_cast<std::uint16_t>(~word);
      row[2 * w] = static_cast<std::uint8_t>(inverted & 0xFF);
      row[2 * w + 1] = static_cast<std::uint8_t>(inverted >> 8);
    }
  }
  if (o.annotations && font && annotation) {
    ui::DC dc(tile);
    dc.selectFont(font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::RGB(0, 0, 0));
    const int lineHeight = std::max(1, font->metrics().tmHeight);
    for (int s = 0; s < l.strips; ++s) {
      const Strip& st = l.strip[static_cast<std::size_t>(s)];
      for (int second = 0; second < (l.overlapped() ? 2 : 1); ++second) {
        std::string text = annotation(s, second != 0);
        if (text.empty()) continue;
        // Longer texts are cut and shorter ones padded; the last character starts at x = 391,
        // still inside the period.
        text.resize(40, ' ');
        // One character per 10 pixels from x = 1, 40 characters a line: the first waveform's
        // text stands on the middle row, the second one's hangs below it.
        dc.setTextAlign(second ? ui::TA_TOP : ui::TA_BASELINE);
        const int y = second ? st.middle + 1 : st.middle;
        for (std::size_t i = 0; i < text.size(); ++i) {
          if (text[i] == ' ') continue;
          dc.textOut(1 + static_cast<int>(i) * 10, y + static_cast<int>(i / 40) * lineHeight,
                     std::string_view(&text[i], 1));
        }
      }
    }
  }
  // Columns 400-415 repeat columns 0-15.
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* row = tile.rowBits(y);
    // Bytes 50 and 51 hold pixels 400-415. The grid repeats there already, since 25 % 25 and 25 %
    // 5 are 0; the copy is for the annotation pixels and so must follow the text drawing.
    row[50] = row[0];
    row[51] = row[1];
  }
  return tile;
}

void CopyBackground(ui::DC& dst, const ui::Surface& tile, int phase, int x0, int x1, int top, ui::Rop3 rop,
                    ui::ColorRef foreground, ui::ColorRef background) {
  // The DC takes a non-const surface, but the tile serves only as the source of the blits.
  ui::Surface& src = const_cast<ui::Surface&>(tile);
  ui::DC srcDc(src);
  const ui::ColorRef oldText = dst.setTextColor(foreground);
  const ui::ColorRef oldBk = dst.setBkColor(background);
  // Brings a negative phase into the period as well: -10 becomes 390.
  int p = ui::floorMod(phase, kBackgroundTileWidth);
  for (int x = x0; x < x1;) {
    // The first piece ends at the period's end and later ones start at tile column 0. Phase 390
    // over 500 columns gives pieces of 10, 400 and 90.
    const int w = std::min(x1 - x, kBackgroundTileWidth - p);
    dst.bitBlt(x, top, w, tile.height(), &srcDc, p, 0, rop);
    x += w;
    p = 0;
  }
  dst.setTextColor(oldText);
  dst.setBkColor(oldBk);
}

}  // namespace kx::acq
