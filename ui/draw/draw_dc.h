// Device contexts: persistent drawing state over a surface, and the drawing calls the
// programs make (lines, rectangles, fills, pixels, polygons, blits, text, scrolling).
//
// Coordinates are logical: device = logical - window origin + viewport origin. All drawing is
// clipped to the surface and to the clip box. Lines leave out their end point; rectangles
// cover [left, right) x [top, bottom).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/draw/draw_rop.h"
#include "ui/draw/draw_types.h"
#include "ui/draw/font.h"
#include "ui/draw/palette.h"
#include "ui/draw/surface.h"

namespace ui {

enum PenStyle : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  ColorRef colour = RGB(0, 0, 0);
  std::uint32_t object = 0;  // the pen handle selected from (ui/draw/gdi_handles.h), 0 = none
};

// Solid, null (hollow) or 8x8 pattern brush. A monochrome pattern draws its 0 bits in the text
// colour and its 1 bits in the background colour of the context it is used in.
struct Brush {
  enum class Kind { Solid, Null, Pattern };
  Kind kind = Kind::Solid;
  ColorRef colour = RGB(0xFF, 0xFF, 0xFF);
  std::shared_ptr<const Surface> pattern;  // 8x8 (larger patterns use their top-left 8x8)
  std::uint32_t object = 0;  // the brush handle selected from (ui/draw/gdi_handles.h), 0 = none

  static Brush solid(ColorRef c) { return Brush{Kind::Solid, c, nullptr}; }
  static Brush null() { return Brush{Kind::Null, 0, nullptr}; }
  static Brush fromPattern(std::shared_ptr<const Surface> p) {
    return Brush{Kind::Pattern, 0, std::move(p)};
  }
  // A monochrome 8x8 pattern from eight row bytes (bit 7 = leftmost pixel; 1 = background).
  static Brush fromRows(const std::uint8_t rows[8]);
};

enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
  TA_BOTTOM = 8, TA_BASELINE = 24
};
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : unsigned {
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800
};
enum DeviceCapIndex : int {
  HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14,
  NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104,
  PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113,
  SCALINGFACTORX = 114, SCALINGFACTORY = 115
};
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_STRETCHBLT = 0x0800;

class DC {
 public:
  explicit DC(Surface& surface);

  Surface& surface() { return *surface_; }
  const Surface& surface() const { return *surface_; }

  // --- state (each setter returns the previous value) ---
  Pen selectPen(const Pen& p);
  Brush selectBrush(const Brush& b);
  std::shared_ptr<const Font> selectFont(std::shared_ptr<const Font> f);
  std::shared_ptr<const Palette> selectPalette(std::shared_ptr<const Palette> p);
  // Realises the selected palette; returns the entries mapped (0 on a device without palette).
  int realizePalette();
  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font& font() const { return *font_; }
  std::shared_ptr<const Font> fontPtr() const { return font_; }
  const Palette* palette() const { return palette_.get(); }

  int setROP2(int mix);
  int getROP2() const { return rop2_; }
  ColorRef setTextColor(ColorRef c);
  ColorRef getTextColor() const { return textColour_; }
  ColorRef setBkColor(ColorRef c);
  ColorRef getBkColor() const { return bkColour_; }
  int setBkMode(int mode);
  int getBkMode() const { return bkMode_; }
  unsigned setTextAlign(unsigned align);
  unsigned getTextAlign() const { return textAlign_; }
  Point setWindowOrg(int x, int y);
  Point getWindowOrg() const { return windowOrg_; }
  Point setViewportOrg(int x, int y);
  Point getViewportOrg() const { return viewportOrg_; }
  Point setBrushOrg(int x, int y);
  Point moveTo(int x, int y);
  Point getCurrentPosition() const { return current_; }

  // Clip box in logical coordinates; selectClipRect(nullptr) removes the clip.
  void selectClipRect(const Rect* logical);
  void intersectClipRect(const Rect& logical);
  Rect getClipBox() const;  // logical; empty when nothing is drawable
  Rect deviceClip() const;  // device coordinates, within the surface

  int getDeviceCaps(int index) const;
  ColorRef getNearestColor(ColorRef c) const;
  // Whole-context state saved and restored in one step (SaveDC/RestoreDC, one level).
  struct State;
  State saveState() const;
  void restoreState(const State& s);

