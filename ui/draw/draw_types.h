// Basic drawing types: points, rectangles with exclusive right/bottom edges, colour
// references as the programs write them, and floored integer arithmetic for drawing.
#pragma once

#include <algorithm>
#include <cstdint>

namespace ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle covers [left, right) x [top, bottom): right and bottom are outside it.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect intersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.isEmpty()) return {};
  return r;
}

inline Rect unionRect(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Colour reference as the programs build it: 0x00BBGGRR. A value with 0x01 in the top byte is
// an index into the palette selected in the device context (PALETTEINDEX).
using ColorRef = std::uint32_t;

constexpr ColorRef RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}
constexpr ColorRef PALETTEINDEX(std::uint16_t i) { return 0x01000000u | i; }
constexpr bool isPaletteIndex(ColorRef c) { return (c >> 24) == 0x01; }
constexpr std::uint8_t GetRValue(ColorRef c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(ColorRef c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(ColorRef c) { return std::uint8_t((c >> 16) & 0xFF); }

// Surface pixels are stored as 0x00RRGGBB (XRGB, the top byte always 0).
constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;
constexpr std::uint32_t xrgbFromColorRef(ColorRef c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr ColorRef colorRefFromXrgb(std::uint32_t p) {
  return RGB(std::uint8_t((p >> 16) & 0xFF), std::uint8_t((p >> 8) & 0xFF), std::uint8_t(p & 0xFF));
}

// Drawing arithmetic on negative values is floored: -1 div 16 = -1, -1 mod 16 = 15, so that a
// tile phase that starts negative wraps the same way every time.
constexpr int floorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
constexpr int floorMod(int a, int b) { return a - floorDiv(a, b) * b; }

}  // namespace ui
