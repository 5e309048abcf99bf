// PAIRVIEW's raw-to-pixel mapping, zoom window and grid positions.
#include "addons/xyview/xy_mapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kx::xy {
namespace {

// A floating-point result truncated to an integer; false when it is 0 or not a number.
bool Truncated(double v, int* out) {
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) {
    *out = 0;
    return false;
  }
  *out = static_cast<int>(v);
  return *out != 0;
}

// Centre and span of one axis of the template window in group g.
void TemplateAxis(double maxV, double minV, const std::function<double(int)>& a, int* centre, int* span, bool* tooSmall) {
  const double range = a(32767) - a(-32768);
  if (!Truncated((maxV - minV) / range * 65536.0, span)) {
    *span = 1;
    *tooSmall = true;
  }
  Truncated((((minV + maxV) / 2) - (a(-32768) + a(32767)) / 2) / (range / 2) * 32767.0, centre);
}

}  // namespace

Mapping WindowMapping(ViewWindow& v, int w, int h) {
  if (v.left > v.right) std::swap(v.left, v.right);
  if (v.bottom > v.top) std::swap(v.bottom, v.top);
  GroupMapping g;
  g.xSpan = std::max(v.right - v.left, w / 2);
  g.xCentre = (v.right + v.left) / 2;
  g.ySpan = std::max(v.top - v.bottom, h / 2);
  g.yCentre = (v.top + v.bottom) / 2;
  if (g.xSpan == 0) g.xSpan = 1;
  if (g.ySpan == 0) g.ySpan = 1;
  Mapping m;
  m.fill(g);
  return m;
}

Mapping TemplateMapping(const XySettings& s, const std::function<double(int, int, bool)>& value, bool* tooSmall) {
  Mapping m;
  *tooSmall = false;
  for (int g = 0; g < kGroups; ++g) {
    GroupMapping& gm = m[static_cast<std::size_t>(g)];
    TemplateAxis(s.TemplateMaxX, s.TemplateMinX, [&](int r) { return value(r, g, true); }, &gm.xCentre, &gm.xSpan, tooSmall);
    TemplateAxis(s.TemplateMaxY, s.TemplateMinY, [&](int r) { return value(r, g, false); }, &gm.yCentre, &gm.ySpan, tooSmall);
  }
  return m;
}

PixelPoint MapPoint(const GroupMapping& m, int vx, int vy, int w, int h, bool invertX, bool invertY) {
  const long long W = w, H = h;
  PixelPoint p;
  // Mirrored about the window's centre, so that the window stays in view and the edge values,
  // swapped, name the points drawn at the edges.
  const long long dx = vx - static_cast<long long>(m.xCentre), dy = vy - static_cast<long long>(m.yCentre);
  p.x = static_cast<int>(invertX ? W / 2 - dx * W / m.xSpan : dx * W / m.xSpan + W / 2);
  p.y = static_cast<int>(invertY ? dy * H / m.ySpan + H / 2 : H / 2 - dy * H / m.ySpan);
  return p;
}

ViewWindow ShownWindow(const ViewWindow& view, const GroupMapping& g) {
  ViewWindow v = view;
  if (v.left > v.right) std::swap(v.left, v.right);
  if (v.bottom > v.top) std::swap(v.bottom, v.top);
  if (g.xSpan != v.right - v.left) {
    v.left = g.xCentre - g.xSpan / 2;
    v.right = v.left + g.xSpan;
  }
  if (g.ySpan != v.top - v.bottom) {
    v.bottom = g.yCentre - g.ySpan / 2;
    v.top = v.bottom + g.ySpan;
  }
  return v;
}

bool ZoomWindow(const ViewWindow& old, const GroupMapping& g1, int x1, int y1, int x2, int y2, int w, int h,
                bool invertX, bool invertY, ViewWindow* out) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2 || w <= 0 || h <= 0) return false;
  const long long xs = g1.xSpan, ys = g1.ySpan;
  const ViewWindow shown = ShownWindow(old, g1);
  // The raw value under a pixel: from the left (top) edge, or from the right (bottom) edge
  // where the axis is mirrored.
  const auto rawX = [&](int x) { return static_cast<int>(invertX ? shown.right - x * xs / w : shown.left + x * xs / w); };
  const auto rawY = [&](int y) { return static_cast<int>(invertY ? shown.bottom + y * ys / h : shown.top - y * ys / h); };
  ViewWindow v;
  v.left = std::min(rawX(x1), rawX(x2));
  v.right = std::max(rawX(x1), rawX(x2));
  v.top = std::max(rawY(y1), rawY(y2));
  v.bottom = std::min(rawY(y1), rawY(y2));
  if (v.right - v.left < w) {
    const int mid = (v.left + v.right) / 2;
    v.left = mid - w / 2;
    v.right = v.left + w;
  }
  if (v.top - v.bottom < h) {
    const int mid = (v.top + v.bottom) / 2;
    v.bottom = mid - h / 2;
    v.top = v.bottom + h;
  }
  *out = v;
  return true;
}

std::vector<GridLine> ScreenGridLines(int size, int steps) {
  std::vector<GridLine> lines;
  for (int i = 0; i < steps; ++i) lines.push_back({static_cast<int>(static_cast<long long>(i) * size / steps), i % 10 == 0});
  return lines;
}

}  // namespace kx::xy
