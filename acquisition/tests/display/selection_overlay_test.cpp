// Rubber band and selection outlines: every sequence that ends with its erase leaves the surface
// byte-identical, an empty band leaves no selection and Copy gray, a band with area becomes the
// normalised selection.
#include "acquisition/display/selection_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/draw/draw_rop.h"

namespace kx::acq {
namespace {

// Draws bands on a small patterned surface and compares pixel snapshots taken before and after a
// band's life. StartRubberBand, UpdateBand and EndRubberBand run in that order on one
// MouseSelection and one DC, and the outline of an accepted band stays until EndSelectionOverlay.
// The enableCopy callback logs each switch of Copy, so tests can check the order as well as the
// final state.
class SelectionOverlay : public ::testing::Test {
 protected:
  SelectionOverlay() : surface(120, 90), dc(surface) {
    // Neighbouring pixels differ, so an erase that is one pixel off shows in the comparison. The
    // mask matters for large y: at (119, 89) the sum is 0x1834865, which is cut to 0x834865.
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x) surface.row32(y)[x] = static_cast<std::uint32_t>(x * 0x010203 + y * 0x030100) & 0xFFFFFF;  // XRGB
    dc.selectPen(ui::Pen{ui::PS_SOLID, 1, ui::RGB(0x55, 0xAA, 0x0F)});
    selection.enableCopy = [this](bool on) { copyStates.push_back(on); };
  }
  std::vector<std::uint32_t> pixels() const {
    return {surface.data32(), surface.data32() + surface.width() * surface.height()};
  }
  ui::Surface surface;
  ui::DC dc;
  MouseSelection selection;
  std::vector<bool> copyStates;
};

TEST_F(SelectionOverlay, BandsThatEndWithTheirEraseLeaveTheSurfaceAsItWas) {
  struct Case {
    const char* what;
    bool copyMode;
    std::vector<std::pair<int, int>> moves;
    int mode;
  };
  for (const Case& c : {Case{"outline", false, {{50, 40}, {80, 60}, {30, 70}, {5, 5}}, 1},
                        Case{"copy outline", true, {{119, 89}, {0, 0}, {60, 10}}, 1},
                        Case{"drag line", false, {{10, 30}, {10, 12}}, 3}}) {
    SCOPED_TRACE(c.what);
    const auto before = pixels();
    // The fresh object also replaces the fixture's enableCopy callback, so copyStates records
    // nothing here.
    selection = MouseSelection{};
    selection.copyMode = c.copyMode;
    StartRubberBand(dc, selection, 20, 20, c.mode);
    for (auto [x, y] : c.moves) UpdateBand(dc, selection, x, y, c.mode);
    // Without this check the comparison after the erase would also pass if nothing had ever been
    // drawn.
    EXPECT_NE(pixels(), before);
    if (c.mode == 3) {  // a drag line is removed by drawing it again
      // The second drawing cancels the first only in the same mix. The old mix is put back because
      // the cases share the DC.
      const int old = dc.setROP2(OverlayMix(selection));
      DrawBandLines(dc, selection.rubberBand);
      dc.setROP2(old);
    } else {
      // Both outline cases end away from the start row and column, at (5, 5) and (60, 10) against
      // (20, 20), so the band has area and must be accepted.
      ASSERT_TRUE(EndRubberBand(dc, selection));
      EndSelectionOverlay(dc, selection);
    }
    EXPECT_EQ(pixels(), before);
    EXPECT_FALSE(selection.hasSelection);
  }
}

// The band is 50 rows high but starts and ends at x = 30. EndRubberBand must clean up by itself
// here, as no EndSelectionOverlay follows.
TEST_F(SelectionOverlay, AZeroWidthBandLeavesNoSelectionAndCopyGray) {
  const auto before = pixels();
  selection.copyMode = true;
  StartRubberBand(dc, selection, 30, 10);
  UpdateBand(dc, selection, 30, 60, 1);
  EXPECT_FALSE(EndRubberBand(dc, selection));
  EXPECT_FALSE(selection.hasSelection);
  EXPECT_FALSE(selection.copyMode);
  EXPECT_TRUE(copyStates.empty()) << "Copy was never enabled";
  EXPECT_EQ(selection.captureState, 0);
  EXPECT_EQ(pixels(), before);
}

TEST_F(SelectionOverlay, ABandWithAreaBecomesTheNormalisedSelection) {
  selection.copyMode = true;
  StartRubberBand(dc, selection, 70, 60);
  UpdateBand(dc, selection, 20, 15, 1);
  EXPECT_TRUE(EndRubberBand(dc, selection));
  // The drag runs from the lower right to the upper left, so both pairs of coordinates have to be
  // swapped.
  EXPECT_EQ(selection.selection, (OverlayRect{20, 15, 70, 60}));
  EXPECT_EQ(copyStates, std::vector<bool>{true});
  // Points 2 pixels off the left and bottom edges count as near; the centre, 20 from the closest
  // edge, and a point 10 outside do not.
  EXPECT_TRUE(NearSelectionOutline(selection, 22, 40));
  EXPECT_TRUE(NearSelectionOutline(selection, 45, 62));
  EXPECT_FALSE(NearSelectionOutline(selection, 45, 40));
  EXPECT_FALSE(NearSelectionOutline(selection, 10, 40));
  EndSelectionOverlay(dc, selection);
  EXPECT_EQ(copyStates, (std::vector<bool>{true, false}));
  EXPECT_FALSE(selection.copyMode);
}

}  // namespace
}  // namespace kx::acq
