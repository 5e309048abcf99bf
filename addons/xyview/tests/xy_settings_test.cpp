// PAIRVIEW's command line, library choice, profile bounds and view-box normalisation.
#include <gtest/gtest.h>

#include "addons/xyview/xy_settings.h"
#include "platform/ini_file.h"

namespace kx::xy {
namespace {

TEST(NormaliseViewBox, Cases) {
  struct Case {
    int t, b, l, r;
    int wt, wb, wl, wr;
  };
  const Case cases[] = {
      {5, 5, -0x8000, 0x8000, 0x7FFF, -0x8000, -0x8000, 0x8000},      // equal: the full range
      {0x8000, -0x8000, 140, 260, 0x8000, -0x8000, 0, 400},           // widened around the middle
      {32700, 32600, 0, 1000, 32767, 32367, 0, 1000},                  // near the top: B = 32367
      {-32700, -32760, -32760, -32700, -32368, -0x8000, -0x8000, -32368},  // below the bottom
      {100, 900, 900, 100, 900, 100, 100, 900},                        // swapped
  };
  for (const Case& c : cases) {
    int t = c.t, b = c.b, l = c.l, r = c.r;
    NormaliseViewBox(t, b, l, r);
    EXPECT_EQ((std::array{t, b, l, r}), (std::array{c.wt, c.wb, c.wl, c.wr})) << c.t << " " << c.b << " " << c.l << " " << c.r;
  }
}

}  // namespace
}  // namespace kx::xy
