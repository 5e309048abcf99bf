// PAIRVIEW's view: the raw-to-pixel mapping, zoom and its limit, the template mapping's guard,
// the grid, the XOR data cursor, the loop's one-shot mode and printing with and without the grid.
#include <gtest/gtest.h>

#include <memory>

#include "addons/framework/doc_view.h"
#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_view.h"
#include "ui/draw/print_job.h"
#include "ui/host/scripted_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/controls.h"
#include "ui/window/messages.h"
#include "ui/window/window_surface.h"

namespace kx::xy {
namespace {

TEST(XyMapping, DefaultWindowZoomWindowAndGridLines) {
  ViewWindow full{-32768, 32768, 32768, -32768};
  const Mapping m = WindowMapping(full, 400, 300);
  EXPECT_EQ(m[0].xSpan, 65536);
  EXPECT_EQ(m[0].xCentre, 0);
  EXPECT_EQ(MapPoint(m[0], 16384, 0, 400, 300, false, false).x, 300);
  EXPECT_EQ(MapPoint(m[0], 16384, 0, 400, 300, true, false).x, 100);
  EXPECT_EQ(MapPoint(m[0], 0, 16384, 400, 300, false, false).y, 75);
  EXPECT_EQ(MapPoint(m[0], 0, 16384, 400, 300, false, true).y, 225);

  ViewWindow small{1000, 2300, 1400, 2000};  // 400 x 300 raw units on a 400 x 300 plot
  const Mapping sm = WindowMapping(small, 400, 300);
  ViewWindow zoomed;
  ASSERT_TRUE(ZoomWindow(small, sm[0], 100, 100, 105, 105, 400, 300, &zoomed));
  EXPECT_EQ(zoomed.right - zoomed.left, 400);
  EXPECT_EQ(zoomed.top - zoomed.bottom, 300);
  EXPECT_EQ((zoomed.left + zoomed.right) / 2, 1102) << "around the rectangle's middle";
  EXPECT_FALSE(ZoomWindow(small, sm[0], 100, 100, 100, 140, 400, 300, &zoomed)) << "no width";

  const std::vector<GridLine> lines = ScreenGridLines(400, 100);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[37].at, 148);
  EXPECT_FALSE(lines[37].major);
  EXPECT_TRUE(lines[30].major);
}

class XyViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetHost(&host_);
    test::HeaderFields fields{{1, 2, 3}};
    driver_.header = test::MakeHeader(fields);
    driver_.ring.resize(3000);
    for (std::size_t i = 0; i < driver_.ring.size(); ++i)
      driver_.ring[i] = static_cast<std::int16_t>((i % 3 == 0 ? 40 : -30) * static_cast<int>(i % 500));
    doc_.showMessage = [this](const std::string& t, bool forced) { view_.ShowMessage(t, forced); };
    addons::Frame::Options o;
    o.className = "XyViewTestFrame";
    o.statusPanes = 4;
    frame_ = std::make_unique<addons::Frame>(o, doc_, view_);
    ASSERT_TRUE(frame_->Create(0, 0, 640, 520));
    doc_.ReadConfiguration();
    ASSERT_TRUE(doc_.IsConfigValid());
    view_.Size(400, 300);
  }
  void TearDown() override {
    frame_.reset();
    ui::MSG quit;  // the frame's end posts a quit: it is this test's, not the next one's
    while (ui::PeekMessage(&quit, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&quit);
    ui::SetHost(nullptr);
  }
  std::vector<std::uint32_t> windowPixels() {
    const ui::Surface* s = ui::GetWindowSurface(view_.hwnd());
    return std::vector<std::uint32_t>(s->data32(), s->data32() + s->width() * s->height());
  }

  ui::ScriptedHost host_;
  XySettings s_;
  test::FakeDriver driver_;
  XyDoc doc_{s_, driver_};
  XyView view_{doc_, s_};
  std::unique_ptr<addons::Frame> frame_;
};

TEST_F(XyViewTest, MaxZoomLevelOneAllowsOneZoomUntilZoomOut) {
  s_.MaxZoomLevel = 1;
  view_.RightDown(100, 100);
  view_.MouseMove(200, 180);
  view_.RightUp(200, 180);
  EXPECT_EQ(view_.zoomCount(), 1);
  const ViewWindow once = view_.viewWindow();
  EXPECT_EQ(once.left, -32768 + 100 * 65536 / 400);
  view_.RightDown(10, 10);
  view_.RightUp(50, 50);
  EXPECT_EQ(view_.zoomCount(), 1);
  EXPECT_EQ(view_.viewWindow().left, once.left) << "the second zoom did nothing";
  view_.ZoomOut();
  EXPECT_EQ(view_.zoomCount(), 0);
  EXPECT_FALSE(view_.zoomed());
  EXPECT_EQ(view_.viewWindow().left, s_.ViewBoxLeft);
}

