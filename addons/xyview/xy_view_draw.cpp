// Drawing PAIRVIEW's plot: the grid (screen and printer forms), end values and axes, limit
// lines, the group traces, the legend, and the printed page.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "addons/xyview/xy_view.h"
#include "ui/draw/font.h"

namespace kx::xy {
namespace {

// Draws the plot for the window and for paper from the same members w_, h_ and mapping_, so a size
// change has to be followed by a new mapping before points are placed. On screen the grid is drawn
// once into its own bitmap, which also fixes the plot size, and each plot drawing copies that
// bitmap before adding end values, limit lines, traces and legend. For a page, the print code
// borrows w_ and h_ for the paper's extents, runs the same plot routine, adds labels around it and
// then puts the screen's size and mapping back.
ui::Pen PenOf(int colourIndex, int width) { return ui::Pen{ui::PS_SOLID, width, PaletteColour(colourIndex)}; }

// A pixel position of a finite value, held within the coordinates a context takes.
int PixelOf(double v) { return static_cast<int>(std::clamp(v, double{INT_MIN}, double{INT_MAX})); }

void Line(ui::DC& dc, int x1, int y1, int x2, int y2) {
  dc.moveTo(x1, y1);
  dc.lineTo(x2, y2);
}

// A value formatted with a printf format of one number (and a unit).
std::string Formatted(const std::string& format, double v, const std::string& unit) {
  char text[128];
  // Only a format with a %s is given the unit, so the arguments match its conversions. A text
  // longer than 127 characters is cut to fit the buffer.
  if (format.find("%s") != std::string::npos) {
    std::snprintf(text, sizeof text, format.c_str(), v, unit.c_str());
  } else {
    std::snprintf(text, sizeof text, format.c_str(), v);
  }
  return text;
}

void RightAligned(ui::DC& dc, int right, int y, const std::string& text) {
  dc.textOut(right - dc.getTextExtent(text).cx, y, text);
}

}  // namespace

// A template's texts come from its own limits and stay empty without data or without a format for
// that axis. Otherwise they come from group 1's mapping, so they describe the window the traces
// really fill.
XyView::EndTexts XyView::EndValueTexts() {
  EndTexts e;
  if (s_.UseTemplate) {
    std::string f;
    if (doc_.DataPresent() && doc_.YAxisFormat(f, true)) {
      e.top = Formatted(f, s_.TemplateMaxY, s_.TemplateY);
      e.bottom = Formatted(f, s_.TemplateMinY, s_.TemplateY);
    }
    if (doc_.DataPresent() && doc_.XAxisFormat(f, true)) {
      e.left = Formatted(f, s_.TemplateMinX, s_.TemplateX);
      e.right = Formatted(f, s_.TemplateMaxX, s_.TemplateX);
    }
  } else {
    // The window the traces are drawn in, which is wider than the view window along an axis
    // whose span was widened to half the plot's pixels.
    const ViewWindow shown = ShownWindow(view_, mapping_[0]);
    e.top = doc_.FormatY(shown.top, true, 0);
    e.bottom = doc_.FormatY(shown.bottom, true, 0);
    e.left = doc_.FormatX(shown.left, true, 0);
    e.right = doc_.FormatX(shown.right, true, 0);
  }
  // Swapping the finished texts serves both modes: with Y inverted the largest value is drawn at
  // the bottom, so its text moves there.
  if (s_.InvertY) std::swap(e.top, e.bottom);
  if (s_.InvertX) std::swap(e.left, e.right);
  return e;
}

void XyView::RedrawGridBitmap() {
  if (!grid_) return;
  ui::DC memory(*grid_);
  DrawGrid(memory, false);
}

// Sets w_ and h_ as well as drawing. The screen form takes the client size; the printer form
// expects the room available in them and shrinks it to whole square divisions, after which the
// caller must compute the mapping again.
void XyView::DrawGrid(ui::DC& dc, bool printing) {
  const ui::ColorRef axes = PaletteColour(s_.AxesColorIndex);
  const ui::Brush back = ui::Brush::solid(PaletteColour(s_.BackColorIndex));
  const int xStep = std::max(s_.XStep, 1), yStep = std::max(s_.YStep, 1);
  if (!printing) {
    w_ = clientW_;
    h_ = clientH_;
    dc.fillRect(ui::Rect{0, 0, w_, h_}, back);
    for (const GridLine& g : ScreenGridLines(w_, xStep)) {
      // Every second pixel is set, giving a dotted line; a major line then gets a solid line two
      // pixels wide over its dots.
      for (int y = 0; y < h_; y += 2) dc.setPixel(g.at, y, axes);
      if (!g.major) continue;
      dc.selectPen(PenOf(s_.AxesColorIndex, 2));
      Line(dc, g.at, 0, g.at, h_);
    }
    for (const GridLine& g : ScreenGridLines(h_, yStep)) {
      for (int x = 0; x < w_; x += 2) dc.setPixel(x, g.at, axes);
      if (!g.major) continue;
      dc.selectPen(PenOf(s_.AxesColorIndex, 2));
      Line(dc, 0, g.at, w_, g.at);
    }
    return;
  }
  // The smaller cell size wins so that cells are square and both directions fit. With 1000 by 600
  // pixels and 10 by 8 divisions, u is min(100, 75) = 75 and the plot becomes 750 by 600.
  const int u = std::min(w_ / xStep, h_ / yStep);
  w_ = xStep * u;
  h_ = yStep * u;
  // At least 2, because the loops below and the label loops of the page advance by this spacing
  // and would never end with 0.
  printSpacing_ = std::max(u, 2);
  const int s = printSpacing_;
  dc.fillRect(ui::Rect{0, 0, w_, h_}, back);
  dc.selectPen(PenOf(s_.AxesColorIndex, 2));
  Line(dc, w_, 0, w_, h_);
  Line(dc, 0, 0, w_, 0);
  Line(dc, 0, 0, 0, h_);
  Line(dc, 0, h_ - 1, w_, h_ - 1);
  dc.selectPen(PenOf(s_.AxesColorIndex, 1));
  // Every tenth line is left out of this thin pass and drawn by the wide pen in the last two
  // loops. With a spacing of 75 the wide lines fall at 0, 750, 1500 and so on.
  for (int x = s; x < w_; x += s)
    if (x % (10 * s) != 0) Line(dc, x, 0, x, h_);
  for (int y = s; y < h_; y += s)
    if (y % (10 * s) != 0) Line(dc, 0, y, w_, y);
  dc.selectPen(PenOf(s_.AxesColorIndex, 2));
  for (int x = 0; x < w_; x += 10 * s) Line(dc, x, 0, x, h_);
  for (int y = 0; y <= h_; y += 10 * s) Line(dc, 0, y, w_, y);
}

void XyView::DrawPlot(ui::DC& dc, bool printing) {
  const ui::Brush back = ui::Brush::solid(PaletteColour(s_.BackColorIndex));
  if (printing) dc.fillRect(ui::Rect{0, 0, w_, h_}, back);
  dc.setTextColor(PaletteColour(s_.AxesColorIndex));
  dc.setBkColor(PaletteColour(s_.BackColorIndex));
  dc.setBkMode(ui::OPAQUE);
  const int th = dc.getTextExtent("Y").cy;
  const bool valid = doc_.IsConfigValid();
  // The texts are fetched when the lambda runs, and the right one is placed by its measured width
  // so that it ends at the plot's edge.
  auto drawEdges = [&](int yx, int yTop, int yBottom, int xy) {
    const EndTexts e = EndValueTexts();
    dc.textOut(yx, yTop, e.top);
    dc.textOut(yx, yBottom, e.bottom);
    dc.textOut(0, xy, e.left);
    RightAligned(dc, w_, xy, e.right);
  };
  const GroupMapping& g1 = mapping_[0];
  if (s_.Grid) {
    if (printing) {
      DrawGrid(dc, true);
      // DrawGrid has just shrunk w_ and h_ to whole divisions; without a new mapping the limit
      // lines and traces would still be scaled for the old size.
      ComputeMapping();
    } else {
      if (grid_) {
        ui::DC gridDc(*grid_);
        // The copy replaces the whole previous picture, old traces included. The grid's colours
        // and steps are those of the last RedrawGridBitmap, so a change to them shows only after
        // that has run.
        dc.bitBlt(0, 0, w_, h_, &gridDc, 0, 0, ui::SRCCOPY);
      }
      if (valid) drawEdges(w_ / 2, 0, h_ - th, h_ / 2 - th / 2);
    }
  } else {
    dc.fillRect(ui::Rect{0, 0, w_ + 1, h_ + 1}, back);
    // The axes go through the raw origin where the traces put it.
    const PixelPoint origin = MapPoint(g1, 0, 0, w_, h_, s_.InvertX != 0, s_.InvertY != 0);
    const int x0 = origin.x, y0 = origin.y;
    if (!printing) {
      dc.selectPen(PenOf(s_.AxesColorIndex, 1));
      // An axis is drawn only when the origin lies strictly inside the plot, and its end values go
      // with it: a window that excludes x = 0 shows no top and bottom values in this mode.
      if (x0 > 0 && x0 < w_) {
        Line(dc, x0, 0, x0, h_);
        if (valid) {
          const EndTexts e = EndValueTexts();
          dc.textOut(x0 + 2, 0, e.top);
          dc.textOut(x0 + 2, h_ - th, e.bottom);
        }
      }
      if (y0 > 0 && y0 < h_) {
        Line(dc, 0, y0, w_, y0);
        if (valid) {
          const EndTexts e = EndValueTexts();
          dc.textOut(0, y0 - th - 1, e.left);
          RightAligned(dc, w_, y0 - th - 1, e.right);
        }
      }
    }
  }
  // Limit lines.
  dc.selectPen(PenOf(s_.LimitColorIndex, printing ? 2 : 1));
  for (int i = 0; i < kLimitLines; ++i) {
    if (s_.UseTemplate) {
      const TemplateLimit& t = s_.TemplateLimits[static_cast<std::size_t>(i)];
      const double xr = s_.TemplateMaxX - s_.TemplateMinX, yr = s_.TemplateMaxY - s_.TemplateMinY;
      // An empty template range would divide by zero, so the line is left out.
      if (xr == 0 || yr == 0) continue;
      // Limits are scaled by their share of the template's range. With a range of 0 to 10 on 200
      // pixels, 2.5 lands at 50; vertically, on 100 pixels, it lands at 100 - 25 = 75 because y
      // grows downwards.
      const double x1 = (t.sx - s_.TemplateMinX) * w_ / xr, x2 = (t.ex - s_.TemplateMinX) * w_ / xr;
      const double y1 = h_ - h_ * (t.sy - s_.TemplateMinY) / yr, y2 = h_ - h_ * (t.ey - s_.TemplateMinY) / yr;
      // NaN passes through the clamp in PixelOf unchanged and cannot be converted to int, so such
      // a line is dropped before the conversion.
      if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) continue;
      Line(dc, PixelOf(x1), PixelOf(y1), PixelOf(x2), PixelOf(y2));
    } else {
      const LimitLine& r = s_.Limits[static_cast<std::size_t>(i)];
      const PixelPoint a = MapPoint(g1, r.sx, r.sy, w_, h_, s_.InvertX != 0, s_.InvertY != 0);
      const PixelPoint b = MapPoint(g1, r.ex, r.ey, w_, h_, s_.InvertX != 0, s_.InvertY != 0);
      Line(dc, a.x, a.y, b.x, b.y);
    }
  }
  // Traces, oldest point first.
  for (int g = 0; g < kGroups; ++g) {
    const std::int16_t* xs = doc_.GetXTrail(g);
    const std::int16_t* ys = doc_.GetYTrail(g);
    if (!xs || !ys || doc_.PointCount() == 0) continue;
    std::vector<ui::Point> points;
    for (int k = 0; k < doc_.PointCount(); ++k) {
      const PixelPoint p = MapPoint(mapping_[static_cast<std::size_t>(g)], xs[k], ys[k], w_, h_, s_.InvertX != 0,
                                    s_.InvertY != 0);
      points.push_back({p.x, p.y});
    }
    dc.selectPen(PenOf(s_.LineColorIndex[static_cast<std::size_t>(g)], 1));
    dc.polyline(points);
  }
  if (s_.Legend) {
    const ui::Size wSize = dc.getTextExtent("W");
    dc.selectPen(PenOf(s_.AxesColorIndex, 1));
    dc.selectBrush(back);
    // The filled box hides the traces beneath it, which is why the legend comes last. With a text
    // height of 16 it is 69 high and the numbers 1 to 4 start at 1, 17, 33 and 49.
    dc.rectangle(0, 0, wSize.cx + 3, 4 * wSize.cy + 5);
    for (int k = 0; k < kGroups; ++k) {
      dc.setTextColor(PaletteColour(s_.LineColorIndex[static_cast<std::size_t>(k)]));
      dc.textOut(1, 1 + k * wSize.cy, std::to_string(k + 1));
    }
    dc.setTextColor(PaletteColour(s_.AxesColorIndex));
  }
}

