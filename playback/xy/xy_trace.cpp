// The XY pixel map, the XY point of a column and the drawn range that follows the limits.
#include "playback/xy/xy_trace.h"

#include <algorithm>
#include <cstdlib>

namespace kx::pb {

// Keeps a count of covering segments per pixel and moves a drawn column range towards the limits.
// Each cell holds the grid mark in bit 0 and twice the segment count above it, so erasing one
// segment leaves crossing ones visible. XyTrace starts with Reset, then Extend moves one column
// per call and Redraw repeats it until nothing changes. The chord and the slope line share the
// same counts, so whatever is drawn must be erased with identical end points.
XyPixelMap::XyPixelMap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(std::size_t(width_) * height_, 0) {}

void XyPixelMap::Touch(int x, int y, int mode) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint32_t& c = cells_[Index(x, y)];
  if (mode == kXyDraw) {
    c += 2;
  } else if (c >= 2) {
    // The check for at least 2 keeps an unmatched erase from wrapping the unsigned count or
    // touching the grid bit.
    c -= 2;
  }
  if (dirty_.isEmpty()) {
    dirty_ = {x, y, x + 1, y + 1};
  } else {
    dirty_ = {std::min(dirty_.left, x), std::min(dirty_.top, y), std::max(dirty_.right, x + 1),
              std::max(dirty_.bottom, y + 1)};
  }
}

void XyPixelMap::Segment(int x0, int y0, int x1, int y1, int mode) {
  // The version rises even if no pixel lies inside the map; XyAreas compares it to find its planes
  // stale.
  ++version_;
  // Every pixel of the line once, from (x0, y0) to (x1, y1) inclusive.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Touch(x0, y0, mode);
    if (x0 == x1 && y0 == y1) break;
    // The path depends on direction: (0, 0) to (2, 1) passes (1, 1), but the reverse passes (1,
    // 0). An erase must therefore run the same way as its draw.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void XyPixelMap::ClearCounts() {
  ++version_;
  // Only the grid bit survives.
  for (std::uint32_t& c : cells_) c &= 1;
  dirty_ = {0, 0, width_, height_};
}

ui::Rect XyPixelMap::TakeDirty() {
  const ui::Rect r = dirty_;
  dirty_ = {};
  return r;
}

int XyAxisDisplacement(int v, const XyAxis& axis) {
  if (!axis.assigned) return 0;
  // The offset is in counts and v in doubled counts, hence the factor 2; 64 bits keep the product
  // from overflowing an int.
  const std::int64_t sum = std::int64_t(v) + 2 * std::int64_t(axis.offset);
  const std::int64_t product = sum * axis.scale;
  return int(product >> 15);  // arithmetic: rounds towards minus infinity
}

ui::Point XyPointOf(int vx, int vy, const XyAxis& x, const XyAxis& y, int width, int height) {
  // Screen Y grows downwards, so a positive Y displacement is subtracted.
  return {width / 2 + XyAxisDisplacement(vx, x), height / 2 - XyAxisDisplacement(vy, y)};
}

void XyTrace::Reset(XyPixelMap& map, long limitFirst, long limitLast, int direction) {
  map.ClearCounts();
  // The counts are already gone, so chord and slope line are forgotten, not erased; a later erase
  // would take counts from new segments.
  chord_ = false;
  slopeLine_.reset();
  direction_ = direction < 0 ? -1 : 1;
  // Both branches leave an empty range, with last_ one below first_, at the limit where drawing
  // will start.
  if (direction_ > 0) {
    first_ = limitLast + 1;
    last_ = limitLast;
  } else {
    first_ = limitFirst;
    last_ = limitFirst - 1;
  }
}

namespace {

void Point(const XyTrace::PointOf& pointOf, XyPixelMap& map, long c, int mode) {
  const ui::Point p = pointOf(c);
  map.Segment(p.x, p.y, p.x, p.y, mode);
}

// Callers pass the lower column first for drawing and erasing alike. pointOf must also give a
// column the same point until it is erased, or stray counts remain.
void Join(const XyTrace::PointOf& pointOf, XyPixelMap& map, long a, long b, int mode) {
  const ui::Point p = pointOf(a), q = pointOf(b);
  map.Segment(p.x, p.y, q.x, q.y, mode);
}

}  // namespace

