// Pixels, lines, rectangles, polygons and rectangle fills of the device context.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/draw/draw_access.h"

namespace ui {

namespace {

// On/off run lengths of the styled cosmetic pens.
struct DashPattern {
  int runs[6];
  int count;
};
const DashPattern* dashPattern(int style) {
  static const DashPattern dash{{18, 6}, 2};
  static const DashPattern dot{{3, 3}, 2};
  static const DashPattern dashDot{{9, 6, 3, 6}, 4};
  switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashDot;
    default: return nullptr;
  }
}

using Wide = __int128;

// ceil(a / b) for b > 0.
Wide ceilDiv(Wide a, Wide b) { return a / b + (a % b > 0 ? 1 : 0); }

// Calls f(x, y, i) for the pixels of the line from (x0, y0) to (x1, y1), end point left out,
// that lie in `window`; i numbers the pixels from the start. The pixels are the ones a step by
// step walk from the start gives, but only the part inside the window is walked: a line from far
// outside costs no more than its visible part. Pixel i lies i steps along the major axis and
// k(i) = ceil((2 minor i - major) / (2 major)) steps along the minor one.
template <typename F>
void walkLine(int x0, int y0, int x1, int y1, const Rect& window, F f) {
  using I = std::int64_t;
  if (window.isEmpty()) return;
  const I dx = std::abs(I{x1} - x0), dy = std::abs(I{y1} - y0);
  const bool xMajor = dx >= dy;
  const I major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  if (major == 0) return;
  const I m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
  const int sm = (xMajor ? x0 < x1 : y0 < y1) ? 1 : -1, sn = (xMajor ? y0 < y1 : x0 < x1) ? 1 : -1;
  const I mLo = xMajor ? window.left : window.top, mHi = I{xMajor ? window.right : window.bottom} - 1;
  const I nLo = xMajor ? window.top : window.left, nHi = I{xMajor ? window.bottom : window.right} - 1;
  const auto steps = [&](I i) { return static_cast<I>(ceilDiv(Wide{2} * minor * i - major, Wide{2} * major)); };
  // The pixels whose major coordinate is inside.
  I first = std::max<I>(0, sm > 0 ? mLo - m0 : m0 - mHi);
  I last = std::min<I>(major - 1, sm > 0 ? mHi - m0 : m0 - mLo);
  if (first > last) return;
  // Of those, the ones whose minor coordinate is inside (the minor steps never decrease).
  const I kMin = sn > 0 ? nLo - n0 : n0 - nHi, kMax = sn > 0 ? nHi - n0 : n0 - nLo;
  const auto firstWith = [&](I lo, I hi, auto pred) {  // the first i in [lo, hi] with pred, or hi + 1
    ++hi;
    while (lo < hi) {
      const I mid = lo + (hi - lo) / 2;
      if (pred(steps(mid))) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  first = firstWith(first, last, [&](I k) { return k >= kMin; });
  last = firstWith(first, last, [&](I k) { return k > kMax; }) - 1;
  if (first > last) return;
  const I k = steps(first);
  I err = static_cast<I>(Wide{2} * minor * (first + 1) - major - Wide{2} * major * k);
  I m = m0 + sm * first, n = n0 + sn * k;
  for (I i = first; i <= last; ++i) {
    if (xMajor) f(static_cast<int>(m), static_cast<int>(n), i);
    else f(static_cast<int>(n), static_cast<int>(m), i);
    if (err > 0) {
      n += sn;
      err -= 2 * major;
    }
    err += 2 * minor;
    m += sm;
  }
}

// Device-coordinate line in the pen of the context.
void penLine(DC& dc, Point a, Point b) {
  const Pen& pen = dc.pen();
  if (pen.style == PS_NULL || a == b) return;
  Surface& s = dc.surface();
  ++s.counters().lines;
  if (s.logging())
    s.logCall("Line " + std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) +
              "," + std::to_string(b.y) + " mix=" + std::to_string(dc.getROP2()));
  const Rect clip = dc.deviceClip();
  if (clip.isEmpty()) return;
  const std::uint32_t on = dc.deviceValue(pen.colour);
  const std::uint32_t off = dc.deviceValue(dc.getBkColor());
  const DashPattern* dash = dashPattern(pen.style);
  if (pen.width > 1 && !dash) {
    // Wide pen: stamp a square per line pixel into a mask over the visible part of the line,
    // then mix every covered pixel once. Only pixels whose square can reach the clip are walked.
    const int w = pen.width, h0 = w / 2;
    const auto lo = [](int u, int v) { return static_cast<int>(std::min<std::int64_t>(u, v)); };
    const auto hi = [](int u, int v) { return static_cast<int>(std::max<std::int64_t>(u, v)); };
    const Rect lineBox{static_cast<int>(std::max<std::int64_t>(std::int64_t{lo(a.x, b.x)} - h0, clip.left)),
                       static_cast<int>(std::max<std::int64_t>(std::int64_t{lo(a.y, b.y)} - h0, clip.top)),
                       static_cast<int>(std::min<std::int64_t>(std::int64_t{hi(a.x, b.x)} - h0 + w, clip.right)),
                       static_cast<int>(std::min<std::int64_t>(std::int64_t{hi(a.y, b.y)} - h0 + w, clip.bottom))};
    if (lineBox.isEmpty()) return;
    const Rect box = lineBox;
    std::vector<std::uint8_t> mask(std::size_t(box.width()) * std::size_t(box.height()), 0);
    const Rect reach{clip.left - w, clip.top - w, clip.right + w, clip.bottom + w};
    walkLine(a.x, a.y, b.x, b.y, reach, [&](int x, int y, std::int64_t) {
      for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
          if (box.contains(x - h0 + i, y - h0 + j))
            mask[std::size_t(y - h0 + j - box.top) * std::size_t(box.width()) + std::size_t(x - h0 + i - box.left)] = 1;
    });
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (mask[std::size_t(y - box.top) * std::size_t(box.width()) + std::size_t(x - box.left)])
          DrawAccess::mixPixel(dc, clip, x, y, on);
    return;
  }
  // A dashed line keeps its pattern from the start point, wherever its visible part begins.
  int run = 0, left = 0;
  bool started = false;
  walkLine(a.x, a.y, b.x, b.y, clip, [&](int x, int y, std::int64_t index) {
    if (!dash) {
      DrawAccess::mixPixel(dc, clip, x, y, on);
      return;
    }
    if (!started) {
      started = true;
      int period = 0;
      for (int r = 0; r < dash->count; ++r) period += dash->runs[r];
      int into = static_cast<int>(index % period);
      while (into >= dash->runs[run]) into -= dash->runs[run++];
      left = dash->runs[run] - into;
    }
    if (run % 2 == 0)
      DrawAccess::mixPixel(dc, clip, x, y, on);
    else if (dc.getBkMode() == OPAQUE)
      DrawAccess::mixPixel(dc, clip, x, y, off);
    if (--left == 0) {
      run = (run + 1) % dash->count;
      left = dash->runs[run];
    }
  });
}

// Calls f(x, y) once for every pixel of the one-pixel frame of a device rectangle.
template <typename F>
void walkFrame(const Rect& r, F f) {
  if (r.isEmpty()) return;
  for (int x = r.left; x < r.right; ++x) f(x, r.top);
  if (r.height() > 1)
    for (int x = r.left; x < r.right; ++x) f(x, r.bottom - 1);
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    f(r.left, y);
    if (r.width() > 1) f(r.right - 1, y);
  }
}

Rect deviceRect(const DC& dc, const Rect& r) {
  const Point a = dc.toDevice(r.left, r.top);
  return {a.x, a.y, a.x + r.width(), a.y + r.height()};
}

}  // namespace

