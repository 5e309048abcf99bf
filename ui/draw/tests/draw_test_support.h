// Shared fixtures of the drawing tests: the 16-colour table built from 0xAA and 0x55, and
// mapping pixels back to colour indices.
#pragma once

#include <array>
#include <cstdint>

#include "ui/draw/surface.h"

namespace ui::testing {

inline std::uint32_t colourOfIndex(int i) {
  auto c = [&](int bit) { return std::uint32_t(((i >> bit) & 1) ? 0xAA : 0) | ((i & 8) ? 0x55 : 0); };
  return (c(0) << 16) | (c(1) << 8) | c(2);
}
// The index of a pixel of the 16-colour table, or -1 when it is none of them.
inline int indexOfColour(std::uint32_t xrgb) {
  for (int i = 0; i < 16; ++i)
    if (colourOfIndex(i) == xrgb) return i;
  return -1;
}
// A surface whose pixel (x, y) has colour index (x * 3 + y * 5) mod 16.
inline Surface patternedSurface(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.setPixel(x, y, colourOfIndex((x * 3 + y * 5) % 16));
  return s;
}

}  // namespace ui::testing
