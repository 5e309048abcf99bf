// Pixel-level helpers of the device context.
#include "ui/draw/draw_access.h"

#include <algorithm>
#include <cstring>

#include "ui/draw/pixel_blocks.h"

namespace ui {

namespace {
// One flag for every context and surface: the blit code reads it through fastPaths(), mixBrushSpan
// reads it directly, and a change takes effect from the next drawing call.
bool g_fastPaths = true;
}  // namespace

bool DrawAccess::fastPaths() { return g_fastPaths; }
void DrawAccess::setFastPaths(bool on) { g_fastPaths = on; }

// Does no clipping, so the caller must already have limited x .. x+n-1 and y to a colour surface's
// bounds. It updates the write counter and damage itself.
void DrawAccess::mixColourRow(Surface& s, int x, int y, int n, std::uint32_t r0, std::uint32_t r1) {
  std::uint32_t* row = s.row32(y) + x;
  // Equal results mean the operation ignores the destination, so the row can be filled without
  // reading it.
  if (r0 == r1) {
    FillPixels(row, n, r0 & kRgbMask);
  } else {
    // Each result bit is r0's where the destination bit is 0 and r1's where it is 1.
    const std::uint32_t flip = r0 ^ r1;
    // XOR with pen 0x00FF00 gives r0 = 0x00FF00 and r1 = ~r0, so flip is all ones and a pixel
    // 0x123456 becomes 0x12CB56.
    for (int i = 0; i < n; ++i) row[i] = (r0 ^ (row[i] & flip)) & kRgbMask;
  }
  s.counters().pixelsWritten += std::uint64_t(n);
  s.addDamageRow(x, y, n);
}

// Leaves the counters and damage alone; callers add them once for the whole rectangle.
void DrawAccess::moveColourPixels(std::uint32_t* to, const std::uint32_t* from, int n) {
  // Each block is loaded before its store; walking away from the side the destination lies on
  // means no load meets pixels an earlier store has already replaced.
  if (to <= from) {
    CopyColourPixels(to, from, n);
  } else {
    using namespace pixel_blocks;
    const Block mask = splat(kRgbMask);
    int i = n;
    for (; i >= kPixels; i -= kPixels) store(to + i - kPixels, load(from + i - kPixels) & mask);
    // The pixels left over are the lowest ones, taken last so that the whole walk runs from high
    // to low addresses.
    for (; i > 0; --i) to[i - 1] = from[i - 1] & kRgbMask;
  }
}

void DrawAccess::readRow(const Surface& s, int x, int y, int n, std::uint32_t* out) {
  if (s.isMono()) {
    const std::uint8_t* row = s.rowBits(y);
    for (int i = 0; i < n; ++i) {
      const int px = x + i;
      // Bit 7 is the leftmost pixel: px = 10 is bit 5 of byte 1.
      out[i] = ((row[px >> 3] >> (7 - (px & 7))) & 1) ? ~0u : 0u;
    }
  } else {
    const std::uint32_t* row = s.row32(y) + x;
    for (int i = 0; i < n; ++i) out[i] = row[i];
  }
}

void DrawAccess::writeRow(Surface& s, int x, int y, int n, const std::uint32_t* v) {
  if (s.isMono()) {
    std::uint8_t* row = s.rowBits(y);
    for (int i = 0; i < n; ++i) {
      const int px = x + i;
      const std::uint8_t m = std::uint8_t(0x80 >> (px & 7));
      // Only the lowest bit is tested, so values must already be 0 or ~0; an XRGB colour passed
      // here would be judged by its lowest bit alone.
      if (v[i] & 1)
        row[px >> 3] |= m;
      else
        row[px >> 3] &= std::uint8_t(~m);
    }
  } else {
    std::uint32_t* row = s.row32(y) + x;
    for (int i = 0; i < n; ++i) row[i] = v[i] & kRgbMask;
  }
  s.counters().pixelsWritten += std::uint64_t(n);
  s.addDamageRow(x, y, n);
}

void DrawAccess::brushRow(const DC& dc, const Brush& b, int x, int y, int n, std::uint32_t* out) {
  if (isSolid(b)) {
    const std::uint32_t v = dc.deviceValue(b.colour);
    for (int i = 0; i < n; ++i) out[i] = v;
    return;
  }
  const Surface& p = *b.pattern;
  const Point org = dc.brushOrg_;
  // A pattern smaller than 8 pixels repeats at its own size.
  const int pw = std::min(8, p.width()), ph = std::min(8, p.height());
  // The floored remainder keeps the index inside the pattern left of or above the origin: y -
  // org.y = -3 with ph = 8 gives row 5, where % would give -3.
  const int py = floorMod(y - org.y, ph);
  const bool monoPattern = p.isMono();
  const std::uint32_t zero = dc.deviceValue(dc.getTextColor());
  const std::uint32_t one = dc.deviceValue(dc.getBkColor());
  const bool monoDest = dc.surface().isMono();
  for (int i = 0; i < n; ++i) {
    const int px = floorMod(x + i - org.x, pw);
    if (monoPattern) {
      out[i] = p.bit(px, py) ? one : zero;
    } else {
      const std::uint32_t c = p.pixel(px, py);
      out[i] = monoDest ? (Surface::nearestMono(c) ? ~0u : 0u) : c;
    }
  }
}

void DrawAccess::mixPixel(DC& dc, const Rect& clip, int x, int y, std::uint32_t pen) {
  if (!clip.contains(x, y)) return;
  std::uint32_t v;
  readRow(*dc.surface_, x, y, 1, &v);
  v = applyRop2(dc.rop2_, pen, v);
  writeRow(*dc.surface_, x, y, 1, &v);
}

void DrawAccess::mixBrushSpan(DC& dc, const Brush& b, int y, int x0, int x1, int mix) {
  if (b.kind == Brush::Kind::Null) return;
  // deviceClip() lies within the surface, which is what allows the row helpers below to go without
  // bounds checks.
  const Rect clip = dc.deviceClip();
  if (y < clip.top || y >= clip.bottom) return;
  x0 = std::max(x0, clip.left);
  x1 = std::min(x1, clip.right);
  if (x1 <= x0) return;
  const int n = x1 - x0;
  if (g_fastPaths && isSolid(b) && !dc.surface_->isMono()) {  // a row fill
    const std::uint32_t pen = dc.deviceValue(b.colour);
    // A mix mode works bit by bit, so its results for destination bits 0 and 1 with this pen
    // describe it completely.
    mixColourRow(*dc.surface_, x0, y, n, applyRop2(mix, pen, 0), applyRop2(mix, pen, ~0u));
    return;
  }
  // Fixed buffers avoid an allocation per span: 1100 pixels go as 512, 512 and 76. Passing x0 + at
  // to brushRow keeps the pattern in phase across the pieces.
  std::uint32_t pat[512], dst[512];
  for (int at = 0; at < n; at += 512) {
    const int k = std::min(512, n - at);
    brushRow(dc, b, x0 + at, y, k, pat);
    readRow(*dc.surface_, x0 + at, y, k, dst);
    for (int i = 0; i < k; ++i) dst[i] = applyRop2(mix, pat[i], dst[i]);
    writeRow(*dc.surface_, x0 + at, y, k, dst);
  }
}

void DrawAccess::countBlit(Surface& s, const Rect& r) {
  ++s.counters().blits;
  // Each factor is widened before multiplying so a large area cannot overflow int; the rectangle
  // must not have a negative width or height.
  if (s.isWindowStore()) s.counters().pixelsToWindow += std::uint64_t(r.width()) * std::uint64_t(r.height());
}

}  // namespace ui