ColorRef DC::setPixel(int x, int y, ColorRef c) {
  const Point d = toDevice(x, y);
  if (!deviceClip().contains(d.x, d.y)) return 0xFFFFFFFFu;
  const std::uint32_t v = deviceValue(c);
  DrawAccess::writeRow(*surface_, d.x, d.y, 1, &v);
  return surface_->isMono() ? (v ? RGB(0xFF, 0xFF, 0xFF) : 0) : getNearestColor(c) & kRgbMask;
}

ColorRef DC::getPixel(int x, int y) const {
  const Point d = toDevice(x, y);
  if (!surface_->bounds().contains(d.x, d.y)) return 0xFFFFFFFFu;
  return colorRefFromXrgb(surface_->pixel(d.x, d.y));
}

void DC::lineTo(int x, int y) {
  penLine(*this, toDevice(current_.x, current_.y), toDevice(x, y));
  current_ = {x, y};
}

void DC::polyline(const std::vector<Point>& pts) {
  for (std::size_t i = 1; i < pts.size(); ++i)
    penLine(*this, toDevice(pts[i - 1].x, pts[i - 1].y), toDevice(pts[i].x, pts[i].y));
}

void DC::rectangle(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Rect r = deviceRect(*this, {left, top, right, bottom});
  ++surface_->counters().fills;
  if (pen_.style == PS_NULL) {
    for (int y = r.top; y < r.bottom - 1; ++y)
      DrawAccess::mixBrushSpan(*this, brush_, y, r.left, r.right - 1, rop2_);
    return;
  }
  const int w = std::max(1, pen_.width);
  for (int y = r.top + w; y < r.bottom - w; ++y)
    DrawAccess::mixBrushSpan(*this, brush_, y, r.left + w, r.right - w, rop2_);
  const Rect clip = deviceClip();
  const std::uint32_t v = deviceValue(pen_.colour);
  for (int i = 0; i < w; ++i)
    walkFrame({r.left + i, r.top + i, r.right - i, r.bottom - i},
              [&](int x, int y) { DrawAccess::mixPixel(*this, clip, x, y, v); });
}

