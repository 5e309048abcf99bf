// The raw-to-pixel mapping of PAIRVIEW's plot: each group's centre and span from the view window
// or from the template, the pixel of a raw point (with inversion), the zoom rectangle's new
// window, and the grid line positions.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "addons/xyview/xy_settings.h"

namespace kx::xy {

struct ViewWindow {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct GroupMapping {
  int xCentre = 0, xSpan = 1, yCentre = 0, ySpan = 1;
};
using Mapping = std::array<GroupMapping, kGroups>;

// From the view window (put in order in place) for a plot of w x h pixels.
Mapping WindowMapping(ViewWindow& view, int w, int h);
// From the template: value(raw, g, isX) is the engineering value of a raw value in group g's
// channel. A span that comes out 0 (or not a number) becomes 1 and sets *tooSmall.
Mapping TemplateMapping(const XySettings& s, const std::function<double(int raw, int g, bool isX)>& value,
                        bool* tooSmall);

struct PixelPoint {
  int x = 0, y = 0;
};
// An inverted axis shows the window mirrored: its right (top) edge at the plot's left (bottom).
PixelPoint MapPoint(const GroupMapping& m, int vx, int vy, int w, int h, bool invertX, bool invertY);

// The raw window a mapping shows: the view window itself, or, along an axis whose span was
// widened to half the plot's pixels, the wider window around the same centre.
ViewWindow ShownWindow(const ViewWindow& view, const GroupMapping& g);

// The window a zoom rectangle (pixels, any corner order) selects: the raw values under its
// corners in the window shown (mirrored along an inverted axis), widened to at least w by h raw
// units around its middle. Nothing when the rectangle has no width or no height.
bool ZoomWindow(const ViewWindow& old, const GroupMapping& g1, int x1, int y1, int x2, int y2, int w, int h,
                bool invertX, bool invertY, ViewWindow* out);

// Grid line positions on screen: i x size / steps for i = 0 .. steps-1, with whether each is a
// major (solid) line.
struct GridLine {
  int at = 0;
  bool major = false;
};
std::vector<GridLine> ScreenGridLines(int size, int steps);

}  // namespace kx::xy