  // --- pixels, lines, shapes ---
  ColorRef setPixel(int x, int y, ColorRef c);  // returns the colour set, or -1 when clipped
  ColorRef getPixel(int x, int y) const;        // 0xFFFFFFFF outside
  void lineTo(int x, int y);
  void polyline(const std::vector<Point>& pts);
  void rectangle(int left, int top, int right, int bottom);
  void polygon(const std::vector<Point>& pts);  // filled with the brush, outlined with the pen
  void fillRect(const Rect& r, const Brush& b);
  void frameRect(const Rect& r, const Brush& b);
  void invertRect(const Rect& r);
  void drawFocusRect(const Rect& r);

  // --- blits ---
  void patBlt(int x, int y, int w, int h, Rop3 rop);
  // src may be null for operations that do not read a source.
  void bitBlt(int x, int y, int w, int h, const DC* src, int sx, int sy, Rop3 rop);
  // Nearest-pixel stretch (rows and columns dropped or repeated, never blended). A pixel of
  // the destination rectangle takes the source pixel under its centre, so drawing a picture in
  // bands through clip boxes gives the same pixels as drawing it in one pass.
  void stretchBlt(int x, int y, int w, int h, const DC* src, int sx, int sy, int sw, int sh,
                  Rop3 rop);
  // Same with a surface as source (used by DIB transfers); source colours are taken as they
  // stand (a monochrome source uses this context's text and background colours).
  void stretchSurface(int x, int y, int w, int h, const Surface& src, int sx, int sy, int sw,
                      int sh, Rop3 rop, ColorRef srcBk = RGB(0xFF, 0xFF, 0xFF));

  // Scrolls the pixels of `scroll` (logical; whole surface when null) by (dx, dy) within
  // `clip` (or the scroll rectangle). Returns the uncovered area, which the caller invalidates.
  std::vector<Rect> scrollDC(int dx, int dy, const Rect* scroll, const Rect* clip);
  // The picture of `area` (logical) moved left by n columns and its rightmost `columns` columns
  // (n when 0; at least n, at most the area's width) copied from `src` at (sx, sy): the picture
  // of scrollDC(-n, 0, &area, &area) and a SRCCOPY of those columns. Where the area lies wholly
  // inside the clip and both surfaces are colour, the area is kept as a column ring
  // (Surface::scrollRingLeft): no pixel of it moves.
  void scrollLeftFrom(const Rect& area, int n, const DC& src, int sx, int sy, int columns = 0);

  // --- text (characters of the font's character set) ---
  void textOut(int x, int y, std::string_view text);
  void extTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text);
  Size getTextExtent(std::string_view text) const;
  TextMetrics getTextMetrics() const { return font_->metrics(); }
  // Tab stops in pixels; none = every 8 average character widths; one = that interval.
  Size getTabbedTextExtent(std::string_view text, const std::vector<int>& tabStops) const;
  Size tabbedTextOut(int x, int y, std::string_view text, const std::vector<int>& tabStops,
                     int tabOrigin);
  // Formats text into a rectangle; returns the text height. DT_CALCRECT only measures and
  // updates the rectangle's right and bottom.
  int drawText(std::string_view text, Rect& rect, unsigned format);

  // Device coordinates of a logical point.
  Point toDevice(int x, int y) const {
    return {x - windowOrg_.x + viewportOrg_.x, y - windowOrg_.y + viewportOrg_.y};
  }
  // Working value of a colour on this surface: XRGB on colour surfaces, 0 or ~0 on mono.
  std::uint32_t deviceValue(ColorRef c) const;

 private:
  friend class DrawAccess;
  Surface* surface_;
  Pen pen_;
  Brush brush_;
  std::shared_ptr<const Font> font_;
  std::shared_ptr<const Palette> palette_;
  int rop2_ = R2_COPYPEN;
  ColorRef textColour_ = RGB(0, 0, 0);
  ColorRef bkColour_ = RGB(0xFF, 0xFF, 0xFF);
  int bkMode_ = OPAQUE;
  unsigned textAlign_ = TA_TOP | TA_LEFT;
  Point windowOrg_{};
  Point viewportOrg_{};
  Point brushOrg_{};
  Point current_{};
  bool hasClip_ = false;
  Rect clip_{};  // device coordinates
};

struct DC::State {
  Pen pen;
  Brush brush;
  std::shared_ptr<const Font> font;
  std::shared_ptr<const Palette> palette;
  int rop2;
  ColorRef textColour, bkColour;
  int bkMode;
  unsigned textAlign;
  Point windowOrg, viewportOrg, brushOrg, current;
  bool hasClip;
  Rect clip;
};

}  // namespace ui
