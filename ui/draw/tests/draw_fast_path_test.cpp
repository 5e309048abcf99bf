// The row copies, in-place moves and row fills of colour surfaces give the general path's pixels
// and counters: each case is drawn twice on the same random surfaces, once with the fast paths
// and once without, and the results compared pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ui/draw/draw_access.h"
#include "ui/draw/draw_dc.h"

namespace ui {
namespace {

// Random pixels, some with bits above the colour (as a bitmap's own bits may carry).
Surface randomSurface(int w, int h, int bits, unsigned seed) {
  Surface s(w, h, bits);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bits == 1) {
        s.setPixel(x, y, (random() & 1) ? 0xFFFFFFu : 0u);
      } else {
        s.setPixel(x, y, random() & kRgbMask);
        if (random() % 7 == 0) s.row32(y)[x] |= 0xFF000000u;
      }
    }
  return s;
}

struct Case {
  std::string name;
  int dstBits;
  std::function<void(DC& dc, DC& source)> draw;  // draws into dc; source is another surface
};

const std::uint8_t kRows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

std::vector<Case> cases() {
  std::vector<Case> all;
  // Blits: inside, hanging off every edge, with origins and a clip.
  struct Blit { const char* name; int x, y, w, h, sx, sy; };
  const Blit blits[] = {{"inside", 3, 4, 20, 9, 1, 2},     {"off left top", -5, -3, 18, 12, 0, 0},
                        {"off right bottom", 30, 15, 40, 30, 4, 6}, {"source short", 0, 0, 40, 25, 30, 20},
                        {"negative source", 2, 2, 15, 10, -4, -3}};
  const Rop3 rops[] = {SRCCOPY, PATCOPY, BLACKNESS, WHITENESS, DSTINVERT, PATINVERT, DPnao, DPnaa, PATPAINT};
  for (int bits : {32, 1}) {
    for (const Blit& b : blits) {
      for (Rop3 rop : rops) {
        for (bool patterned : {false, true}) {
          all.push_back({std::string(b.name) + " rop " + std::to_string(rop) + (patterned ? " pattern" : " solid") +
                             " on " + std::to_string(bits),
                         bits, [b, rop, patterned](DC& dc, DC& source) {
                           dc.selectBrush(patterned ? Brush::fromRows(kRows) : Brush::solid(RGB(0x12, 0xAB, 0x77)));
                           dc.setViewportOrg(1, -1);
                           const Rect clip{0, 0, 36, 22};
                           dc.intersectClipRect(clip);
                           dc.bitBlt(b.x, b.y, b.w, b.h, &source, b.sx, b.sy, rop);
                           if (!rop3UsesSource(rop)) dc.patBlt(b.x + 2, b.y + 1, b.w, b.h, rop);
                         }});
        }
      }
    }
  }
  // Operations that combine the source with the destination (the column plot's strips): from a
  // monochrome source through the text and background colours, from a colour source, and from the
  // destination itself, in every blit's place.
  const Rop3 mixes[] = {SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, MERGECOPY, DSxn, SRCCOPY};
  for (int bits : {32, 1}) {
    for (const Blit& b : blits) {
      for (Rop3 rop : mixes) {
        const std::string name = std::string(b.name) + " rop " + std::to_string(rop) + " on " + std::to_string(bits);
        all.push_back({"monochrome source " + name, bits, [b, rop](DC& dc, DC&) {
                         Surface mono = randomSurface(44, 30, 1, 13);
                         DC monoDc(mono);
                         dc.setTextColor(RGB(0x20, 0xC0, 0x40));
                         dc.setBkColor(RGB(0xF0, 0x10, 0x90));
                         dc.selectBrush(Brush::fromRows(kRows));
                         dc.setViewportOrg(-1, 2);
                         dc.bitBlt(b.x, b.y, b.w, b.h, &monoDc, b.sx, b.sy, rop);
                       }});
        all.push_back({"colour source " + name, bits, [b, rop](DC& dc, DC& source) {
                         source.setBkColor(RGB(0x55, 0x66, 0x77));
                         dc.selectBrush(Brush::solid(RGB(0x12, 0xAB, 0x77)));
                         dc.intersectClipRect({0, 0, 36, 22});
                         dc.bitBlt(b.x, b.y, b.w, b.h, &source, b.sx, b.sy, rop);
                       }});
        all.push_back({"own source " + name, bits, [b, rop](DC& dc, DC&) {
                         dc.bitBlt(b.x, b.y, b.w, b.h, &dc, b.sx + 3, b.sy + 1, rop);
                       }});
      }
    }
  }
  // Moves within one surface: blits of the surface onto itself and scrolls, overlapping in every
  // direction (rows and columns read after or before they are written), hanging off the edges,
  // under a clip and a viewport origin.
  const Point moves[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, -3}, {-1, 4}, {7, 5}, {-9, -1}, {1, 0}, {-1, 0}};
  struct Area { const char* name; Rect r; };
  const Area areas[] = {{"inside", {4, 3, 30, 20}}, {"whole", {0, 0, 40, 26}}, {"off edges", {-6, -4, 45, 29}}};
  for (int bits : {32, 1}) {
    for (const Point d : moves) {
      const std::string move = " by " + std::to_string(d.x) + "," + std::to_string(d.y) + " on " + std::to_string(bits);
      for (const Area& a : areas) {
        all.push_back({std::string("self blit ") + a.name + move, bits, [d, a](DC& dc, DC&) {
                         dc.bitBlt(a.r.left + d.x, a.r.top + d.y, a.r.width(), a.r.height(), &dc, a.r.left, a.r.top,
                                   SRCCOPY);
                       }});
        all.push_back({std::string("self blit clipped ") + a.name + move, bits, [d, a](DC& dc, DC&) {
                         dc.setViewportOrg(2, -1);
                         dc.intersectClipRect({1, 2, 33, 21});
                         dc.bitBlt(a.r.left + d.x, a.r.top + d.y, a.r.width(), a.r.height(), &dc, a.r.left, a.r.top,
                                   SRCCOPY);
                       }});
        all.push_back({std::string("scroll ") + a.name + move, bits, [d, a](DC& dc, DC&) {
                         const Rect clip{2, 1, 28, 24};
                         dc.scrollDC(d.x, d.y, &a.r, &a.r);
                         dc.scrollDC(-d.x, d.y, &a.r, &clip);
                       }});
      }
      all.push_back({"scroll everything" + move, bits, [d](DC& dc, DC&) {
                       dc.setViewportOrg(-3, 2);
                       dc.scrollDC(d.x, d.y, nullptr, nullptr);
                     }});
    }
  }
  // Brush fills and frames under every pen mix.
  for (int bits : {32, 1}) {
    for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
      all.push_back({"fills mix " + std::to_string(mix) + " on " + std::to_string(bits), bits, [mix](DC& dc, DC&) {
                       dc.setROP2(mix);
                       dc.selectBrush(Brush::solid(RGB(0xF0, 0x0F, 0x3C)));
                       dc.rectangle(-3, 2, 25, 19);
                       dc.fillRect({5, -2, 50, 8}, Brush::solid(RGB(1, 2, 3)));
                       dc.invertRect({10, 10, 20, 40});
                     }});
    }
  }
  return all;
}

