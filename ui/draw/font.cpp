// Font selection: stock fonts and logical-font requests mapped to the raster or scalable faces.
#include "ui/draw/font.h"

#include <cctype>

#include "ui/draw/font_freetype.h"
#include "ui/draw/font_raster.h"

namespace ui {

namespace {
// Routes font requests by face name, character set and pitch to RasterFont or ScalableFont,
// lowering names to lower case for comparison. createFont makes the choice and falls back to the
// raster font when load returns null, while enumerateFonts omits a scalable face that cannot be
// loaded. stockFont goes through createFont for the GUI font and takes its other fonts from
// RasterFont::standard.
std::string lowerCase(const std::string& name) {
  std::string n;
  for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

bool isRasterFace(const std::string& name) {
  const std::string n = lowerCase(name);
  return n == "system" || n == "terminal" || n == "fixedsys";
}

// Faces that also exist as a bitmap face beside their scalable form.
bool hasRasterForm(const std::string& name) { return isRasterFace(name) || lowerCase(name) == "courier"; }
}  // namespace

std::shared_ptr<const Font> createFont(const LogFont& lf) {
  std::shared_ptr<const Font> font;
  // Either condition suffices, so "Courier New" with OEM_CHARSET still gets raster glyphs. Height
  // and weight play no part on this path.
  if (lf.lfCharSet == OEM_CHARSET || isRasterFace(lf.lfFaceName)) {
    auto raster = RasterFont::standard(lf.lfCharSet);
    if (lf.lfUnderline) raster = raster->underlined();
    if (lf.lfEscapement == 2700) raster = raster->rotated270();
    return raster;
  }
  // The mask drops the family bits above the pitch: 0x31 & 3 is 1, which is fixed.
  const bool fixed = (lf.lfPitchAndFamily & 3) == FIXED_PITCH;
  font = ScalableFont::load(scalableFacePath(lf.lfFaceName, fixed, lf.lfWeight >= 600, lf.lfItalic),
                            lf.lfHeight, lf.lfWeight, lf.lfItalic, lf.lfUnderline);
  if (font) return font;
  auto raster = RasterFont::standard(ANSI_CHARSET);
  return lf.lfUnderline ? raster->underlined() : raster;
}

std::vector<EnumeratedFont> enumerateFonts(const std::string& faceName) {
  std::vector<EnumeratedFont> fonts;
  if (hasRasterForm(faceName)) fonts.push_back({RasterFont::standard(ANSI_CHARSET), true, false});
  if (!isRasterFace(faceName)) {
    // Height 0 makes load use its default em of 16 pixels.
    const std::shared_ptr<const Font> scalable =
        ScalableFont::load(scalableFacePath(faceName, false, false, false), 0, 400, false, false);
    if (scalable) fonts.push_back({scalable, false, false});
  }
  return fonts;
}

std::shared_ptr<const Font> stockFont(StockFont which) {
  switch (which) {
    case OEM_FIXED_FONT: return RasterFont::standard(OEM_CHARSET);
    case ANSI_VAR_FONT:
    case DEFAULT_GUI_FONT: {
      // Built on the first request and shared afterwards. Despite "Serif" in the name,
      // scalableFacePath looks for "times" or "roman", so this picks the sans-serif file, at an em
      // of 11 pixels.
      static const std::shared_ptr<const Font> gui = [] {
        LogFont lf;
        lf.lfHeight = -11;
        lf.lfFaceName = "MS Sans Serif";
        return createFont(lf);
      }();
      return gui;
    }
    default: return RasterFont::standard(ANSI_CHARSET);
  }
}

}  // namespace ui
