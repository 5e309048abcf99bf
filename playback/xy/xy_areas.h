// Areas enclosed by the XY trace: the free and filled planes built from the pixel map, the
// span fill from the crosshair (a new area, or taking a filled one back), Adjust Area's
// partial boundary pixels, the running totals of the Area, Adjust Area and Clear Areas
// commands, and the engineering-unit area of one pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/xy/xy_trace.h"

namespace kx::pb {

// The engineering-unit area of one pixel: |slope Y x 16384 / Y scale| x |slope X x 16384 / X scale|.
double XyAreaUnit(double slopeX, int scaleX, double slopeY, int scaleY);

class XyAreas {
 public:
  enum Cell : std::uint8_t { kLine = 0, kFree = 1, kFilled = 2 };

  XyAreas(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  Cell cell(int x, int y) const { return Cell(cells_[std::size_t(y) * width_ + x]); }

  // Stale when marked, or when the map was drawn on since the planes were built.
  bool stale(const XyPixelMap& map) const { return stale_ || map.version() != builtFrom_; }
  void MarkStale() { stale_ = true; }
  // When stale: totals cleared, the filled plane emptied and the free plane rebuilt from the
  // map (free where no segment covers the pixel).
  void ClearOverlays(const XyPixelMap& map);

  struct Fill {
    int pixels = 0;   // positive: new area, negative: area taken back
    int message = 0;  // 144 crosshair outside the pane, 131 crosshair on a line
  };
  // Fills the 4-connected region around (cx, cy) from the plane its pixel lies in into the
  // other. The moved pixels are left in changed().
  Fill CalculateArea(int cx, int cy);
  // Line pixels whose neighbours are all filled (or all free) join that plane, repeated while
  // any changes; returns the rounded partial pixels of the boundary, (sum of 12E/(E+F) + 6)/12.
  int AdjustArea();

  // Area (804): takes a previous adjustment back, rebuilds stale planes, fills; newArea and
  // totalArea follow. Returns the fill's message (0 on success).
  int AreaCommand(const XyPixelMap& map, int cx, int cy);
  // Adjust Area (805): newArea = the adjustment + the pixels absorbed by it.
  void AdjustCommand(const XyPixelMap& map);
  // Clear Areas (806): true when no area existed (the caller toggles the limit chord).
  bool ClearCommand(const XyPixelMap& map);
  bool AdjustEnabled(const XyPixelMap& map) const {
    return !stale(map) && totalArea_ != 0 && adjustedArea_ == 0;
  }

  int newArea() const { return newArea_; }
  int totalArea() const { return totalArea_; }
  int adjustedArea() const { return adjustedArea_; }
  int absorbedPixels() const { return absorbed_; }
  const std::vector<ui::Point>& changed() const { return changed_; }

 private:
  std::uint8_t& at(int x, int y) { return cells_[std::size_t(y) * width_ + x]; }
  int width_, height_;
  std::vector<std::uint8_t> cells_;
  std::vector<ui::Point> changed_;
  bool stale_ = true;
  std::uint64_t builtFrom_ = 0;
  int newArea_ = 0, totalArea_ = 0, adjustedArea_ = 0, absorbed_ = 0;
};

}  // namespace kx::pb
