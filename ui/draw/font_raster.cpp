// The built-in raster font: glyph table, metrics and derived copies.
#include "ui/draw/font_raster.h"

#include <cstdint>

namespace ui {

namespace {
#include "ui/draw/fonts/raster_font_8x13.inc"
}  // namespace

// Keeps 256 equally sized one-bit images in a single zeroed buffer and derives other fonts by
// writing into new objects, leaving the source unchanged. standard() fills the two shared base
// fonts from the glyph tables; underlined(), scaled() and rotated270() read a font's pixels and
// set bits in their copy. Image size must be set here before any pixel is written, since it fixes
// the stride and each character's offset, and setInk can only add ink.
void RasterFont::allocate(int imageW, int imageH) {
  imageW_ = imageW;
  imageH_ = imageH;
  stride_ = (imageW + 7) / 8;
  bits_.assign(std::size_t(256) * std::size_t(stride_ * imageH_), 0);
}

std::shared_ptr<const RasterFont> RasterFont::standard(std::uint8_t charSet) {
  static const auto make = [](std::uint8_t set) {
    auto f = std::shared_ptr<RasterFont>(new RasterFont());
    f->allocate(kCellWidth, kCellHeight);
    const auto& table = set == OEM_CHARSET ? kOemGlyphs : kAnsiGlyphs;
    // An 8-pixel row has a stride of one byte, so the row number indexes the image directly.
    for (int c = 0; c < 256; ++c)
      for (int y = 0; y < kCellHeight; ++y) f->image(c)[y] = table[c][y];
    TextMetrics& tm = f->tm_;
    tm.tmHeight = kCellHeight;
    tm.tmAscent = kAscent;
    tm.tmDescent = kCellHeight - kAscent;
    tm.tmInternalLeading = 0;
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = kCellWidth;
    tm.tmMaxCharWidth = kCellWidth;
    tm.tmPitchAndFamily = 0;  // fixed pitch
    tm.tmCharSet = set;
    return std::shared_ptr<const RasterFont>(f);
  };
  static const auto ansi = make(ANSI_CHARSET);
  static const auto oem = make(OEM_CHARSET);
  // Any character set other than OEM gets the ANSI font.
  return charSet == OEM_CHARSET ? oem : ansi;
}

GlyphImage RasterFont::glyph(std::uint8_t ch) const {
  // The advance is the cell width even for a turned font, whose image is as wide as the cell is
  // high; the pen then moves that distance down.
  return GlyphImage{imageW_, imageH_, 0, cellW_, stride_, image(ch)};
}

std::shared_ptr<const RasterFont> RasterFont::underlined() const {
  auto f = std::shared_ptr<RasterFont>(new RasterFont(*this));
  f->tm_.tmUnderlined = true;
  // The row below the baseline, across the whole cell (scaled with the cell).
  const int row0 = (tm_.tmAscent + 1) * cellH_ / tm_.tmHeight;
  // The standard cell, with ascent 11 and height 13, gives row 12, its last. In a cell one pixel
  // high the row falls outside and the loop draws nothing.
  const int row1 = std::max(row0 + 1, (tm_.tmAscent + 2) * cellH_ / tm_.tmHeight);
  for (int c = 0; c < 256; ++c)
    for (int y = row0; y < std::min(row1, cellH_); ++y)
      for (int x = 0; x < cellW_; ++x) {
        // In a turned image the cell's rows are columns counted from the right, so row 12 of 13
        // lands in column 0.
        if (escapement_)
          f->setInk(c, cellH_ - 1 - y, x);
        else
          f->setInk(c, x, y);
      }
  return f;
}

std::shared_ptr<const RasterFont> RasterFont::scaled(int cellWidth, int cellHeight) const {
  auto f = std::shared_ptr<RasterFont>(new RasterFont());
  cellWidth = std::max(1, cellWidth);
  cellHeight = std::max(1, cellHeight);
  f->cellW_ = cellWidth;
  f->cellH_ = cellHeight;
  f->escapement_ = escapement_;
  // Cell sizes describe upright text, so a turned font swaps them for its image.
  const int iw = escapement_ ? cellHeight : cellWidth, ih = escapement_ ? cellWidth : cellHeight;
  f->allocate(iw, ih);
  // Each target pixel samples one source pixel by integer division: widening 8 to 16, column 5
  // reads column 2.
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x)
        if (ink(c, x * imageW_ / iw, y * imageH_ / ih)) f->setInk(c, x, y);
  f->tm_ = tm_;
  f->tm_.tmHeight = cellHeight;
  f->tm_.tmAscent = tm_.tmAscent * cellHeight / tm_.tmHeight;
  // Taken as the remainder, so that rounding the ascent never makes the two differ from the
  // height.
  f->tm_.tmDescent = cellHeight - f->tm_.tmAscent;
  f->tm_.tmAveCharWidth = cellWidth;
  f->tm_.tmMaxCharWidth = cellWidth;
  return f;
}

std::shared_ptr<const RasterFont> RasterFont::rotated270() const {
  auto f = std::shared_ptr<RasterFont>(new RasterFont());
  f->cellW_ = cellW_;
  f->cellH_ = cellH_;
  f->tm_ = tm_;
  // Turning an already turned font brings it back upright, using the opposite mapping in the loop
  // below.
  f->escapement_ = escapement_ ? 0 : 2700;
  // Width and height swap: an 8 x 13 image becomes 13 x 8 with two bytes per row. Its top-left
  // pixel comes from the old bottom-left, (0, 12).
  f->allocate(imageH_, imageW_);
  // Clockwise quarter turn: new (nx, ny) = old (ny, h - 1 - nx).
  for (int c = 0; c < 256; ++c)
    for (int ny = 0; ny < f->imageH_; ++ny)
      for (int nx = 0; nx < f->imageW_; ++nx)
        if (escapement_ ? ink(c, imageW_ - 1 - ny, nx) : ink(c, ny, imageH_ - 1 - nx))
          f->setInk(c, nx, ny);
  return f;
}

}  // namespace ui
