// The XY pane's trace: the pixel map (grid bit and segment count per pixel), the XY point of
// a column, segments drawn and erased, and the drawn column range that follows the limit
// columns one step at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/draw/draw_types.h"

namespace kx::pb {

constexpr int kXyDraw = 1;
constexpr int kXyErase = 255;

// One cell per pane pixel: bit 0 the grid, the rest the number of segments covering it in
// steps of 2. The cell is 32 bits wide so that any number of segments meeting on one pixel
// is counted without reaching the grid bit.
class XyPixelMap {
 public:
  XyPixelMap(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t cell(int x, int y) const { return cells_[Index(x, y)]; }
  const std::vector<std::uint32_t>& cells() const { return cells_; }
  bool IsTrace(int x, int y) const { return cell(x, y) >= 2; }
  void SetGrid(int x, int y) { cells_[Index(x, y)] |= 1; }
  // Adds 2 (mode kXyDraw) or takes 2 (kXyErase) from every pixel of the segment; pixels
  // outside the pane are skipped. Marks the changed pixels dirty.
  void Segment(int x0, int y0, int x1, int y1, int mode);
  // Clears every count, keeping the grid bits.
  void ClearCounts();
  // The rectangle of pixels changed since the last call (empty when none).
  ui::Rect TakeDirty();
  // Counts every drawing and erasing (areas built before a change are stale).
  std::uint64_t version() const { return version_; }

 private:
  std::size_t Index(int x, int y) const { return std::size_t(y) * width_ + x; }
  void Touch(int x, int y, int mode);
  int width_, height_;
  std::vector<std::uint32_t> cells_;
  ui::Rect dirty_{};
  std::uint64_t version_ = 0;
};

// One axis of the pane: whether its strip shows a channel, the channel's display offset in
// counts and the axis scale (pane width or height times the display scale).
struct XyAxis {
  bool assigned = true;
  int offset = 0;
  int scale = 0;
};

// The axis displacement of a column value v (twice the column's counts): the offset, in
// counts, is doubled to the value's units; u = (v + 2 offset) x scale >> 15; 0 unassigned.
int XyAxisDisplacement(int v, const XyAxis& axis);

// The pixel of a column with values (vx, vy): (W/2 + ux, H/2 - uy).
ui::Point XyPointOf(int vx, int vy, const XyAxis& x, const XyAxis& y, int width, int height);

// The drawn columns (absolute column numbers, empty when first > last). Each step draws one
// entering or erases one leaving column's segment; a single column is drawn as a point. The
// limit chord (first to last drawn column) and the slope line are counted in the map like
// segments; a step that changes the range erases both first.
class XyTrace {
 public:
  using PointOf = std::function<ui::Point(long column)>;
  long first() const { return first_; }
  long last() const { return last_; }
  bool empty() const { return first_ > last_; }
  // Empties the range at the end the scroll direction points to (+1 forward: after the right
  // limit, -1 backward: before the left limit) and clears the map's counts.
  void Reset(XyPixelMap& map, long limitFirst, long limitLast, int direction);
  // One step towards the limit range; false when the drawn range already equals it.
  bool Extend(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map);
  // Steps until nothing changes.
  void Redraw(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map);

  // Draws (on) or erases (off) the chord between the first and last drawn columns; drawn only
  // when more than one column is drawn. Returns whether it is shown afterwards.
  bool ShowLimitChord(bool on, const PointOf& pointOf, XyPixelMap& map);
  bool chordShown() const { return chord_; }
  // Replaces the slope line (none: erased only).
  void SetSlopeLine(const std::optional<std::pair<ui::Point, ui::Point>>& line, XyPixelMap& map);
  bool slopeLineShown() const { return slopeLine_.has_value(); }

 private:
  bool Step(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map);
  long first_ = 0, last_ = -1;
  int direction_ = 1;
  bool chord_ = false;
  ui::Point chordEnds_[2]{};
  std::optional<std::pair<ui::Point, ui::Point>> slopeLine_;
};

}  // namespace kx::pb