struct Drawn {
  Surface surface;
  std::uint64_t pixelsWritten;
};

Drawn drawWith(const Case& c, bool fast) {
  DrawAccess::setFastPaths(fast);
  Drawn out{randomSurface(40, 26, c.dstBits, 7), 0};
  Surface other = randomSurface(44, 30, 32, 11);
  DC source(other);
  DC dc(out.surface);
  c.draw(dc, source);
  out.pixelsWritten = out.surface.counters().pixelsWritten;
  DrawAccess::setFastPaths(true);
  return out;
}

// The stored value, bits above the colour included.
std::uint32_t valueAt(const Surface& s, int x, int y) { return s.isMono() ? s.pixel(x, y) : s.row32(y)[x]; }

TEST(DrawFastPaths, RowCopiesAndRowFillsGiveTheGeneralPathsPixels) {
  for (const Case& c : cases()) {
    const Drawn fast = drawWith(c, true);
    const Drawn general = drawWith(c, false);
    EXPECT_EQ(fast.pixelsWritten, general.pixelsWritten) << c.name;
    int differing = 0;
    for (int y = 0; y < fast.surface.height(); ++y)
      for (int x = 0; x < fast.surface.width(); ++x)
        if (valueAt(fast.surface, x, y) != valueAt(general.surface, x, y)) ++differing;
    EXPECT_EQ(differing, 0) << c.name;
  }
}

// A copy within one surface reads each source pixel before replacing it, on both paths.
TEST(DrawFastPaths, ACopyOntoItsOwnSurfaceReadsTheSourceBeforeWriting) {
  for (bool fast : {true, false}) {
    DrawAccess::setFastPaths(fast);
    Surface s(8, 1);
    for (int x = 0; x < 8; ++x) s.setPixel(x, 0, std::uint32_t(x));
    DC dc(s);
    dc.bitBlt(2, 0, 6, 1, &dc, 0, 0, SRCCOPY);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(s.pixel(x, 0), std::uint32_t(x - 2)) << x << (fast ? " fast" : "");
  }
  DrawAccess::setFastPaths(true);
}

// Row fills short and long (a long one is a single string store): each sets exactly its span,
// at any start, and leaves the pixels beside it, above and below as they were.
TEST(DrawFastPaths, RowFillsOfAnyLengthSetExactlyTheirSpan) {
  constexpr std::uint32_t kColour = 0xF00F3C;
  for (int width : {1, 3, 4, 5, 63, 64, 65, 67, 200, 257}) {
    for (int left : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message() << width << " from " << left);
      const Surface before = randomSurface(264, 3, 32, 5);
      Surface s = before;
      DC dc(s);
      dc.fillRect({left, 1, left + width, 2}, Brush::solid(RGB(0xF0, 0x0F, 0x3C)));
      int wrong = 0;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < s.width(); ++x) {
          const bool inSpan = y == 1 && x >= left && x < left + width;
          if (valueAt(s, x, y) != (inSpan ? kColour : valueAt(before, x, y))) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace ui
