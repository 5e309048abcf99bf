// Three-operand blits (pattern, source, destination), stretched blits and scrolling.
#include <algorithm>
#include <string>
#include <vector>

#include "ui/draw/draw_access.h"

namespace ui {

namespace {

char hexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }
std::string ropText(Rop3 rop) {
  std::string s(6, '0');
  for (int i = 0; i < 6; ++i) s[std::size_t(5 - i)] = hexDigit(int(rop >> (4 * i)));
  return s;
}

// Source of a transfer: a surface, the colours a monochrome/colour conversion uses, and the
// mapping from destination offsets to source pixels.
struct Source {
  const Surface* surface = nullptr;
  std::uint32_t bkXrgb = 0xFFFFFF;  // colour -> monochrome: this colour becomes white
  int x = 0, y = 0, w = 0, h = 0;   // source rectangle (device)
  int dw = 0, dh = 0;               // destination size it maps onto
  bool stretch = false;
  int mapX(int i) const { return x + (stretch ? int((std::int64_t(2 * i + 1) * w) / (2 * std::int64_t(dw))) : i); }
  int mapY(int j) const { return y + (stretch ? int((std::int64_t(2 * j + 1) * h) / (2 * std::int64_t(dh))) : j); }
};

// Working value of a source pixel converted to the destination's format.
struct Converter {
  bool srcMono, dstMono;
  std::uint32_t zeroValue, oneValue;  // monochrome source onto colour: text / background colour
  std::uint32_t srcBk;
  std::uint32_t operator()(std::uint32_t v) const {
    if (srcMono == dstMono) return v;
    if (srcMono) return (v & 1) ? oneValue : zeroValue;
    return (v & kRgbMask) == srcBk ? ~0u : 0u;
  }
};

// Row copy of an unstretched colour-to-colour SRCCOPY: what the general path stores, a masked
// copy of each source row. The source may be the destination itself (the plot's mirror copy, a
// scroll): rows are then taken in the order that reads each source row before it is replaced,
// and each row is moved as memmove does.
void copyRows(Surface& dst, const Rect& r, Point origin, const Source& src) {
  const int n = r.width();
  const bool down = src.y - origin.y < 0;  // the source lies above: start at the bottom
  for (int k = 0; k < r.height(); ++k) {
    const int y = down ? r.bottom - 1 - k : r.top + k;
    const std::uint32_t* from = src.surface->row32(src.y + y - origin.y) + (src.x + r.left - origin.x);
    DrawAccess::moveColourPixels(dst.row32(y) + r.left, from, n);
  }
  dst.counters().pixelsWritten += std::uint64_t(n) * std::uint64_t(r.height());
  dst.addDamage(r);
}

// Row fill of a colour surface by an operation of the destination and one pattern value (a
// solid brush, or none): each result bit depends on the destination bit alone.
void fillRows(Surface& dst, const Rect& r, std::uint32_t pattern, Rop3 rop) {
  const std::uint8_t table = rop3Table(rop);
  const std::uint32_t r0 = applyRop3Generic(table, pattern, 0, 0);
  const std::uint32_t r1 = applyRop3Generic(table, pattern, 0, ~0u);
  for (int y = r.top; y < r.bottom; ++y) DrawAccess::mixColourRow(dst, r.left, y, r.width(), r0, r1);
}

void transfer(DC& dc, Point origin, int w, int h, const Source* src, Rop3 rop) {
  Surface& dst = dc.surface();
  if (w <= 0 || h <= 0) return;
  // An operation that reads a source draws nothing without one (PatBlt with such a code, a
  // BitBlt without a source context).
  if (!src && rop3UsesSource(rop)) return;
  Rect r = intersectRect({origin.x, origin.y, origin.x + w, origin.y + h}, dc.deviceClip());
  if (src && !src->stretch) {
    // Unstretched: only where the source exists.
    const Rect s = intersectRect({src->x, src->y, src->x + src->w, src->y + src->h},
                                 src->surface->bounds());
    r = intersectRect(r, s.offset(origin.x - src->x, origin.y - src->y));
  }
  if (r.isEmpty()) return;
  DrawAccess::countBlit(dst, r);
  if (dst.logging())
    dst.logCall("Blt " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                std::to_string(r.width()) + "x" + std::to_string(r.height()) + " rop=" + ropText(rop));

  const bool usesSrc = src && rop3UsesSource(rop);
  const bool usesPat = rop3UsesPattern(rop);
  if (DrawAccess::fastPaths() && !dst.isMono()) {
    if (usesSrc && rop == SRCCOPY && !src->stretch && !src->surface->isMono()) {
      copyRows(dst, r, origin, *src);
      return;
    }
    if (!rop3UsesSource(rop) && (!usesPat || DrawAccess::isSolid(dc.brush()))) {
      fillRows(dst, r, usesPat ? dc.deviceValue(dc.brush().colour) : 0, rop);
      return;
    }
  }
  // Reading and writing the same surface: take a copy of the source rows and columns the
  // transfer reads first (only those, the plot bitmap is large).
  Surface copy;
  const Surface* from = usesSrc ? src->surface : nullptr;
  int shiftX = 0, shiftY = 0;
  if (from == &dst) {
    const Rect need = intersectRect(
        {src->mapX(r.left - origin.x), src->mapY(r.top - origin.y),
         src->mapX(r.right - 1 - origin.x) + 1, src->mapY(r.bottom - 1 - origin.y) + 1},
        from->bounds());
    copy = Surface(need.width(), need.height(), from->bitsPerPixel());
    std::vector<std::uint32_t> row(static_cast<std::size_t>(need.width()));
    for (int y = need.top; y < need.bottom; ++y) {
      DrawAccess::readRow(*from, need.left, y, need.width(), row.data());
      DrawAccess::writeRow(copy, 0, y - need.top, need.width(), row.data());
    }
    shiftX = need.left;
    shiftY = need.top;
    from = &copy;
  }
  Converter conv{from ? from->isMono() : false, dst.isMono(), dc.deviceValue(dc.getTextColor()),
                 dc.deviceValue(dc.getBkColor()), src ? src->bkXrgb : 0};
  const int n = r.width();
  std::vector<std::uint32_t> dv(static_cast<std::size_t>(n));
  std::vector<std::uint32_t> sv(usesSrc ? static_cast<std::size_t>(n) : 0);
  std::vector<std::uint32_t> pv(usesPat ? static_cast<std::size_t>(n) : 0);
  const Rop3RowFn fn = rop3RowFunction(rop);
  const std::uint8_t table = rop3Table(rop);
  const Brush& brush = dc.brush();
  // Unstretched, the rectangle lies inside the source: each row's source pixels are read straight
  // from its row (the column plot's monochrome strips go through here on every display tick).
  const bool directRows = usesSrc && !src->stretch && DrawAccess::fastPaths();
  const std::uint32_t oneValue = conv(~0u), zeroValue = conv(0u);
  for (int y = r.top; y < r.bottom; ++y) {
    if (directRows) {
      const int syy = src->mapY(y - origin.y) - shiftY;
      const int sx0 = src->mapX(r.left - origin.x) - shiftX;
      if (from->isMono()) {
        const std::uint8_t* bits = from->rowBits(syy);
        for (int i = 0; i < n; ++i) {
          const int px = sx0 + i;
          sv[std::size_t(i)] = ((bits[px >> 3] >> (7 - (px & 7))) & 1) ? oneValue : zeroValue;
        }
      } else {
        const std::uint32_t* row = from->row32(syy) + sx0;
        for (int i = 0; i < n; ++i) sv[std::size_t(i)] = conv(row[i]);
      }
    } else if (usesSrc) {
      const int syy = src->mapY(y - origin.y) - shiftY;
      for (int i = 0; i < n; ++i) {
        const int sxx = src->mapX(r.left + i - origin.x) - shiftX;
        std::uint32_t v = 0;
        if (from->bounds().contains(sxx, syy)) {
          if (from->isMono())
            v = from->bit(sxx, syy) ? ~0u : 0u;
          else
            v = from->row32(syy)[sxx];
        }
        sv[std::size_t(i)] = conv(v);
      }
    }
    if (usesPat) DrawAccess::brushRow(dc, brush, r.left, y, n, pv.data());
    DrawAccess::readRow(dst, r.left, y, n, dv.data());
    fn(dv.data(), usesSrc ? sv.data() : nullptr, usesPat ? pv.data() : nullptr, n, table);
    DrawAccess::writeRow(dst, r.left, y, n, dv.data());
  }
}

// Parts of a that are not in b (up to four rectangles).
std::vector<Rect> subtractRect(const Rect& a, const Rect& b) {
  const Rect i = intersectRect(a, b);
  if (i.isEmpty()) return a.isEmpty() ? std::vector<Rect>{} : std::vector<Rect>{a};
  std::vector<Rect> out;
  if (i.top > a.top) out.push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
  if (i.left > a.left) out.push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
  return out;
}

}  // namespace

