// The free and filled planes of the XY pane, the span fill, Adjust Area and the area totals.
#include "playback/xy/xy_areas.h"

#include <algorithm>
#include <cmath>

namespace kx::pb {

double XyAreaUnit(double slopeX, int scaleX, double slopeY, int scaleY) {
  if (scaleX == 0 || scaleY == 0) return 0;
  // A pixel's size in each unit, whichever way the channel's line and its display run: a new
  // area counts up and a withdrawn one down.
  return std::fabs(slopeY * 16384.0 / scaleY) * std::fabs(slopeX * 16384.0 / scaleX);
}

XyAreas::XyAreas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(std::size_t(width_) * height_, kLine) {}

void XyAreas::ClearOverlays(const XyPixelMap& map) {
  if (!stale(map)) return;
  stale_ = false;
  builtFrom_ = map.version();
  newArea_ = totalArea_ = adjustedArea_ = absorbed_ = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      at(x, y) = x < map.width() && y < map.height() && map.IsTrace(x, y) ? kLine : kFree;
}

XyAreas::Fill XyAreas::CalculateArea(int cx, int cy) {
  changed_.clear();
  if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) return {0, 144};
  const std::uint8_t from = at(cx, cy);
  if (from == kLine) return {0, 131};
  const std::uint8_t to = from == kFree ? kFilled : kFree;
  // Scan-line fill over a stack of seeds that grows as needed (never stops on a full queue).
  std::vector<ui::Point> seeds{{cx, cy}};
  while (!seeds.empty()) {
    const ui::Point s = seeds.back();
    seeds.pop_back();
    if (at(s.x, s.y) != from) continue;
    int l = s.x, r = s.x;
    while (l > 0 && at(l - 1, s.y) == from) --l;
    while (r + 1 < width_ && at(r + 1, s.y) == from) ++r;
    for (int x = l; x <= r; ++x) {
      at(x, s.y) = to;
      changed_.push_back({x, s.y});
    }
    for (int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= height_) continue;
      for (int x = l; x <= r; ++x)
        if (at(x, ny) == from && (x == l || at(x - 1, ny) != from)) seeds.push_back({x, ny});
    }
  }
  const int n = int(changed_.size());
  return {from == kFree ? n : -n, 0};
}

int XyAreas::AdjustArea() {
  changed_.clear();
  auto state = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    return cells_[std::size_t(y) * width_ + x];
  };
  int sum = 0;
  bool any = true;
  while (any) {
    any = false;
    sum = 0;
    for (int y = 0; y < height_; ++y) {
      // A row's changes are written after the row (the next row sees them).
      std::vector<std::pair<int, std::uint8_t>> rowChanges;
      for (int x = 0; x < width_; ++x) {
        if (at(x, y) != kLine) continue;
        int e = 0, f = 0;
        for (int s : {state(x - 1, y), state(x + 1, y), state(x, y - 1), state(x, y + 1)}) {
          if (s == kFree) ++e;
          if (s == kFilled) ++f;
        }
        if (e == 0 && f > 0) {
          rowChanges.push_back({x, kFilled});
          ++absorbed_;
          changed_.push_back({x, y});
        } else if (e > 0 && f == 0) {
          rowChanges.push_back({x, kFree});
        } else if (e > 0 && f > 0) {
          sum += 12 * e / (e + f);
        }
      }
      for (const auto& [x, c] : rowChanges) at(x, y) = c;
      any = any || !rowChanges.empty();
    }
  }
  return (sum + 6) / 12;
}

int XyAreas::AreaCommand(const XyPixelMap& map, int cx, int cy) {
  if (adjustedArea_ != 0) {
    newArea_ = -adjustedArea_;
    totalArea_ -= adjustedArea_;
    adjustedArea_ = 0;
  }
  ClearOverlays(map);
  const Fill fill = CalculateArea(cx, cy);
  newArea_ = fill.pixels;
  totalArea_ += fill.pixels;
  return fill.message;
}

void XyAreas::AdjustCommand(const XyPixelMap& map) {
  ClearOverlays(map);
  const int absorbedBefore = absorbed_;
  adjustedArea_ = AdjustArea();
  newArea_ = adjustedArea_ + (absorbed_ - absorbedBefore);
  totalArea_ += newArea_;
}

bool XyAreas::ClearCommand(const XyPixelMap& map) {
  const bool none = totalArea_ == 0 && adjustedArea_ == 0;
  stale_ = true;
  ClearOverlays(map);
  newArea_ = 0;
  return none;
}

}  // namespace kx::pb
