// Pixels, lines, rectangles, polygons and rectangle fills of the device context.
#include <algorithm>
#include <cmath>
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

// Calls f(x, y) for every pixel of the line from (x0, y0) to (x1, y1), end point left out.
template <typename F>
void walkLine(int x0, int y0, int x1, int y1, F f) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  if (dx >= dy) {
    int err = 2 * dy - dx;
    for (int i = 0; i < dx; ++i) {
      f(x0, y0);
      if (err > 0) {
        y0 += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x0 += sx;
    }
  } else {
    int err = 2 * dx - dy;
    for (int i = 0; i < dy; ++i) {
      f(x0, y0);
      if (err > 0) {
        x0 += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y0 += sy;
    }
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
  const std::uint32_t on = dc.deviceValue(pen.colour);
  const std::uint32_t off = dc.deviceValue(dc.getBkColor());
  const DashPattern* dash = dashPattern(pen.style);
  if (pen.width > 1 && !dash) {
    // Wide pen: stamp a square per line pixel into a mask, then mix every covered pixel once.
    const int w = pen.width, h0 = w / 2;
    const Rect box{std::min(a.x, b.x) - h0, std::min(a.y, b.y) - h0,
                   std::max(a.x, b.x) - h0 + w, std::max(a.y, b.y) - h0 + w};
    std::vector<std::uint8_t> mask(std::size_t(box.width()) * std::size_t(box.height()), 0);
    walkLine(a.x, a.y, b.x, b.y, [&](int x, int y) {
      for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
          mask[std::size_t(y - h0 + j - box.top) * std::size_t(box.width()) +
               std::size_t(x - h0 + i - box.left)] = 1;
    });
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        if (mask[std::size_t(y - box.top) * std::size_t(box.width()) + std::size_t(x - box.left)])
          DrawAccess::mixPixel(dc, clip, x, y, on);
    return;
  }
  int run = 0, left = dash ? dash->runs[0] : 0;
  walkLine(a.x, a.y, b.x, b.y, [&](int x, int y) {
    if (!dash) {
      DrawAccess::mixPixel(dc, clip, x, y, on);
      return;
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
