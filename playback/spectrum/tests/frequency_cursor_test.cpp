// The frequency cursor stepped by the keys: one group at a time, never past bin 0 or the last
// bin, scrolling the view when the next group lies outside the pane; and the column a pointer
// puts it on.
#include "playback/spectrum/frequency_cursor.h"

#include <gtest/gtest.h>

namespace kx::pb {
namespace {

struct View {
  int N, width, compression, zoom;
};

SpectrumView Laid(const View& l, int cursorBin) {
  SpectrumView v;
  v.zoomFactor = l.zoom;
  LayoutGroups(v, l.N, l.width, l.compression, cursorBin);
  v.cursorX = std::min(ColumnOfBin(v, cursorBin), l.width - 1);
  return v;
}

TEST(FrequencyCursor, StepsByOneGroupWithinTheSpectrumAndScrollsAtThePaneEdges) {
  const View whole{256, 512, 1, 1};      // 128 bins, 4 pixels each, all in the pane
  const View zoomed{512, 300, 1, 4};     // 256 bins, 75 groups of 4 pixels shown
  const View compressed{4096, 200, 4, 1};  // 2048 bins in groups of 4
  struct Case {
    const char* what;
    View layout;
    int fromBin, steps, toBin;
    bool moved;
  };
  const Case cases[] = {
      {"next bin", whole, 8, 1, 9, true},
      {"previous bin", whole, 8, -1, 7, true},
      {"bin 0 is the lowest", whole, 0, -1, 0, false},
      {"the last bin is the highest", whole, 128, 1, 128, false},
      {"within a zoomed pane", zoomed, 10, 1, 11, true},
      {"a group at each step", compressed, 402, 1, 406, true},
      {"a group back", compressed, 402, -1, 398, true},
  };
  for (const Case& c : cases) {
    SpectrumView v = Laid(c.layout, c.fromBin);
    ASSERT_EQ(BinAtColumn(v, v.cursorX) / c.layout.compression, c.fromBin / c.layout.compression) << c.what;
    EXPECT_EQ(StepFrequencyCursor(v, c.layout.N, c.layout.width, c.steps), c.moved) << c.what;
    EXPECT_EQ(BinAtColumn(v, v.cursorX), c.toBin) << c.what;
    EXPECT_GE(v.cursorX, 0) << c.what;
    EXPECT_LE(v.cursorX, v.lastPixel) << c.what;
  }
}

TEST(FrequencyCursor, StepsPastTheRightEdgeScrollTheViewBinByBinUpToTheLastBin) {
  const View zoomed{512, 300, 1, 4};
  SpectrumView v = Laid(zoomed, 0);
  ASSERT_EQ(v.scrollBin, 0);
  ASSERT_EQ(v.groupCount, 75);
  for (int bin = 1; bin <= 256; ++bin) {
    ASSERT_TRUE(StepFrequencyCursor(v, 512, 300, 1)) << bin;
    ASSERT_EQ(BinAtColumn(v, v.cursorX), bin);
    ASSERT_LE(v.cursorX, v.lastPixel);
  }
  EXPECT_EQ(v.scrollBin, v.scrollMax);  // the view follows the cursor to the end
  EXPECT_FALSE(StepFrequencyCursor(v, 512, 300, 1));
  // And back down to bin 0, the view scrolling back with it.
  for (int bin = 255; bin >= 0; --bin) {
    ASSERT_TRUE(StepFrequencyCursor(v, 512, 300, -1)) << bin;
    ASSERT_EQ(BinAtColumn(v, v.cursorX), bin);
    ASSERT_GE(v.cursorX, 0);
  }
  EXPECT_EQ(v.scrollBin, 0);
  EXPECT_FALSE(StepFrequencyCursor(v, 512, 300, -1));
}

TEST(FrequencyCursor, APointerIsClampedToThePixelsThatHoldGroups) {
  SpectrumView v = Laid({64, 512, 1, 1}, 0);  // 32 bins, 16 pixels each: 33 groups overflow
  ASSERT_EQ(v.lastPixel, 511);
  SpectrumView narrow = Laid({16, 512, 1, 1}, 0);  // 8 bins of 64 pixels: 9 groups overflow too
  narrow.lastPixel = 300;                          // as if the groups ended inside the pane
  const struct {
    const SpectrumView* view;
    int x, column;
  } cases[] = {{&v, -5, 0}, {&v, 100, 100}, {&v, 900, 511}, {&narrow, 400, 300}};
  for (const auto& c : cases) EXPECT_EQ(FrequencyCursorColumn(*c.view, 512, c.x), c.column) << c.x;
}

}  // namespace
}  // namespace kx::pb
