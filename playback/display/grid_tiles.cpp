// Strip grid tile, grid patterns, annotation texts and turned label glyphs.
#include "playback/display/grid_tiles.h"

#include <algorithm>
#include <cstdlib>

#include "ui/base/codepage.h"

namespace kx::pb {

namespace {

// Prepares the one-bit bitmaps of the display, its grid tiles and quarter-turned glyphs, and
// copies them into a target. Grid rows start as pattern words with set bits for dots; FillGridRow
// inverts them into a tile, where 0 is ink, and DrawGridTiles blits the tile by column phase.
// Turned text goes from a font glyph through TurnedGlyph and RotateGlyph either straight to pixels
// or into a digit strip, which must be built before numbers are drawn. Pattern words are stored
// low byte first, so pixel 0 sits in bit 7 and pixel 8 in bit 15.
int PixelBit(int q) { return q < 8 ? 7 - q : 23 - q; }

const std::vector<std::uint16_t>& Solid() { static const std::vector<std::uint16_t> p{0xFFFF}; return p; }
const std::vector<std::uint16_t>& Centre() { static const std::vector<std::uint16_t> p{0xAAAA}; return p; }
const std::vector<std::uint16_t>& Every4th() { static const std::vector<std::uint16_t> p{0x8888}; return p; }
// Five words hold 80 pixels, the shortest run that is whole in both 16-pixel words and 20-pixel
// steps; the 100-pixel patterns need 25 words, 400 pixels, for the same reason.
const std::vector<std::uint16_t>& Every20() { static const auto p = DotPattern(5, {0, 20, 40, 60}); return p; }
const std::vector<std::uint16_t>& Every100() { static const auto p = DotPattern(25, {0, 100, 200, 300}); return p; }
const std::vector<std::uint16_t>& Every20Not100() {
  static const auto p = [] {
    std::vector<std::uint16_t> w = DotPattern(25, {});
    for (int x = 20; x < 400; x += 20)
      if (x % 100 != 0) w[std::size_t(x / 16)] |= static_cast<std::uint16_t>(1u << PixelBit(x % 16));
    return w;
  }();
  return p;
}

}  // namespace

std::vector<std::uint16_t> DotPattern(int words, std::initializer_list<int> dots) {
  std::vector<std::uint16_t> w(static_cast<std::size_t>(words), 0);
  // Each dot must lie below 16 times words, since the index is not checked. Dot 20 is pixel 4 of
  // word 1 and sets bit 3.
  for (int x : dots) w[std::size_t(x / 16)] |= static_cast<std::uint16_t>(1u << PixelBit(x % 16));
  return w;
}

void FillGridRow(ui::Surface& tile, int row, std::span<const std::uint16_t> pattern) {
  if (row < 0 || row >= tile.height() || pattern.empty()) return;
  std::uint8_t* bits = tile.rowBits(row);
  const int words = tile.strideBytes() / 2;
  for (int w = 0; w < words; ++w) {
    // The pattern restarts with its first word on every row, and a 25-word pattern comes round
    // again at column 400, which keeps the tile's period.
    const std::uint16_t v = static_cast<std::uint16_t>(~pattern[std::size_t(w) % pattern.size()]);
    bits[2 * w] = static_cast<std::uint8_t>(v & 0xFF);
    bits[2 * w + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

ui::Surface BuildStripTile(const StripLayout& s, int H, const GridOptions& options,
                           const std::function<std::string(int)>& annotation,
                           const std::shared_ptr<const ui::Font>& font) {
  ui::Surface tile = ui::Surface::mono(kGridTileWidth, std::max(1, H));
  tile.clear(0xFFFFFF);
  if (H < 2) return tile;
  const int division = options.division > 0 ? options.division : 20;
  if (options.grid) {
    for (int i = 0; i < s.strips; ++i) {
      const Strip& st = s.strip[static_cast<std::size_t>(i)];
      for (int row = st.top; row < st.bottom; ++row) {
        const int c = std::abs(row - st.centre);
        // The distance from the centre line picks the pattern, and the first match wins. With
        // division 20, distance 20 gets the dense division dots, 6 a dot every 20 columns, 2 only
        // the multiples of 100, 3 the other multiples of 20, and 1 stays blank. Read downwards,
        // the 100-pixel lines have a dot on every second row and the lines between them on every
        // third.
        if (c == 0) FillGridRow(tile, row, Centre());
        else if (c % division == 0) FillGridRow(tile, row, Every4th());
        else if (c % 2 == 0) FillGridRow(tile, row, c % 3 == 0 ? Every20() : Every100());
        else if (c % 3 == 0) FillGridRow(tile, row, Every20Not100());
      }
      FillGridRow(tile, st.top - 1, Solid());
      FillGridRow(tile, st.bottom, Solid());
    }
    FillGridRow(tile, H - 1, Solid());
  }
  if (options.annotations && font && annotation) {
    ui::DC dc(tile);
    dc.selectFont(font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::RGB(0, 0, 0));
    const int textHeight = font->metrics().tmHeight;
    for (int i = 0; i < s.strips; ++i) {
      const Strip& st = s.strip[static_cast<std::size_t>(i)];
      const int perStrip = s.overlapped ? 2 : 1;
      for (int w = 0; w < perStrip; ++w) {
        // An overlapped strip holds two slots: strip 1 carries slots 2 and 3, with the first text
        // above the centre line and the second below it.
        const int slot = s.overlapped ? 2 * i + w : i;
        const int ch = s.slotChannel[static_cast<std::size_t>(slot)];
        if (ch >= s.channels) continue;
        const std::string text = annotation(ch).substr(0, 40);
        const int y = w == 0 ? st.centre - textHeight : st.centre + 1;
        for (std::size_t k = 0; k < text.size(); ++k)
          dc.textOut(10 * int(k) + 1, y, std::string_view(&text[k], 1));
      }
    }
  }
  // Columns 400-415 repeat 0-15, so a 16-column piece never wraps inside the tile.
  for (int row = 0; row < tile.height(); ++row)
    for (int x = 0; x < kGridTileWidth - kGridTilePeriod; ++x) tile.setBit(kGridTilePeriod + x, row, tile.bit(x, row));
  return tile;
}

ui::Surface BuildPaneTile(int paneHeight, bool xy, bool grid) {
  const int width = xy ? 400 : 432;
  ui::Surface tile = ui::Surface::mono(width, std::max(1, paneHeight));
  tile.clear(0xFFFFFF);
  if (!grid || paneHeight < 1) return tile;
  static const auto every80 = DotPattern(5, {0});
  static const auto every20of80 = DotPattern(5, {20, 40, 60});
  static const auto every3rd = DotPattern(3, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45});
  // A spectrum pane measures upwards from its last row, an XY pane both ways from the middle: 100
  // rows give centre 99 or 49.
  const int centre = xy ? (paneHeight + 1) / 2 - 1 : paneHeight - 1;
  for (int row = 0; row < paneHeight; ++row) {
    const int c = std::abs(row - centre);
    if (c == 0) FillGridRow(tile, row, Centre());
    else if (c % 40 == 0) FillGridRow(tile, row, every3rd);
    else if (c % 20 == 0) FillGridRow(tile, row, Every4th());
    else if (c % 2 == 0) FillGridRow(tile, row, c % 3 == 0 ? Every20() : (xy ? every80 : Every100()));
    else if (c % 3 == 0) FillGridRow(tile, row, xy ? every20of80 : Every20Not100());
  }
  // The 48-pixel pattern does not divide 400: column 400 falls on its pixel 16, which has no dot,
  // while column 0 has one. The copy makes columns 400 to 419 match the start.
  if (width > 400)
    for (int row = 0; row < paneHeight; ++row)
      for (int x = 0; x < 20 && 400 + x < width; ++x) tile.setBit(400 + x, row, tile.bit(x, row));
  return tile;
}

void DrawGridTiles(ui::DC& dst, const ui::Surface& tile, int phase, int x, int width, ui::Rop3 rop,
                   ui::ColorRef grid, ui::ColorRef background) {
  ui::Surface& unconst = const_cast<ui::Surface&>(tile);
  ui::DC src(unconst);
  dst.setTextColor(grid);
  dst.setBkColor(background);
  // The second modulo brings a negative phase into range: -30 becomes 370. A width of 100 is then
  // copied as 30 columns from 370 and 70 from column 0.
  phase = ((phase % kGridTilePeriod) + kGridTilePeriod) % kGridTilePeriod;
  while (width > 0) {
    const int piece = std::min(width, kGridTilePeriod - phase);
    dst.bitBlt(x, 0, piece, tile.height(), &src, phase, 0, rop);
    x += piece;
    width -= piece;
    phase = 0;
  }
}

int GetUserAnnotation(std::span<const std::uint8_t> block, int channel, int channels, int fileKind,
                      std::array<char, 40>& out) {
  out.fill(' ');
  if (block.empty() || channel < 0 || channel >= channels) return 0;
  std::size_t at = 0;
  // The block is read as NUL-ended texts in channel order. Each pass steps over one text and its
  // NUL; an empty text still counts, so later channels keep their place.
  for (int skip = 0; skip < channel; ++skip) {
    while (at < block.size() && block[at] != 0) ++at;
    if (at >= block.size()) return 0;
    ++at;
  }
  std::string text;
  while (at < block.size() && block[at] != 0 && text.size() < 40) text.push_back(static_cast<char>(block[at++]));
  if (fileKind != 3) text = ui::oemToAnsi(text);
  const std::size_t n = std::min<std::size_t>(text.size(), 40);
  std::copy_n(text.begin(), n, out.begin());
  return static_cast<int>(n);
}

void TransposeBits(const std::uint8_t* in, int stride, std::uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    std::uint8_t v = 0;
    // Bit 7 is the leftmost pixel, so the pixel at row 0, column 0 lands at row 7, column 7.
    for (int k = 0; k < 8; ++k) v |= static_cast<std::uint8_t>(((in[k * stride] >> i) & 1) << k);
    out[i] = v;
  }
}

std::array<std::uint8_t, 32> RotateGlyph(const std::array<std::uint8_t, 32>& glyph) {
  // Each quadrant reflected across its rising diagonal and moved to the mirrored quadrant gives
  // the whole glyph reflected; reversing the rows then turns it clockwise.
  std::array<std::uint8_t, 32> reflected{};
  for (int qr = 0; qr < 2; ++qr) {
    for (int qc = 0; qc < 2; ++qc) {
      std::uint8_t tmp[8];
      TransposeBits(glyph.data() + qr * 16 + qc, 2, tmp);
      // The top left and bottom right quadrants change places; the top right and bottom left ones
      // stay where they are.
      const int orow = (1 - qc) * 8, ocol = 1 - qr;
      for (int i = 0; i < 8; ++i) reflected[std::size_t((orow + i) * 2 + ocol)] = tmp[i];
    }
  }
  std::array<std::uint8_t, 32> turned{};
  for (int row = 0; row < 16; ++row) {
    // Overall, row r, column c ends at row c, column 15 - r, so the glyph's top edge becomes its
    // right edge.
    turned[std::size_t(row * 2)] = reflected[std::size_t((15 - row) * 2)];
    turned[std::size_t(row * 2 + 1)] = reflected[std::size_t((15 - row) * 2 + 1)];
  }
  return turned;
}

namespace {

// A character of the font in a 16 x 16 cell, turned a quarter clockwise; its advance.
std::array<std::uint8_t, 32> TurnedGlyph(const ui::Font& font, char ch, int& advance) {
  const ui::GlyphImage g = font.glyph(static_cast<std::uint8_t>(ch));
  std::array<std::uint8_t, 32> cell{};
  for (int gy = 0; gy < std::min(16, g.height); ++gy)
    for (int gx = 0; gx < std::min(16, g.width); ++gx) {
      const int px = gx + g.left;
      if (px < 0 || px >= 16 || !g.ink(gx, gy)) continue;
      cell[std::size_t(gy * 2 + px / 8)] |= static_cast<std::uint8_t>(0x80 >> (px % 8));
    }
  advance = std::min(16, g.advance);
  return RotateGlyph(cell);
}

bool Ink(const std::array<std::uint8_t, 32>& glyph, int col, int row) {
  return (glyph[std::size_t(row * 2 + col / 8)] >> (7 - col % 8)) & 1;
}

}  // namespace

void DrawLabelText(ui::DC& dst, const ui::Font& font, int x, int y, std::string_view text) {
  // After the turn, glyph row r is column 15 - r, so the text height fills the rightmost columns:
  // a height of 13 uses columns 3 to 15.
  const int textHeight = std::min(16, font.metrics().tmHeight);
  for (char ch : text) {
    int width = 0;
    const auto turned = TurnedGlyph(font, ch, width);
    for (int row = 0; row < width; ++row)
      for (int col = 16 - textHeight; col < 16; ++col)
        if (Ink(turned, col, row)) dst.setPixel(x + col - (16 - textHeight), y + row, dst.getTextColor());
    y += width;
  }
}

DigitStrip BuildDigitStrip(const ui::Font& font) {
  static constexpr char kGlyphs[] = "+-. 0123456789";
  DigitStrip strip;
  strip.width = std::min(16, font.metrics().tmHeight);
  int advance = 0;
  TurnedGlyph(font, '0', advance);
  // Every cell takes the advance of '0'; a wider glyph is cut to it so that it cannot run into the
  // next cell, and a narrower one leaves background rows.
  strip.cell = std::max(1, advance);
  strip.bits = ui::Surface::mono(std::max(1, strip.width), 14 * strip.cell);
  strip.bits.clear(0xFFFFFF);
  for (int g = 0; g < 14; ++g) {
    int width = 0;
    const auto turned = TurnedGlyph(font, kGlyphs[g], width);
    for (int row = 0; row < std::min(width, strip.cell); ++row)
      for (int col = 16 - strip.width; col < 16; ++col)
        if (Ink(turned, col, row)) strip.bits.setBit(col - (16 - strip.width), g * strip.cell + row, false);
  }
  return strip;
}

int DigitGlyphIndex(char ch) {
  if (ch == '+' || ch == ',') return 0;
  // The character codes from '-' to '9' run in the strip's order, so '0' (48) gives cell 4; '/'
  // falls on the blank cell 3.
  if (ch >= '-' && ch <= '9') return ch - 44;
  return 3;
}

void DrawRotatedDigits(ui::DC& dst, const DigitStrip& strip, int x, int y, std::string_view text, int step) {
  ui::Surface& bits = const_cast<ui::Surface&>(strip.bits);
  ui::DC src(bits);
  for (char ch : text) {
    // The colours are those already selected in the target, as nothing here sets them. A blank
    // copies nothing yet still advances by step, so later characters keep their place.
    if (ch != ' ') dst.bitBlt(x, y, strip.width, strip.cell, &src, 0, DigitGlyphIndex(ch) * strip.cell, ui::SRCCOPY);
    y += step;
  }
}

}  // namespace kx::pb
