// The column ring of a colour surface (DC::scrollLeftFrom): after any sequence of left scrolls,
// with drawing inside and outside the band between them, the picture, read in place or after the
// ring is settled, equals the one a scroll and a copy give; and a host that repeats each reported
// scroll on what it shows and then shows the damage again shows that picture.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

#include "ui/draw/draw_dc.h"

namespace ui {
namespace {

constexpr int kWidth = 40, kHeight = 20;
const Rect kBand{5, 3, 35, 17};

// What a host shows: its own copy of the pixels, brought up to date as a Qt canvas is.
struct HostPicture {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kWidth} * kHeight, 0);

  void refresh(Surface& s) {
    const Surface::ScrollRecord scroll = s.takeScroll();
    const Rect a = scroll.area;
    for (int y = a.top; y < a.bottom && scroll.dx != 0; ++y) {
      std::uint32_t* row = pixels.data() + std::size_t(y) * kWidth;
      for (int x = a.left; x < a.right + scroll.dx; ++x) row[x] = row[x - scroll.dx];
    }
    const Rect d = intersectRect(s.takeDamage(), s.bounds());
    if (!d.isEmpty()) s.readPicture(d, pixels.data() + std::size_t(d.top) * kWidth + d.left, kWidth);
  }
};

std::vector<std::uint32_t> Picture(const Surface& s) {
  std::vector<std::uint32_t> out(std::size_t{kWidth} * kHeight);
  s.readPicture(s.bounds(), out.data(), kWidth);
  return out;
}

Surface Source() {
  Surface s = Surface::colour(120, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 120; ++x) s.row32(y)[x] = static_cast<std::uint32_t>(0x010203 * x + 0x70000 * y) | (x % 5 == 0 ? 0xFF000000u : 0);
  return s;
}

struct Case {
  std::string name;
  bool clipped;    // a clip inside the band: the plain scroll and copy are taken
  int fillEvery;   // drawing into the band (which settles the ring) every so many steps, 0 never
  int hostEvery;   // the host brought up to date every so many steps
};

TEST(ColumnRing, ScrollsGiveThePictureOfAScrollAndACopyAndAHostFollowsThem) {
  const Case cases[] = {
      {"ring only, host at every step", false, 0, 1},
      {"ring only, host every seventh step", false, 0, 7},
      {"drawing in the band between scrolls", false, 5, 3},
      {"clipped context", true, 4, 2},
  };
  Surface source = Source();
  DC sourceDc(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface ring = Surface::colour(kWidth, kHeight), plain = Surface::colour(kWidth, kHeight);
    for (Surface* s : {&ring, &plain}) s->clear(0x123456);
    ring.takeDamage();
    HostPicture host;
    host.pixels.assign(host.pixels.size(), 0x123456);
    DC ringDc(ring), plainDc(plain);
    const Rect clip{0, 4, kWidth, 15};
    if (c.clipped) {
      ringDc.selectClipRect(&clip);
      plainDc.selectClipRect(&clip);
    }
    std::mt19937 random(7);
    bool ringSeen = false;
    for (int step = 1; step <= 240; ++step) {
      // 1 .. width - 1 columns, more often few; the ring wraps many times.
      // Now and then more columns than came in are stored (a whole plot's copy made short).
      const int n = random() % 9 == 0 ? kBand.width() - 1 : 1 + static_cast<int>(random() % 12);
      const int w = std::min(kBand.width(), n + (random() % 3 == 0 ? static_cast<int>(random() % 16) : 0));
      const int sx = static_cast<int>(random() % (120 - w)), sy = static_cast<int>(random() % 3);
      ringDc.scrollLeftFrom(kBand, n, sourceDc, sx, sy, w);
      plainDc.scrollDC(-n, 0, &kBand, &kBand);
      plainDc.bitBlt(kBand.right - w, kBand.top, w, kBand.height(), &sourceDc, sx, sy, SRCCOPY);
      ringSeen = ringSeen || ring.ringPending();
      if (step % 11 == 0) {  // rows above the band: the ring stays; beside it: the ring is settled
        const bool pending = ring.ringPending();
        for (DC* dc : {&ringDc, &plainDc}) dc->fillRect({0, 0, kWidth, 2}, Brush::solid(RGB(step, 9, 9)));
        ASSERT_EQ(ring.ringPending(), pending);
        for (DC* dc : {&ringDc, &plainDc}) dc->fillRect({0, 0, 4, kHeight}, Brush::solid(RGB(step, 9, 19)));
      }
      if (c.fillEvery && step % c.fillEvery == 0) {
        for (DC* dc : {&ringDc, &plainDc}) dc->fillRect({10 + step % 20, 6, 14 + step % 20, 9}, Brush::solid(RGB(9, step, 9)));
      }
      if (step % c.hostEvery == 0) {
        host.refresh(ring);
        ASSERT_EQ(host.pixels, Picture(plain)) << "the host after step " << step;
      }
      ASSERT_EQ(Picture(ring), Picture(plain)) << "the picture read in place after step " << step;
    }
    EXPECT_EQ(ringSeen, !c.clipped) << "the ring is kept only where the context draws the whole band";
    EXPECT_TRUE(ring == plain) << "after settling";
    EXPECT_FALSE(ring.ringPending());
    EXPECT_EQ(ring.counters().scrolls, plain.counters().scrolls);
    EXPECT_EQ(ring.counters().blits, plain.counters().blits);
  }
}

// A ring scroll reports only the columns that came in as damage; the part of the damage still
// to be shown moves with the picture.
TEST(ColumnRing, DamageIsTheNewColumnsAndWhatWasStillToBeShownMoved) {
  Surface source = Source();
  DC sourceDc(source);
  Surface s = Surface::colour(kWidth, kHeight);
  DC dc(s);
  s.takeDamage();
  dc.scrollLeftFrom(kBand, 4, sourceDc, 0, 0);
  EXPECT_EQ(s.damage(), (Rect{kBand.right - 4, kBand.top, kBand.right, kBand.bottom}));
  EXPECT_EQ(s.takeScroll().dx, -4);
  s.takeDamage();
  dc.fillRect({20, 5, 22, 6}, Brush::solid(RGB(1, 2, 3)));  // not yet shown when the next scroll comes
  dc.scrollLeftFrom(kBand, 3, sourceDc, 0, 0);
  EXPECT_EQ(s.damage(), (Rect{17, kBand.top, kBand.right, kBand.bottom}));
  const Surface::ScrollRecord scroll = s.takeScroll();
  EXPECT_EQ(scroll.area, kBand);
  EXPECT_EQ(scroll.dx, -3);
}

}  // namespace
}  // namespace ui
