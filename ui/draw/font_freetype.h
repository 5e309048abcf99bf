// Scalable fonts through FreeType: proportional titles and dialog text, and monospaced text
// when a fixed-pitch face is asked for. Glyphs are rendered once per character of the ANSI
// set, one bit per pixel (no smoothing), so text stays crisp on every surface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/draw/font.h"

namespace ui {

class ScalableFont : public Font {
 public:
  // `pixelHeight` > 0: cell height; < 0: character (em) height. Returns null when the face
  // file cannot be loaded.
  static std::shared_ptr<const ScalableFont> load(const std::string& path, int pixelHeight,
                                                  int weight, bool italic, bool underline);

  const TextMetrics& metrics() const override { return tm_; }
  GlyphImage glyph(std::uint8_t ch) const override;

 private:
  struct Glyph {
    int width = 0, left = 0, advance = 0, stride = 0;
    std::vector<std::uint8_t> bits;  // stride x cell height
  };
  ScalableFont() = default;
  TextMetrics tm_;
  std::vector<Glyph> glyphs_;
};

// Path of the scalable face for a request (empty when none is installed).
std::string scalableFacePath(const std::string& faceName, bool fixedPitch, bool bold, bool italic);

}  // namespace ui
