// Scalable fonts through FreeType.
#include "ui/draw/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "ui/base/codepage.h"

namespace ui {

namespace {

// Turns a face file into 256 one-bit glyph images, rendered once so that drawing needs no further
// FreeType call. scalableFacePath picks the file; load sizes the face, copies each rendered bitmap
// into an image as tall as the character cell, closes the face and then adds the underline.
// glyph() hands out pointers into those stored images, so a caller must keep the font alive while
// it uses one. The library handle is shared by all loads and must exist before a face is opened.
struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  FreeTypeLibrary() { FT_Init_FreeType(&lib); }
  ~FreeTypeLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

FT_Library library() {
  // A function-local static starts FreeType on the first load, not at program start.
  static FreeTypeLibrary instance;
  return instance.lib;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string scalableFacePath(const std::string& faceName, bool fixedPitch, bool bold, bool italic) {
  const std::string name = lower(faceName);
  // Monospace is tested before serif when the base file is chosen, so a fixed-pitch request for
  // "Times" still yields DejaVuSansMono.
  const bool mono = fixedPitch || name.find("courier") != std::string::npos ||
                    name.find("mono") != std::string::npos;
  const bool serif = name.find("times") != std::string::npos || name.find("roman") != std::string::npos;
  std::string file = mono ? "DejaVuSansMono" : serif ? "DejaVuSerif" : "DejaVuSans";
  // Both styles share one hyphen: bold and italic together give "DejaVuSans-BoldOblique.ttf".
  if (bold || italic) file += "-";
  if (bold) file += "Bold";
  if (italic) file += serif ? "Italic" : "Oblique";
  file += ".ttf";
  // The first directory holding the file wins. If neither does, the empty path makes load return
  // null.
  for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"}) {
    const std::string path = std::string(dir) + file;
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

std::shared_ptr<const ScalableFont> ScalableFont::load(const std::string& path, int pixelHeight,
                                                       int weight, bool italic, bool underline) {
  FT_Library lib = library();
  FT_Face face = nullptr;
  if (!lib || path.empty() || FT_New_Face(lib, path.c_str(), 0, &face) != 0) return nullptr;
  const int wanted = pixelHeight == 0 ? 16 : std::abs(pixelHeight);
  // A cell height includes the leading: scale so that ascender + descender fits it.
  int em = wanted;
  // The descender is negative, so subtracting it adds the two extents. With 2048 units per em,
  // ascender 1900 and descender -500, a 16-pixel cell gives 16 * 2048 / 2400 = 13.65, an em of 14.
  // A negative request is already an em height and skips this.
  if (pixelHeight > 0 && face->height > 0)
    em = std::max(1, int(std::lround(double(wanted) * face->units_per_EM /
                                     double(face->ascender - face->descender))));
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
  // Size metrics are in 1/64 pixel; adding 63 rounds up so that a partial row still gets space. An
  // ascender of 705 becomes 12 rows, not 11.
  const int ascent = int((face->size->metrics.ascender + 63) >> 6);
  const int descent = int((-face->size->metrics.descender + 63) >> 6);
  auto f = std::shared_ptr<ScalableFont>(new ScalableFont());
  TextMetrics& tm = f->tm_;
  tm.tmAscent = ascent;
  tm.tmDescent = descent;
  tm.tmHeight = ascent + descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - em);
  tm.tmWeight = weight;
  tm.tmItalic = italic;
  tm.tmUnderlined = underline;
  tm.tmPitchAndFamily = FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH;
  f->glyphs_.resize(256);
  int maxAdvance = 0;
  for (int c = 0; c < 256; ++c) {
    Glyph& g = f->glyphs_[std::size_t(c)];
    const unsigned cp = ansiToUnicode(std::uint8_t(c));
    // Control codes and characters that fail to load become blank images with zero advance, so the
    // pen does not move and the underline pass skips them.
    if (cp < 32 || FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      g.stride = 1;
      g.bits.assign(std::size_t(tm.tmHeight), 0);
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Rounds to the nearest pixel: 480/64 is 7.5 and becomes 8.
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.width = int(slot->bitmap.width);
    g.stride = std::max(1, (g.width + 7) / 8);
    g.bits.assign(std::size_t(g.stride) * std::size_t(tm.tmHeight), 0);
    // bitmap_top counts up from the baseline, while image rows count down from the cell top. With
    // ascent 12 and bitmap_top 9 the glyph starts at row 3; rows outside the cell are dropped
    // below to stay within bits.
    const int top = ascent - slot->bitmap_top;
    for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
      const int ry = top + int(y);
      if (ry < 0 || ry >= tm.tmHeight) continue;
      for (int x = 0; x < g.width; ++x)
        if ((slot->bitmap.buffer[y * unsigned(slot->bitmap.pitch) + unsigned(x / 8)] >> (7 - x % 8)) & 1)
          g.bits[std::size_t(ry * g.stride + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
    maxAdvance = std::max(maxAdvance, g.advance);
  }
  // The glyph slot belongs to the face, so it may be released only now that the pixels are copied.
  FT_Done_Face(face);
  if (underline) {
    // Underline one row below the baseline, across the advance of each glyph.
    for (Glyph& g : f->glyphs_) {
      if (g.advance <= 0) continue;
      // The image is widened to hold both the ink and the whole advance, so underlines of
      // neighbouring glyphs join. Left -1, width 6 and advance 8 give a range of -1 to 8, width 9;
      // old ink keeps its column and the line starts at column 1.
      const int left = std::min(0, g.left), right = std::max(g.left + g.width, g.advance);
      Glyph u;
      u.left = left;
      u.advance = g.advance;
      u.width = right - left;
      u.stride = (u.width + 7) / 8;
      u.bits.assign(std::size_t(u.stride) * std::size_t(tm.tmHeight), 0);
      auto set = [&](int x, int y) { u.bits[std::size_t(y * u.stride + x / 8)] |= std::uint8_t(0x80 >> (x % 8)); };
      for (int y = 0; y < tm.tmHeight; ++y)
        for (int x = 0; x < g.width; ++x)
          if ((g.bits[std::size_t(y * g.stride + x / 8)] >> (7 - x % 8)) & 1) set(x + g.left - left, y);
      // The clamp keeps the line inside the cell when the descent is under two rows: ascent 12 and
      // descent 1 give row 12, not 13.
      const int row = std::min(tm.tmHeight - 1, ascent + 1);
      for (int x = 0; x < g.advance; ++x) set(x - left, row);
      g = std::move(u);
    }
  }
  tm.tmMaxCharWidth = maxAdvance;
  // The advance of 'x' stands for the average width; if that glyph is blank, the widest advance is
  // used.
  tm.tmAveCharWidth = f->glyphs_['x'].advance > 0 ? f->glyphs_['x'].advance : maxAdvance;
  return f;
}

GlyphImage ScalableFont::glyph(std::uint8_t ch) const {
  const Glyph& g = glyphs_[ch];
  return GlyphImage{g.width, tm_.tmHeight, g.left, g.advance, g.stride, g.bits.data()};
}

}  // namespace ui