void DC::patBlt(int x, int y, int w, int h, Rop3 rop) {
  ++surface_->counters().fills;
  transfer(*this, toDevice(x, y), w, h, nullptr, rop);
}

void DC::bitBlt(int x, int y, int w, int h, const DC* src, int sx, int sy, Rop3 rop) {
  if (!src || !rop3UsesSource(rop)) {
    transfer(*this, toDevice(x, y), w, h, nullptr, rop);
    return;
  }
  const Point s = src->toDevice(sx, sy);
  Source source{&src->surface(), xrgbFromColorRef(src->getNearestColor(src->getBkColor())),
                s.x, s.y, w, h, w, h, false};
  transfer(*this, toDevice(x, y), w, h, &source, rop);
}

void DC::stretchBlt(int x, int y, int w, int h, const DC* src, int sx, int sy, int sw, int sh,
                    Rop3 rop) {
  if (!src || !rop3UsesSource(rop)) {
    transfer(*this, toDevice(x, y), w, h, nullptr, rop);
    return;
  }
  const Point s = src->toDevice(sx, sy);
  stretchSurface(x, y, w, h, src->surface(), s.x, s.y, sw, sh, rop,
                 src->getNearestColor(src->getBkColor()));
}

void DC::stretchSurface(int x, int y, int w, int h, const Surface& src, int sx, int sy, int sw,
                        int sh, Rop3 rop, ColorRef srcBk) {
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  const bool stretch = sw != w || sh != h;
  Source source{&src, xrgbFromColorRef(srcBk), sx, sy, sw, sh, w, h, stretch};
  transfer(*this, toDevice(x, y), w, h, &source, rop);
}