void XyView::PrintPage(ui::DC& dc) {
  if (!doc_.DataPresent() || w_ == 0 || h_ == 0 || !plot_) return;
  const ui::Rect page = dc.getClipBox();
  const int pw = page.right - page.left, ph = page.bottom - page.top;
  if (s_.WYSIWYG) {
    ui::DC memory(*plot_);
    int width = pw, height = ph;
    // The tighter direction sets the scale, which keeps the screen's proportions. A 400 by 300
    // plot on a 2000 by 2800 page has ratios 5 and 9.33, so the width is filled and the height
    // becomes 300 * 2000 / 400 = 1500.
    if (static_cast<double>(ph) / h_ <= static_cast<double>(pw) / w_) {
      height = ph;
      width = std::min(pw, static_cast<int>(static_cast<long long>(w_) * ph / h_));
    } else {
      width = pw;
      height = std::min(ph, static_cast<int>(static_cast<long long>(h_) * pw / w_));
    }
    dc.stretchBlt(page.left, page.top, width, height, &memory, 0, 0, w_, h_, ui::SRCCOPY);
    return;
  }
  // From here to the restore at the end, w_ and h_ hold page sizes, so a return in between would
  // leave the screen drawing with the printer's size.
  const int savedW = w_, savedH = h_;
  const ui::Size text = dc.getTextExtent("YWWWW");
  // Rounds the text height up to a line of 10 * e, and eight such lines are kept free below the
  // plot. A height of 32 gives e = 4, lines of 40 and a margin of 320; the strip on the right
  // holds the Y labels.
  const int e = text.cy / 10 + 1;
  const int lineHeight = 10 * e;
  w_ = pw - text.cx;
  h_ = ph - 80 * e;
  // The plot is drawn when the page has a pixel for every grid division each way.
  if (w_ >= std::max(s_.XStep, 1) && h_ >= std::max(s_.YStep, 1)) {
    const ui::Brush back = ui::Brush::solid(PaletteColour(s_.BackColorIndex));
    ComputeMapping();
    DrawPlot(dc, true);
    // These fills come after DrawPlot so that they wipe off traces and limit lines running past
    // the plot, and before the labels that are written there.
    dc.fillRect(ui::Rect{w_, 0, pw, ph}, back);
    dc.fillRect(ui::Rect{0, h_, pw, ph}, back);
    if (s_.Grid) {
      const int s = printSpacing_;
      const GroupMapping& g = mapping_[0];
      dc.setTextColor(PaletteColour(s_.AxesColorIndex));
      dc.setBkColor(PaletteColour(s_.BackColorIndex));
      ui::LogFont arial;
      arial.lfHeight = pw * 30 / 2100;
      arial.lfFaceName = "Arial";
      const auto pageFont = dc.selectFont(ui::createFont(arial));
      const int lth = dc.getTextExtent("Y").cy;
      for (int x = 0; x <= w_; x += 10 * s) {
        std::string label;
        if (s_.UseTemplate) {
          std::string f;
          const double v = s_.TemplateMinX + (s_.TemplateMaxX - s_.TemplateMinX) * x / w_;
          if (doc_.XAxisFormat(f, x == 0)) label = Formatted(f, v, s_.TemplateX);
        } else {
          // Offset from the plot's centre in raw units. With w_ = 1000 and a span of 4000, x = 250
          // gives -1000, which is added to the centre, or subtracted when X is inverted. The
          // product is formed in 64 bits to avoid overflow.
          const long long off = static_cast<long long>(x - w_ / 2) * g.xSpan / w_;
          label = doc_.FormatX(static_cast<int>(s_.InvertX ? g.xCentre - off : g.xCentre + off), false, 0);
        }
        dc.textOut(x, h_ + 2, label);
      }
      auto yLabel = [&](int y, bool withUnit) {
        if (s_.UseTemplate) {
          std::string f;
          const double v = s_.TemplateMaxY - (s_.TemplateMaxY - s_.TemplateMinY) * y / h_;
          return doc_.YAxisFormat(f, withUnit) ? Formatted(f, v, s_.TemplateY) : std::string();
        }
        // Pixels grow downwards while values grow upwards, so the signs are the reverse of those
        // for X: y = 0 gives minus half the span, and subtracting it yields the top value.
        const long long off = static_cast<long long>(y - h_ / 2) * g.ySpan / h_;
        return doc_.FormatY(static_cast<int>(s_.InvertY ? g.yCentre + off : g.yCentre - off), false, 0);
      };
      // Stops short of the bottom edge, whose label is written separately below and raised by one
      // text height to stay beside the plot.
      for (int y = 0; y < h_ - 1; y += 10 * s) dc.textOut(w_, y, yLabel(y, y == 0));
      dc.textOut(w_, h_ - lth, yLabel(h_, false));
      dc.selectFont(pageFont);
      const int under = h_ + lineHeight + 2;
      if (s_.UseTemplate) {
        dc.textOut(0, under, "X Unit: " + s_.TemplateX + "   Y Unit: " + s_.TemplateY);
      } else {
        // The raw span covered by one grid cell: a span of 4000 over 750 pixels with a spacing of
        // 75 gives 400 per division.
        dc.textOut(0, under, "X: " + doc_.FormatXSpan(static_cast<int>(static_cast<long long>(g.xSpan) * s / w_), 0) + " /div");
        RightAligned(dc, w_, under,
                     "Y: " + doc_.FormatYSpan(static_cast<int>(static_cast<long long>(g.ySpan) * s / h_), 0) + " /div");
      }
      for (int i = 0; i < 3; ++i) dc.textOut(0, h_ + (3 + i) * lineHeight, s_.Lines[static_cast<std::size_t>(i)]);
    }
  }
  // The window still shows the screen plot, so its size returns first and the mapping is then
  // computed from it.
  w_ = savedW;
  h_ = savedH;
  ComputeMapping();
}

}  // namespace kx::xy
