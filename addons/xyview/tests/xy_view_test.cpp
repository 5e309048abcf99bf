// PAIRVIEW's view: the raw-to-pixel mapping, zoom and its limit, the template mapping's guard,
// the grid, the XOR data cursor, the loop's one-shot mode and printing with and without the grid.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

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
  ASSERT_TRUE(ZoomWindow(small, sm[0], 100, 100, 105, 105, 400, 300, false, false, &zoomed));
  EXPECT_EQ(zoomed.right - zoomed.left, 400);
  EXPECT_EQ(zoomed.top - zoomed.bottom, 300);
  EXPECT_EQ((zoomed.left + zoomed.right) / 2, 1102) << "around the rectangle's middle";
  EXPECT_FALSE(ZoomWindow(small, sm[0], 100, 100, 100, 140, 400, 300, false, false, &zoomed)) << "no width";

  const std::vector<GridLine> lines = ScreenGridLines(400, 100);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[37].at, 148);
  EXPECT_FALSE(lines[37].major);
  EXPECT_TRUE(lines[30].major);
}

// Whatever the inversion, the window shown keeps its edges at the plot's edges and its middle at
// the middle: an inverted axis mirrors a zoomed window, it never moves the traces off the plot.
TEST(XyMapping, AnInvertedAxisMirrorsTheWindowShown) {
  ViewWindow zoomed{12000, 3000, 20000, -1000};  // left, top, right, bottom: not around 0
  const Mapping m = WindowMapping(zoomed, 400, 300);
  struct Case {
    bool invertX, invertY;
    int leftEdgeX, rightEdgeX, topEdgeY, bottomEdgeY;
  };
  for (const Case& c : {Case{false, false, 0, 400, 0, 300}, Case{true, false, 400, 0, 0, 300},
                        Case{false, true, 0, 400, 300, 0}, Case{true, true, 400, 0, 300, 0}}) {
    SCOPED_TRACE(testing::Message() << "invert X " << c.invertX << ", Y " << c.invertY);
    const auto at = [&](int vx, int vy) { return MapPoint(m[0], vx, vy, 400, 300, c.invertX, c.invertY); };
    EXPECT_EQ(at(12000, 1000).x, c.leftEdgeX);
    EXPECT_EQ(at(20000, 1000).x, c.rightEdgeX);
    EXPECT_EQ(at(16000, 3000).y, c.topEdgeY);
    EXPECT_EQ(at(16000, -1000).y, c.bottomEdgeY);
    EXPECT_EQ(at(16000, 1000).x, 200);
    EXPECT_EQ(at(16000, 1000).y, 150);
  }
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

// A zoom on mirrored axes takes the values drawn under the rectangle: 20 raw units a pixel
// across and 10 down, from the right edge and from the bottom edge.
TEST_F(XyViewTest, AZoomOnInvertedAxesShowsWhatWasUnderTheRectangle) {
  s_.InvertX = s_.InvertY = 1;
  view_.setViewWindow({12000, 2000, 20000, -1000});
  view_.ComputeMapping();
  const PixelPoint before = MapPoint(view_.mapping()[0], 18000, -200, 400, 300, true, true);
  EXPECT_EQ(before.x, 100);
  EXPECT_EQ(before.y, 80);
  view_.RightDown(50, 40);
  view_.MouseMove(150, 120);
  view_.RightUp(150, 120);
  ASSERT_EQ(view_.zoomCount(), 1);
  const ViewWindow w = view_.viewWindow();
  EXPECT_EQ(w.left, 17000);
  EXPECT_EQ(w.right, 19000);
  EXPECT_EQ(w.bottom, -600);
  EXPECT_EQ(w.top, 200);
  const PixelPoint after = MapPoint(view_.mapping()[0], 18000, -200, 400, 300, true, true);
  EXPECT_EQ(after.x, 200) << "the point at the rectangle's middle is at the plot's middle";
  EXPECT_EQ(after.y, 150);
}

// The values written at the plot's edges are those of the points drawn there, also where the
// view window is narrower than half the plot's pixels (the plot then spans more) and with
// either axis mirrored.
TEST_F(XyViewTest, TheEndValuesNameThePointsDrawnAtTheEdges) {
  view_.Size(1000, 1000);
  view_.setViewWindow({0, 400, 400, 0});  // 400 raw units on 1000 pixels: spans of 500
  view_.ComputeMapping();
  ASSERT_EQ(view_.mapping()[0].xSpan, 500);
  // The texts of every raw value drawn at one pixel column (row) of the plot.
  const auto textsAtX = [&](int x, bool invert) {
    std::set<std::string> texts;
    for (int v = -2000; v <= 2000; ++v)
      if (MapPoint(view_.mapping()[0], v, 0, 1000, 1000, invert, false).x == x) texts.insert(doc_.FormatX(v, true, 0));
    return texts;
  };
  const auto textsAtY = [&](int y, bool invert) {
    std::set<std::string> texts;
    for (int v = -2000; v <= 2000; ++v)
      if (MapPoint(view_.mapping()[0], 0, v, 1000, 1000, false, invert).y == y) texts.insert(doc_.FormatY(v, true, 0));
    return texts;
  };
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "not inverted");
    s_.InvertX = s_.InvertY = invert;
    const XyView::EndTexts e = view_.EndValueTexts();
    EXPECT_EQ(textsAtX(0, invert).count(e.left), 1u) << e.left;
    EXPECT_EQ(textsAtX(1000, invert).count(e.right), 1u) << e.right;
    EXPECT_EQ(textsAtY(0, invert).count(e.top), 1u) << e.top;
    EXPECT_EQ(textsAtY(1000, invert).count(e.bottom), 1u) << e.bottom;
  }
}

}  // namespace
}  // namespace kx::xy
