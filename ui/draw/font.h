// Fonts as the drawing model sees them: metrics and one-bit glyph images per character of the
// display character set (ANSI 1252, or OEM 437 for an OEM font), plus the logical-font request
// that picks a raster or a scalable face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// TEXTMETRIC, the fields the programs read.
struct TextMetrics {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 400;
  bool tmItalic = false;
  bool tmUnderlined = false;
  // Bit 0 set means VARIABLE pitch (TMPF_FIXED_PITCH has the inverted meaning, as in Windows).
  std::uint8_t tmPitchAndFamily = 0;
  std::uint8_t tmCharSet = 0;
};
constexpr std::uint8_t TMPF_FIXED_PITCH = 0x01;
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t OEM_CHARSET = 255;

// One glyph: `width` x `height` one-bit image (1 = ink), rows top-down, first pixel in bit 7,
// `stride` bytes per row. For an upright font the image is placed `left` pixels right of the
// pen position with its top at the top of the character cell, and the pen then moves `advance`
// pixels right. For a font turned by 270 degrees (text running downwards) the image is already
// turned, placed with its right edge at the reference x and its top `left` pixels below the
// pen position, and the pen moves `advance` pixels down.
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;
  int advance = 0;
  int stride = 0;
  const std::uint8_t* bits = nullptr;
  bool ink(int x, int y) const { return (bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1; }
};

class Font {
 public:
  virtual ~Font() = default;
  virtual const TextMetrics& metrics() const = 0;
  virtual GlyphImage glyph(std::uint8_t ch) const = 0;
  // 0 for upright text, 2700 for text running downwards (tenths of degrees, counter-clockwise).
  virtual int escapement() const { return 0; }
  int charAdvance(std::uint8_t ch) const { return glyph(ch).advance; }
};

// A logical-font request (LOGFONT, the fields the programs set).
struct LogFont {
  int lfHeight = 0;   // > 0 cell height, < 0 character height, 0 default
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfWeight = 400;  // 700 = bold
  bool lfItalic = false;
  bool lfUnderline = false;
  std::uint8_t lfCharSet = ANSI_CHARSET;
  std::uint8_t lfPitchAndFamily = 0;  // FIXED_PITCH = 1, VARIABLE_PITCH = 2
  std::string lfFaceName;
};
constexpr std::uint8_t FIXED_PITCH = 1;
constexpr std::uint8_t VARIABLE_PITCH = 2;

// Picks a face for a request: the built-in raster font for "System", "Terminal", "Fixedsys" or
// an OEM character set; otherwise a scalable face (a sans-serif face for proportional names, a
// monospaced one for "Courier New" and fixed-pitch requests). Falls back to the raster font
// when no scalable face can be loaded. Never returns null.
std::shared_ptr<const Font> createFont(const LogFont& lf);

// One font of a face as a font enumeration lists it.
struct EnumeratedFont {
  std::shared_ptr<const Font> font;
  bool raster = false;  // a bitmap face at a fixed cell size (else scalable)
  bool device = false;  // a printer's own font (never among the screen's)
};
// The screen fonts of a face, as a font enumeration lists them: for the raster faces ("System",
// "Terminal", "Fixedsys", "Courier") the built-in raster font at its cell of 8 x 13 first; then
// the scalable face the name maps to (as createFont picks it, at its default height).
std::vector<EnumeratedFont> enumerateFonts(const std::string& faceName);

enum StockFont { OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
                 DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17 };
std::shared_ptr<const Font> stockFont(StockFont which);

}  // namespace ui
