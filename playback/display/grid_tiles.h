// Display bitmaps: the strip grid tile (416 x H, one 400-pixel period plus a repeat of its first
// 16 columns, carrying the user annotations), the grid row patterns, the copy of the tile under
// the waveform columns from a column phase, the user annotation texts, and the vertical label
// text made of glyphs turned by a quarter (TransposeBits, RotateGlyph).
//
// Tile bits: 1 = background, 0 = grid or text. Pattern words are 16-bit little-endian rows with
// pixel 0 in bit 7 of the first byte; a set bit is a grid pixel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "playback/display/screen_formats.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/font.h"
#include "ui/draw/surface.h"

namespace kx::pb {

inline constexpr int kGridTilePeriod = 400;
inline constexpr int kGridTileWidth = 416;

// Pattern words of a row with grid pixels at `dots` (pixel positions) repeating every 16 x n.
std::vector<std::uint16_t> DotPattern(int words, std::initializer_list<int> dots);
// Row `row` of the tile from the pattern, repeated across the tile.
void FillGridRow(ui::Surface& tile, int row, std::span<const std::uint16_t> pattern);

struct GridOptions {
  bool grid = true;           // item 914
  bool annotations = false;   // item 915
  int division = 20;          // pixels between division rows (header byte 25 bits 2-7, 0 = 20)
  // Something is drawn into the tile under the traces.
  bool drawsIntoTile() const { return grid || annotations; }
};

// The strip tile for the strips. `annotation(channel)` gives the text of a real channel (empty
// for none); `font` draws it (null: no annotations).
ui::Surface BuildStripTile(const StripLayout& s, int H, const GridOptions& options,
                           const std::function<std::string(int)>& annotation,
                           const std::shared_ptr<const ui::Font>& font);

// The lower pane's tile: 400 pixels wide for an XY pane, 432 for a spectrum, rows counted from
// the pane's centre row ((height + 1) / 2 - 1 for XY, the last row for a spectrum); its first
// 20 columns repeat at column 400.
ui::Surface BuildPaneTile(int paneHeight, bool xy, bool grid);

// Copies the tile over `width` columns from window x, starting at tile column `phase`, in pieces
// of at most 400 - phase columns: 0 bits in the grid colour, 1 bits in the background.
void DrawGridTiles(ui::DC& dst, const ui::Surface& tile, int phase, int x, int width, ui::Rop3 rop,
                   ui::ColorRef grid, ui::ColorRef background);

// The annotation of a channel as shown: 40 characters (blank padded; NULs shown as blanks),
// converted from the OEM set unless the file keeps them in the Windows set (header byte 27 = 3).
// Returns the text length (0 and 40 blanks when there is none).
int GetUserAnnotation(std::span<const std::uint8_t> block, int channel, int channels, int fileKind,
                      std::array<char, 40>& out);

// Eight bytes (every `stride`-th of `in`) become eight bytes whose bit k comes from byte k.
void TransposeBits(const std::uint8_t* in, int stride, std::uint8_t* out);
// Turns a 16 x 16 one-bit glyph (32 bytes, rows of two bytes) by a quarter, quadrant by quadrant.
std::array<std::uint8_t, 32> RotateGlyph(const std::array<std::uint8_t, 32>& glyph);
// Draws text running down the target from (x, y), each character turned by a quarter.
void DrawLabelText(ui::DC& dst, const ui::Font& font, int x, int y, std::string_view text);

// The strip of turned glyphs for axis numbers: 14 cells one above the other, each the text
// height wide and `cell` rows high: "+" (cell 0), "-", ".", a blank (cell 3), then "0" to "9".
// Bits: 0 = ink, 1 = background.
struct DigitStrip {
  ui::Surface bits;
  int cell = 0;
  int width = 0;
};
DigitStrip BuildDigitStrip(const ui::Font& font);
// The glyph cell of a character: "+" and "," cell 0, "-" to "9" cell (character - 44), any
// other cell 3.
int DigitGlyphIndex(char ch);
// Copies the glyphs of the text down the target from (x, y), `step` rows apart; blanks leave
// their place empty. Ink in the text colour, the rest in the background colour.
void DrawRotatedDigits(ui::DC& dst, const DigitStrip& strip, int x, int y, std::string_view text, int step);

}  // namespace kx::pb