TEST_F(XyViewTest, ATemplateOfNoSpanIsReportedAndMapsWithSpanOne) {
  s_.UseTemplate = 1;
  s_.TemplateMinX = s_.TemplateMaxX = 2;
  view_.ComputeMapping();
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, kTemplateTooSmall);
  EXPECT_EQ(host_.boxes()[0].request.caption, "Kivrel RUDE");
  EXPECT_EQ(view_.mapping()[0].xSpan, 1);
  EXPECT_NE(view_.mapping()[0].ySpan, 1);
}

TEST_F(XyViewTest, TheGridBitmapHasDottedMinorAndSolidMajorLines) {
  view_.RedrawGridBitmap();
  view_.Redraw();
  const ui::Surface& plot = *view_.plotBitmap();
  const std::uint32_t axes = 0xFF0000, back = 0xFFFFFF;  // palette 2 (red) on 15 (white), as XRGB
  EXPECT_EQ(plot.row32(1)[4] & 0xFFFFFF, back) << "minor line at x = 4: a pixel every other row";
  EXPECT_EQ(plot.row32(2)[4] & 0xFFFFFF, axes);
  EXPECT_EQ(plot.row32(1)[40] & 0xFFFFFF, axes) << "every tenth line is solid";
  EXPECT_EQ(plot.row32(1)[6] & 0xFFFFFF, back) << "no line between";
}

TEST_F(XyViewTest, GoInOneShotModeTakesOneFrameAndTheCursorIsAnXorCross) {
  s_.Loop = 0;
  view_.Go();
  EXPECT_FALSE(view_.running()) << "one frame, then stopped";
  ASSERT_TRUE(doc_.DataPresent());
  EXPECT_EQ(view_.scrollMax(), s_.XYDepth - 1);
  const std::vector<std::uint32_t> before = windowPixels();
  view_.CursorCommand(0);
  EXPECT_TRUE(view_.cursorShown());
  EXPECT_NE(windowPixels(), before);
  view_.Scroll(ui::SB_PAGEDOWN, 0);
  EXPECT_EQ(view_.cursorPos(), 5);
  view_.Scroll(ui::SB_TOP, 0);
  EXPECT_EQ(view_.cursorPos(), 0) << "kept within the range";
  EXPECT_EQ(doc_.CursorIndex(), 0);
  view_.CursorCommand(0);  // the same group again: off
  EXPECT_FALSE(view_.cursorShown());
  EXPECT_EQ(windowPixels(), before) << "drawing the cross twice restores the pixels";
}

TEST_F(XyViewTest, TheCursorReachesTheLastPointOfTheDeepestTrail) {
  driver_.ring.assign(3 * 2 * 2048, 8);
  s_.XYDepth = 2048;
  s_.Loop = 0;
  doc_.ReadConfiguration();
  view_.Go();
  view_.CursorCommand(0);
  view_.Scroll(ui::SB_THUMBPOSITION, 5000);
  EXPECT_EQ(view_.cursorPos(), 2047);
  view_.Scroll(ui::SB_BOTTOM, 0);
  EXPECT_EQ(view_.cursorPos(), 2047);
}

TEST_F(XyViewTest, PrintingAddsLabelsOnlyWithTheGrid) {
  s_.Loop = 0;
  view_.Go();
  const ui::PrinterMetrics metrics = ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25);
  const auto below = [&](bool grid) {
    s_.Grid = grid;
    ui::MemoryPrintSink sink;
    ui::PrintJob job(metrics, sink);
    job.StartDoc("xy");
    job.StartPage();
    view_.PrintPage(job.dc());
    const ui::Surface page = job.page();
    job.EndPage();
    job.EndDoc();
    // Pixels under the printed plot that are not the background: the plot is the page less a
    // text margin, snapped to the grid (XStep x u by YStep x u) when the grid is drawn.
    const ui::Size text = job.dc().getTextExtent("YWWWW");
    const int plotHeight = page.height() - 80 * (text.cy / 10 + 1);
    const int u = std::min((page.width() - text.cx) / s_.XStep, plotHeight / s_.YStep);
    int ink = 0;
    for (int y = (grid ? s_.YStep * u : plotHeight) + 2; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) ink += (page.row32(y)[x] & 0xFFFFFF) != 0xFFFFFF;
    return ink;
  };
  EXPECT_EQ(below(false), 0) << "no labels, unit line or remarks";
  EXPECT_GT(below(true), 0);
  EXPECT_EQ(view_.plotWidth(), 400) << "the screen plot size is back";
}

}  // namespace
}  // namespace kx::xy