void DC::polygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  std::vector<Point> d;
  for (const Point& p : pts) d.push_back(toDevice(p.x, p.y));
  int top = d[0].y, bottom = d[0].y;
  for (const Point& p : d) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  ++surface_->counters().fills;
  // Alternate fill: pixels whose centres lie inside, right and bottom edges excluded.
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (std::size_t i = 0; i < d.size(); ++i) {
      const Point a = d[i], b = d[(i + 1) % d.size()];
      if ((a.y <= cy) == (b.y <= cy)) continue;
      xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      const int x0 = int(std::ceil(xs[i] - 0.5)), x1 = int(std::ceil(xs[i + 1] - 0.5));
      DrawAccess::mixBrushSpan(*this, brush_, y, x0, x1, rop2_);
    }
  }
  for (std::size_t i = 0; i < d.size(); ++i) penLine(*this, d[i], d[(i + 1) % d.size()]);
}

void DC::fillRect(const Rect& r, const Brush& b) {
  const Rect dr = deviceRect(*this, r);
  ++surface_->counters().fills;
  if (surface_->logging())
    surface_->logCall("FillRect " + std::to_string(dr.left) + "," + std::to_string(dr.top) + " " +
                      std::to_string(dr.width()) + "x" + std::to_string(dr.height()));
  for (int y = dr.top; y < dr.bottom; ++y)
    DrawAccess::mixBrushSpan(*this, b, y, dr.left, dr.right, R2_COPYPEN);
}

void DC::frameRect(const Rect& r, const Brush& b) {
  const Rect dr = deviceRect(*this, r);
  walkFrame(dr, [&](int x, int y) { DrawAccess::mixBrushSpan(*this, b, y, x, x + 1, R2_COPYPEN); });
}

void DC::invertRect(const Rect& r) {
  const Rect dr = deviceRect(*this, r);
  for (int y = dr.top; y < dr.bottom; ++y)
    DrawAccess::mixBrushSpan(*this, Brush::solid(0), y, dr.left, dr.right, R2_NOT);
}

void DC::drawFocusRect(const Rect& r) {
  // Every other pixel of the frame (a 50% checkerboard anchored at device 0,0) is inverted.
  const Rect dr = deviceRect(*this, r);
  const Rect clip = deviceClip();
  const int saved = setROP2(R2_NOT);
  walkFrame(dr, [&](int x, int y) {
    if (floorMod(x + y, 2) == 0) DrawAccess::mixPixel(*this, clip, x, y, 0);
  });
  setROP2(saved);
}

}  // namespace ui