std::vector<Rect> DC::scrollDC(int dx, int dy, const Rect* scroll, const Rect* clip) {
  const Rect bounds = deviceClip();
  auto dev = [&](const Rect& r) {
    const Point a = toDevice(r.left, r.top);
    return Rect{a.x, a.y, a.x + r.width(), a.y + r.height()};
  };
  const Rect s = intersectRect(scroll ? dev(*scroll) : surface_->bounds(), surface_->bounds());
  const Rect c = intersectRect(intersectRect(clip ? dev(*clip) : s, bounds), s);
  ++surface_->counters().scrolls;
  if (surface_->logging())
    surface_->logCall("Scroll " + std::to_string(dx) + "," + std::to_string(dy));
  if (c.isEmpty()) return {};
  const Rect moved = intersectRect(s.offset(dx, dy), c);
  if (!moved.isEmpty()) {
    // Rows are moved in the order that reads each source row before it is overwritten.
    const bool up = dy <= 0;
    const int n = moved.width();
    const bool inPlace = DrawAccess::fastPaths() && !surface_->isMono();
    std::vector<std::uint32_t> row(inPlace ? 0 : static_cast<std::size_t>(n));
    for (int k = 0; k < moved.height(); ++k) {
      const int y = up ? moved.top + k : moved.bottom - 1 - k;
      if (inPlace) {
        DrawAccess::moveColourPixels(surface_->row32(y) + moved.left, surface_->row32(y - dy) + moved.left - dx, n);
      } else {
        DrawAccess::readRow(*surface_, moved.left - dx, y - dy, n, row.data());
        DrawAccess::writeRow(*surface_, moved.left, y, n, row.data());
      }
    }
    if (inPlace) {
      surface_->counters().pixelsWritten += std::uint64_t(n) * std::uint64_t(moved.height());
      surface_->addDamage(moved);
    }
  }
  std::vector<Rect> uncovered = subtractRect(c, moved);
  const int ox = windowOrg_.x - viewportOrg_.x, oy = windowOrg_.y - viewportOrg_.y;
  for (Rect& r : uncovered) r = r.offset(ox, oy);
  return uncovered;
}

void DC::scrollLeftFrom(const Rect& area, int n, const DC& src, int sx, int sy, int columns) {
  const Point a = toDevice(area.left, area.top);
  const Rect band{a.x, a.y, a.x + area.width(), a.y + area.height()};
  const int w = std::clamp(columns == 0 ? n : columns, n, area.width());
  const Point s = src.toDevice(sx, sy);
  const Surface& from = src.surface();
  const Rect source{s.x, s.y, s.x + w, s.y + band.height()};
  const bool ring = DrawAccess::fastPaths() && !surface_->isMono() && !from.isMono() && &from != surface_ &&
                    !surface_->logging() && n > 0 && n < band.width() &&
                    intersectRect(band, intersectRect(deviceClip(), surface_->bounds())) == band &&
                    intersectRect(source, from.bounds()) == source;
  if (!ring) {
    scrollDC(-n, 0, &area, &area);
    bitBlt(area.right - w, area.top, w, area.height(), &src, sx, sy, SRCCOPY);
    return;
  }
  surface_->scrollRingLeft(band, n);
  for (int k = 0; k < band.height(); ++k) {
    surface_->writeRingColumns(band.right - w, band.top + k, w, from.row32(s.y + k) + s.x);
  }
  // Counted as the scroll and the copy would count.
  surface_->counters().pixelsWritten += std::uint64_t(band.width()) * std::uint64_t(band.height());
  DrawAccess::countBlit(*surface_, {band.right - w, band.top, band.right, band.bottom});
}

}  // namespace ui
