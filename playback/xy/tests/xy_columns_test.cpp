// Ring indices of display columns and the XY values read from a ring fixture.
#include "playback/xy/xy_columns.h"

#include <gtest/gtest.h>

#include "playback/file/sample_stepper.h"
#include "playback/xy/xy_trace.h"

namespace kx::pb {
namespace {

TEST(XyColumns, RingIndexWraps) {
  EXPECT_EQ(XyRingIndex(0, 8, 3, 34), 11);
  EXPECT_EQ(XyRingIndex(30, 8, 3, 34), 7);
  EXPECT_EQ(XyRingIndex(-20, 8, 3, 34), 25);
}

TEST(XyColumns, ValuesFromARingFixtureByMethod) {
  DisplayRings rings;
  ASSERT_EQ(AllocDisplayRings(rings, 16, 3), 0);
  // Channel 0 column 4: words max 400 (100 counts), min -80 (-20 counts, flag bits set: -77);
  // channel 2 column 4: max 41 (10 counts, flags 01), min 8 (2 counts).
  rings.maxOf(0)[4] = 400;
  rings.minOf(0)[4] = -77;
  rings.maxOf(2)[4] = 41;
  rings.minOf(2)[4] = 8;
  const struct {
    unsigned method;
    XyValues expected;
  } cases[] = {{kMethodMid, {80, 12}}, {kMethodMxMn, {80, 12}}, {kMethodMax, {200, 20}},
               {kMethodMin, {-40, 4}}};
  for (const auto& c : cases) {
    const XyValues v = XyValuesAt(rings, 4, 0, 2, c.method);
    EXPECT_EQ(v.x, c.expected.x) << c.method;
    EXPECT_EQ(v.y, c.expected.y) << c.method;
  }
  // A channel beyond the rings reads 0, so its axis stays on the centre line.
  EXPECT_EQ(XyValuesAt(rings, 4, 3, 0, kMethodMid).x, 0);
  // The point of that column on a 20 x 10 pane at scale 1/4 on both axes.
  const XyValues v = XyValuesAt(rings, 4, 0, 2, kMethodMax);
  EXPECT_EQ(XyPointOf(v.x, v.y, {true, 0, 8192}, {true, 0, 8192}, 20, 10), (ui::Point{60, 0}));
}

}  // namespace
}  // namespace kx::pb
