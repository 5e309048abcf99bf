// Device context state: selection of drawing objects, modes, origins, clipping, capabilities.
#include "ui/draw/draw_dc.h"

namespace ui {

Brush Brush::fromRows(const std::uint8_t rows[8]) {
  auto s = std::make_shared<Surface>(8, 8, 1);
  // Eight 1-bit pixels fill exactly the first byte of a row, so 0x80 sets just the leftmost pixel.
  for (int y = 0; y < 8; ++y) s->rowBits(y)[0] = rows[y];
  return fromPattern(std::move(s));
}

// Keeps only a pointer, so the surface must outlive the context. The font starts non-null because
// font() dereferences it unchecked.
DC::DC(Surface& surface) : surface_(&surface), font_(stockFont(SYSTEM_FIXED_FONT)) {}

Pen DC::selectPen(const Pen& p) {
  Pen old = pen_;
  pen_ = p;
  return old;
}
Brush DC::selectBrush(const Brush& b) {
  Brush old = brush_;
  brush_ = b;
  return old;
}
std::shared_ptr<const Font> DC::selectFont(std::shared_ptr<const Font> f) {
  auto old = font_;
  // Null selects the stock font rather than clearing the selection, which keeps font_
  // dereferenceable.
  font_ = f ? std::move(f) : stockFont(SYSTEM_FIXED_FONT);
  return old;
}
std::shared_ptr<const Palette> DC::selectPalette(std::shared_ptr<const Palette> p) {
  auto old = palette_;
  // Null is accepted here; palette-index colours then resolve to black in getNearestColor.
  palette_ = std::move(p);
  return old;
}
// Changes no state: the result is just the smaller of the two sizes, so 256 entries on a 236-entry
// device give 236.
int DC::realizePalette() {
  if (!palette_ || surface_->caps().sizePalette <= 0) return 0;
  return std::min(palette_->size(), surface_->caps().sizePalette);
}

int DC::setROP2(int mix) {
  const int old = rop2_;
  // A mode out of range is ignored, and the return value is the current mode either way, so
  // callers get no sign of the refusal.
  if (mix >= R2_BLACK && mix <= R2_WHITE) rop2_ = mix;
  return old;
}
ColorRef DC::setTextColor(ColorRef c) {
  const ColorRef old = textColour_;
  // Stored as given and resolved by deviceValue when drawing, so a palette selected later still
  // affects a palette-index colour.
  textColour_ = c;
  return old;
}
ColorRef DC::setBkColor(ColorRef c) {
  const ColorRef old = bkColour_;
  bkColour_ = c;
  return old;
}
int DC::setBkMode(int mode) {
  const int old = bkMode_;
  if (mode == TRANSPARENT || mode == OPAQUE) bkMode_ = mode;
  return old;
}
unsigned DC::setTextAlign(unsigned align) {
  const unsigned old = textAlign_;
  textAlign_ = align;
  return old;
}
Point DC::setWindowOrg(int x, int y) {
  const Point old = windowOrg_;
  // Moves later logical coordinates only; clip_ is held in device coordinates and stays where it
  // was.
  windowOrg_ = {x, y};
  return old;
}
Point DC::setViewportOrg(int x, int y) {
  const Point old = viewportOrg_;
  viewportOrg_ = {x, y};
  return old;
}
Point DC::setBrushOrg(int x, int y) {
  const Point old = brushOrg_;
  // Device coordinates: brushRow subtracts this from device positions, so changing the window or
  // viewport origin does not shift patterns.
  brushOrg_ = {x, y};
  return old;
}
Point DC::moveTo(int x, int y) {
  const Point old = current_;
  current_ = {x, y};
  return old;
}

// The rectangle is converted with the origins in force now. Null only drops the flag; the old
// clip_ stays behind but is not read while hasClip_ is false.
void DC::selectClipRect(const Rect* logical) {
  hasClip_ = logical != nullptr;
  if (logical) {
    const Point a = toDevice(logical->left, logical->top);
    clip_ = {a.x, a.y, a.x + logical->width(), a.y + logical->height()};
  }
}

void DC::intersectClipRect(const Rect& logical) {
  const Point a = toDevice(logical.left, logical.top);
  const Rect r{a.x, a.y, a.x + logical.width(), a.y + logical.height()};
  // Without an earlier clip the rectangle is taken as it is, even beyond the surface; deviceClip()
  // cuts it to the bounds on each use.
  clip_ = hasClip_ ? intersectRect(clip_, r) : r;
  hasClip_ = true;
}

Rect DC::deviceClip() const {
  return hasClip_ ? intersectRect(clip_, surface_->bounds()) : surface_->bounds();
}

Rect DC::getClipBox() const {
  const Rect d = deviceClip();
  if (d.isEmpty()) return {};
  // The inverse of toDevice: with window origin 100 and viewport origin 10, device x 0 becomes
  // logical 90, and 90 - 100 + 10 is 0 again.
  const int ox = windowOrg_.x - viewportOrg_.x, oy = windowOrg_.y - viewportOrg_.y;
  return d.offset(ox, oy);
}

int DC::getDeviceCaps(int index) const {
  const DeviceCaps& c = surface_->caps();
  const int w = surface_->width(), h = surface_->height();
  switch (index) {
    case HORZRES: return w;
    case VERTRES: return h;
    // Millimetres at 25.4 per inch in whole numbers: 960 pixels at 96 per inch give 960 * 254 /
    // 960 = 254. Multiplying first keeps the precision, and a zero resolution yields 0 instead of
    // a division by zero.
    case HORZSIZE: return c.logPixelsX ? w * 254 / (c.logPixelsX * 10) : 0;
    case VERTSIZE: return c.logPixelsY ? h * 254 / (c.logPixelsY * 10) : 0;
    case BITSPIXEL: return c.bitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return c.numColors;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | (c.sizePalette > 0 ? RC_PALETTE : 0);
    case LOGPIXELSX: return c.logPixelsX;
    case LOGPIXELSY: return c.logPixelsY;
    case SIZEPALETTE: return c.sizePalette;
    case PHYSICALWIDTH: return c.physicalWidth ? c.physicalWidth : w;
    case PHYSICALHEIGHT: return c.physicalHeight ? c.physicalHeight : h;
    case PHYSICALOFFSETX: return c.physicalOffsetX;
    case PHYSICALOFFSETY: return c.physicalOffsetY;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    default: return 0;
  }
}

ColorRef DC::getNearestColor(ColorRef c) const {
  if (isPaletteIndex(c)) {
    if (!palette_) return RGB(0, 0, 0);
    int i = int(c & 0xFFFF);
    // Swaps entries 7 and 8 (15 - 7 = 8) and leaves other indices alone.
    if (surface_->caps().greysExchanged && (i == 7 || i == 8)) i = 15 - i;
    return palette_->colour(i, surface_->caps());
  }
  return deviceNearestColour(c, surface_->caps());
}

std::uint32_t DC::deviceValue(ColorRef c) const {
  const std::uint32_t x = xrgbFromColorRef(getNearestColor(c));
  // Monochrome values are all zeros or all ones so that the bitwise mix operations work on them as
  // they do on colours.
  if (surface_->isMono()) return Surface::nearestMono(x) ? ~0u : 0u;
  return x;
}

DC::State DC::saveState() const {
  // The values are matched to State by position, so this list must follow its declaration order.
  // The surface is left out: a state restores settings, not the drawing target.
  return State{pen_, brush_, font_, palette_, rop2_, textColour_, bkColour_, bkMode_, textAlign_,
               windowOrg_, viewportOrg_, brushOrg_, current_, hasClip_, clip_};
}

// A field added to State must also be copied here, or it silently keeps its current value. Clip
// and origins are restored as stored, without converting the clip again.
void DC::restoreState(const State& s) {
  pen_ = s.pen;
  brush_ = s.brush;
  font_ = s.font;
  palette_ = s.palette;
  rop2_ = s.rop2;
  textColour_ = s.textColour;
  bkColour_ = s.bkColour;
  bkMode_ = s.bkMode;
  textAlign_ = s.textAlign;
  windowOrg_ = s.windowOrg;
  viewportOrg_ = s.viewportOrg;
  brushOrg_ = s.brushOrg;
  current_ = s.current;
  hasClip_ = s.hasClip;
  clip_ = s.clip;
}

}  // namespace ui