bool XyTrace::Extend(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map) {
  const long first = first_, last = last_;
  // The chord is erased before the range changes (its ends would no longer be the trace's).
  const bool wasChord = chord_;
  if (chord_) ShowLimitChord(false, pointOf, map);
  const bool changed = Step(limitFirst, limitLast, pointOf, map);
  // The chord returns only if the trace did not move; after a move it stays off until asked for
  // again.
  if (!changed && wasChord && first == first_ && last == last_) {
    ShowLimitChord(true, pointOf, map);
  }
  if (changed) SetSlopeLine(std::nullopt, map);
  return changed;
}

bool XyTrace::ShowLimitChord(bool on, const PointOf& pointOf, XyPixelMap& map) {
  if (!on) {
    if (chord_) {
      // The stored ends are used because pointOf or the range may have changed since the chord was
      // drawn.
      map.Segment(chordEnds_[0].x, chordEnds_[0].y, chordEnds_[1].x, chordEnds_[1].y, kXyErase);
      chord_ = false;
    }
    return false;
  }
  if (chord_ || empty() || first_ == last_) return chord_;
  chordEnds_[0] = pointOf(first_);
  chordEnds_[1] = pointOf(last_);
  map.Segment(chordEnds_[0].x, chordEnds_[0].y, chordEnds_[1].x, chordEnds_[1].y, kXyDraw);
  chord_ = true;
  return true;
}

void XyTrace::SetSlopeLine(const std::optional<std::pair<ui::Point, ui::Point>>& line,
                           XyPixelMap& map) {
  if (slopeLine_) {
    const auto& [a, b] = *slopeLine_;
    map.Segment(a.x, a.y, b.x, b.y, kXyErase);
  }
  slopeLine_ = line;
  if (slopeLine_) {
    const auto& [a, b] = *slopeLine_;
    map.Segment(a.x, a.y, b.x, b.y, kXyDraw);
  }
}

bool XyTrace::Step(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map) {
  if (limitFirst > limitLast) {
    // An inverted range becomes last_ + 1 to last_, so columns leave from the first side: a trace
    // of 1 to 3 is empty after three calls, and the fourth returns false.
    if (empty()) return false;
    // No limit range: everything drawn leaves.
    limitFirst = last_ + 1;
    limitLast = last_;
  }
  if (empty()) {
    if (limitFirst > limitLast) return false;
    first_ = last_ = direction_ > 0 ? limitLast : limitFirst;
    Point(pointOf, map, first_, kXyDraw);
    return true;
  }
  const long size = last_ - first_ + 1;
  // Leaving comes before growing. Going from 1 to 3 to limits 10 to 20 empties the trace, then
  // restarts at 20 or 10 by direction.
  if (first_ < limitFirst || last_ > limitLast) {
    // The outermost column on the side that left the limits leaves.
    const bool atFirst = first_ < limitFirst;
    if (size == 1) {
      Point(pointOf, map, first_, kXyErase);
      if (atFirst) ++first_; else --last_;
      return true;
    }
    if (atFirst) {
      Join(pointOf, map, first_, first_ + 1, kXyErase);
      ++first_;
    } else {
      Join(pointOf, map, last_ - 1, last_, kXyErase);
      --last_;
    }
    // A lone column has no segment to show it, so it gets a point of its own.
    if (size == 2) Point(pointOf, map, first_, kXyDraw);
    return true;
  }
  if (first_ > limitFirst || last_ < limitLast) {
    // A positive direction grows the last side first, a negative one the first side.
    const bool atFirst = direction_ > 0 ? !(last_ < limitLast) : first_ > limitFirst;
    // The lone point is withdrawn before its column joins a segment, or its count would never be
    // removed.
    if (size == 1) Point(pointOf, map, first_, kXyErase);
    if (atFirst) {
      --first_;
      Join(pointOf, map, first_, first_ + 1, kXyDraw);
    } else {
      ++last_;
      Join(pointOf, map, last_ - 1, last_, kXyDraw);
    }
    return true;
  }
  return false;
}

void XyTrace::Redraw(long limitFirst, long limitLast, const PointOf& pointOf, XyPixelMap& map) {
  // This ends because columns outside the limits leave first, and growth then stops at both
  // limits.
  while (Extend(limitFirst, limitLast, pointOf, map)) {
  }
}

}  // namespace kx::pb
