// Row loops over colour pixels four at a time: the displays fill and copy short spans of many
// rows far apart each tick, where one store per pixel holds a row's cache misses back.
#pragma once

#include <cstdint>
#include <cstring>

#include "ui/draw/draw_types.h"

namespace ui {

namespace pixel_blocks {
using Block = std::uint32_t __attribute__((vector_size(16)));
constexpr int kPixels = 4;
inline Block load(const std::uint32_t* p) {
  Block v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(std::uint32_t* p, Block v) { std::memcpy(p, &v, sizeof v); }
inline Block splat(std::uint32_t v) { return Block{v, v, v, v}; }
}  // namespace pixel_blocks

// From this many pixels on, a fill is one string store: the processor then writes whole cache
// lines without reading them first, which a background restore of many columns (rows far apart,
// none of them cached) is bound by; below it the block loop is as fast.
constexpr int kStringFillPixels = 64;

// n pixels set to `value`.
inline void FillPixels(std::uint32_t* to, int n, std::uint32_t value) {
#if defined(__x86_64__) || defined(__i386__)
  if (n >= kStringFillPixels) {
    std::size_t count = static_cast<std::size_t>(n);
    asm volatile("rep stosl" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return;
  }
#endif
  const pixel_blocks::Block v = pixel_blocks::splat(value);
  int i = 0;
  for (; i + pixel_blocks::kPixels <= n; i += pixel_blocks::kPixels) pixel_blocks::store(to + i, v);
  for (; i < n; ++i) to[i] = value;
}

// Copies n colour pixels with the bits above the colour cleared, first to last: `to` may lie on
// `from` or before it in the same row.
inline void CopyColourPixels(std::uint32_t* to, const std::uint32_t* from, int n) {
  const pixel_blocks::Block mask = pixel_blocks::splat(kRgbMask);
  int i = 0;
  for (; i + pixel_blocks::kPixels <= n; i += pixel_blocks::kPixels)
    pixel_blocks::store(to + i, pixel_blocks::load(from + i) & mask);
  for (; i < n; ++i) to[i] = from[i] & kRgbMask;
}

// Copies n colour pixels with the bits above the colour set (opaque, as an RGB32 image of a
// window system keeps them); `to` and `from` do not overlap.
inline void CopyOpaquePixels(std::uint32_t* to, const std::uint32_t* from, int n) {
  const pixel_blocks::Block alpha = pixel_blocks::splat(~kRgbMask);
  int i = 0;
  for (; i + pixel_blocks::kPixels <= n; i += pixel_blocks::kPixels)
    pixel_blocks::store(to + i, pixel_blocks::load(from + i) | alpha);
  for (; i < n; ++i) to[i] = from[i] | ~kRgbMask;
}

}  // namespace ui
