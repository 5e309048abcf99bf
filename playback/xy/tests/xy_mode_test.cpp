// The XY pane's width, its size under a memory limit, and the lines kept while it is away.
#include "playback/xy/xy_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace kx::pb {
namespace {

TEST(XyMode, PaneWidthTable) {
  const struct {
    int client, text, left, expected;
  } cases[] = {{640, 16, 40, 568}, {641, 16, 40, 568}, {643, 16, 40, 570}, {50, 16, 20, 0}};
  for (const auto& c : cases) EXPECT_EQ(XyPaneWidth(c.client, c.text, c.left), c.expected);
}

TEST(XyMode, SizeIsLoweredUntilTheMapFits) {
  const struct {
    int asked, largestThatFits, expected;
    bool lowered;
  } cases[] = {{8, 16, 8, false}, {8, 5, 5, true}, {8, 0, 0, true}, {20, 16, 16, false},
               {0, 0, 0, false}};
  for (const auto& c : cases) {
    std::vector<int> tried;
    const XyModeResult r = ChooseXyPaneSize(c.asked, [&](int n) {
      tried.push_back(n);
      return n <= c.largestThatFits;
    });
    EXPECT_EQ(r.sixteenths, c.expected) << c.asked;
    EXPECT_EQ(r.lowered, c.lowered) << c.asked;
    for (std::size_t i = 1; i < tried.size(); ++i) EXPECT_EQ(tried[i], tried[i - 1] - 1);
  }
}

TEST(XyMode, RemovingAndShowingThePaneRestoresTheLines) {
  XyLineMemory memory;
  // Shown first with the cursor at 30: the pane's lines start from the screen.
  XyLines lines = memory.Show({30, -100, 100, 0}, false, 50, false, false);
  EXPECT_EQ(lines.left, -50);
  EXPECT_EQ(lines.right, 49);
  EXPECT_EQ(lines.cursor, 30);
  lines = {5, -20, 12, 2};  // the user moves the lines, the right limit active
  const XyLines away = memory.Remove(lines, false, 50, false);
  EXPECT_EQ(away.cursor, 30);  // back where it was before the pane
  EXPECT_EQ(away.left, -50);
  EXPECT_EQ(away.right, 49);
  EXPECT_EQ(away.active, 0);
  const XyLines back = memory.Show(away, false, 50, false, false);
  EXPECT_EQ(back.cursor, 5);
  EXPECT_EQ(back.left, -20);
  EXPECT_EQ(back.right, 12);
  EXPECT_EQ(back.active, 2);
  // The other display mode has its own lines; a narrower screen clamps them.
  memory.Remove(back, false, 50, false);
  const XyLines narrow = memory.Show(away, false, 10, false, false);
  EXPECT_EQ(narrow.left, -10);
  EXPECT_EQ(narrow.right, 9);
  EXPECT_EQ(narrow.cursor, 5);
  const XyLines whole = memory.Show(away, true, 50, true, false);
  EXPECT_EQ(whole.left, -50);
  EXPECT_EQ(whole.cursor, 30);
}

}  // namespace
}  // namespace kx::pb
