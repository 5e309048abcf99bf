// Pixel-level helpers shared by the drawing calls of a device context: reading and writing
// rows as working values, brush pattern rows, and mixing pen or brush values into pixels.
// Working values: XRGB on colour surfaces, 0 (black) or ~0 (white) on monochrome ones.
#pragma once

#include <cstdint>

#include "ui/draw/draw_dc.h"

namespace ui {

class DrawAccess {
 public:
  static void readRow(const Surface& s, int x, int y, int n, std::uint32_t* out);
  static void writeRow(Surface& s, int x, int y, int n, const std::uint32_t* v);
  // Working values of the brush for device row y, columns x .. x+n-1.
  static void brushRow(const DC& dc, const Brush& b, int x, int y, int n, std::uint32_t* out);
  // Mixes a pen value into one device pixel with the context's mix mode (clip checked).
  static void mixPixel(DC& dc, const Rect& clip, int x, int y, std::uint32_t pen);
  // Mixes the brush into the device span [x0, x1) of row y with the mix mode (clip checked).
  static void mixBrushSpan(DC& dc, const Brush& b, int y, int x0, int x1, int mix);
  static Point brushOrg(const DC& dc) { return dc.brushOrg_; }
  static Point& current(DC& dc) { return dc.current_; }
  // Counts one blit over a device rectangle (and its pixels when it lands in a window).
  static void countBlit(Surface& s, const Rect& r);
  // Whether the brush gives one value everywhere (brushRow fills a row with it).
  static bool isSolid(const Brush& b) {
    return b.kind != Brush::Kind::Pattern || !b.pattern || b.pattern->isEmpty();
  }
  // Applies a bitwise operation of the destination alone, given by its results on all-zero (r0)
  // and all-one (r1) destination bits, to colour row y from x over n pixels.
  static void mixColourRow(Surface& s, int x, int y, int n, std::uint32_t r0, std::uint32_t r1);
  // Copies n colour pixels from `from` to `to` with the bits above the colour cleared (what
  // writeRow stores). The two may overlap in either direction, as with memmove: rows and
  // columns of one surface can be moved onto themselves.
  static void moveColourPixels(std::uint32_t* to, const std::uint32_t* from, int n);
  // Whether the row copies and row fills of colour surfaces are used where they give the
  // general path's pixels (on by default; off lets tests and benchmarks compare the two).
  static bool fastPaths();
  static void setFastPaths(bool on);
};

}  // namespace ui
