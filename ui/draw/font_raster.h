// The built-in fixed-cell raster font (8 x 13, glyphs in ui/draw/fonts/) and its derived copies:
// underlined, scaled to another cell size (printer pages), and turned by 270 degrees for
// vertical labels.
#pragma once

#include <memory>
#include <vector>

#include "ui/draw/font.h"

namespace ui {

class RasterFont : public Font {
 public:
  // The stock raster font of the ANSI or the OEM character set.
  static std::shared_ptr<const RasterFont> standard(std::uint8_t charSet = ANSI_CHARSET);

  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 13;
  static constexpr int kAscent = 11;

  std::shared_ptr<const RasterFont> underlined() const;
  // Nearest-pixel copy with another cell size (metrics scaled with it).
  std::shared_ptr<const RasterFont> scaled(int cellWidth, int cellHeight) const;
  // A copy turned clockwise by 90 degrees (escapement 2700): text runs downwards.
  std::shared_ptr<const RasterFont> rotated270() const;

  const TextMetrics& metrics() const override { return tm_; }
  GlyphImage glyph(std::uint8_t ch) const override;
  int escapement() const override { return escapement_; }

  int cellWidth() const { return cellW_; }
  int cellHeight() const { return cellH_; }

 private:
  RasterFont() = default;
  void allocate(int imageW, int imageH);
  std::uint8_t* image(int ch) { return bits_.data() + std::size_t(ch) * std::size_t(stride_ * imageH_); }
  const std::uint8_t* image(int ch) const {
    return bits_.data() + std::size_t(ch) * std::size_t(stride_ * imageH_);
  }
  bool ink(int ch, int x, int y) const {
    return (image(ch)[y * stride_ + (x >> 3)] >> (7 - (x & 7))) & 1;
  }
  void setInk(int ch, int x, int y) { image(ch)[y * stride_ + (x >> 3)] |= std::uint8_t(0x80 >> (x & 7)); }

  TextMetrics tm_;
  int cellW_ = kCellWidth, cellH_ = kCellHeight;
  int imageW_ = 0, imageH_ = 0, stride_ = 0;
  int escapement_ = 0;
  std::vector<std::uint8_t> bits_;
};

}  // namespace ui
