// What the Qt host adds around the window model, offscreen: a window's own scroll bars (the
// client area gives them room, Qt's bar shows the range and position and sends the user's
// actions as WM_HSCROLL / WM_VSCROLL with lParam 0), tool tips shown by Qt, and buttons held
// down with BM_SETSTATE (text and bitmap buttons) and disabled bitmap buttons drawn differently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>

#include "ui/draw/bitmap_handle.h"
#include "ui/qt/qt_host.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window_decorations.h"

namespace ui {
namespace {

// Drives real host widgets from both sides: window calls go in and the widget's geometry, text or
// pixels are checked, or a Qt action goes in and the window message is checked. Each test starts
// with createView, which makes the top-level window kept in main and a child view inside it; other
// controls use main as their parent, so createView has to come first. The host is a fixture
// member, so it exists before the first window and outlives the cleanup in TearDown.
class WindowDecorationsQtTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    // A tool tip belongs to the whole application, so one left showing would carry over into the
    // next test.
    QToolTip::hideText();
  }
  // A child window of the program's own class, with the scroll bars of `style`.
  HWND createView(DWORD style) {
    WNDCLASS wc;
    wc.lpszClassName = "DecoratedView";
    wc.lpfnWndProc = DefWindowProc;
    // The class stays registered between calls, and createView runs several times in one process,
    // so it is registered only when the lookup fails.
    if (!GetClassInfo(wc.lpszClassName, &wc)) RegisterClass(wc);
    main = test::CreateTestWindow({}, "Decorations", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    return CreateWindow("DecoratedView", "", DWORD{WS_CHILD | WS_VISIBLE} | style, 10, 20, 300, 200, main, 0);
  }
  QScrollBar* barOf(HWND view, Qt::Orientation orientation) {
    // The widget of a view covers only its client area, so the bars are looked for from its
    // parent. The search goes through all descendants and takes the first match, which is clear
    // only while one view there has such a bar.
    for (QScrollBar* bar : host.widgetOf(view)->parentWidget()->findChildren<QScrollBar*>())
      if (bar->orientation() == orientation) return bar;
    return nullptr;
  }
  static QImage shot(QWidget* w) {
    // Pending repaints are handled first, so the picture shows the widget's present state.
    QCoreApplication::processEvents();
    return w->grab().toImage();
  }

  QtHost host;
  HWND main = 0;
};

TEST_F(WindowDecorationsQtTest, WindowScrollBarsTakeRoomAndSendTheirActions) {
  struct Case {
    DWORD style;
    int width, height;  // the client area
    bool horizontal, vertical;
  };
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  // A vertical bar costs width and a horizontal one height: with both, the 300 x 200 view keeps
  // 300 - cx by 200 - cy.
  const Case cases[] = {
      {0, 300, 200, false, false},
      {WS_HSCROLL, 300, 200 - cy, true, false},
      {WS_VSCROLL, 300 - cx, 200, false, true},
      {WS_HSCROLL | WS_VSCROLL, 300 - cx, 200 - cy, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const HWND view = createView(c.style);
    ASSERT_NE(view, 0u);
    RECT client{};
    GetClientRect(view, &client);
    EXPECT_EQ(client.width(), c.width);
    EXPECT_EQ(client.height(), c.height);
    EXPECT_EQ(host.widgetOf(view)->size(), QSize(c.width, c.height)) << "the canvas shows the client area only";
    EXPECT_EQ(barOf(view, Qt::Horizontal) != nullptr, c.horizontal);
    EXPECT_EQ(barOf(view, Qt::Vertical) != nullptr, c.vertical);
    // Destroying the top-level window takes the view with it; main is stale until the next
    // createView.
    DestroyWindow(main);
  }

  const HWND view = createView(WS_HSCROLL);
  SetScrollRange(view, SB_HORZ, 0, 63, FALSE);
  SetScrollPos(view, SB_HORZ, 7, TRUE);
  QScrollBar* bar = barOf(view, Qt::Horizontal);
  ASSERT_NE(bar, nullptr);
  // In the parent's coordinates the view ends at y = 20 + 200 = 220, so a bar cy high starts at
  // 220 - cy.
  EXPECT_EQ(bar->geometry(), QRect(10, 20 + 200 - cy, 300, cy)) << "along the bottom of the window";
  EXPECT_EQ(bar->maximum(), 63);
  EXPECT_EQ(bar->value(), 7);
  // Empties the queue, so that a scroll message found below can only come from the action just
  // triggered.
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  const std::pair<QAbstractSlider::SliderAction, WPARAM> actions[] = {
      {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN}, {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
      {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},   {QAbstractSlider::SliderToMaximum, SB_BOTTOM}};
  for (const auto& [action, code] : actions) {
    bar->triggerAction(action);
    // The message is taken off the queue but not dispatched, leaving nothing behind for the next
    // action to find.
    ASSERT_TRUE(PeekMessage(&m, view, WM_HSCROLL, WM_HSCROLL, PM_REMOVE)) << code;
    EXPECT_EQ(LOWORD(m.wParam), code);
    // Zero marks the window's own bar; a scroll bar control would put its handle here.
    EXPECT_EQ(m.lParam, 0);
  }
}

TEST_F(WindowDecorationsQtTest, ToolTipIsSetOnTheWidgetAndShownByQt) {
  createView(0);
  const HWND button = CreateWindow("Button", "Rec", DWORD{WS_CHILD | WS_VISIBLE}, 10, 240, 40, 20, main, 7);
  SetWindowToolTip(button, "Start/Stop Recording");
  EXPECT_EQ(GetWindowToolTip(button), "Start/Stop Recording");
  QWidget* w = host.widgetOf(button);
  EXPECT_EQ(w->toolTip(), "Start/Stop Recording");
  // Sent directly, this stands for the mouse resting on the button, without waiting for Qt's hover
  // delay.
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(w, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Start/Stop Recording");
  SetWindowToolTip(button, "");
  EXPECT_TRUE(w->toolTip().isEmpty());
}

TEST_F(WindowDecorationsQtTest, PressedAndDisabledButtonsLookDifferent) {
  createView(0);
  const HWND text = CreateWindow("Button", "Grid", DWORD{WS_CHILD | WS_VISIBLE}, 10, 240, 40, 24, main, 7);
  auto picture = std::make_shared<Surface>(Surface::colour(12, 12));
  for (int y = 2; y < 10; ++y)
    for (int x = 2; x < 10; ++x) picture->setPixel(x, y, 0xFF0000);
  const HBITMAP image = CreateBitmapHandle(picture);
  const HWND bitmap = CreateWindow("Button", "", DWORD{WS_CHILD | WS_VISIBLE} | BS_BITMAP, 60, 240, 24, 24, main, 8);
  SendMessage(bitmap, BM_SETIMAGE, 0, static_cast<LPARAM>(image));
  test::DrainMessages();
  for (HWND b : {text, bitmap}) {
    SCOPED_TRACE(b == text ? "text" : "bitmap");
    const QImage up = shot(host.widgetOf(b));
    SendMessage(b, BM_SETSTATE, 1, 0);
    test::DrainMessages();
    const QImage down = shot(host.widgetOf(b));
    EXPECT_NE(up, down) << "the pressed look";
    // The cast is unchecked, so it is made only for the text button.
    if (b == text) { EXPECT_TRUE(static_cast<QPushButton*>(host.widgetOf(b))->isDown()); }
    SendMessage(b, BM_SETSTATE, 0, 0);
    test::DrainMessages();
    // Releasing must bring back exactly the same pixels, so the pressed look leaves no trace.
    EXPECT_EQ(shot(host.widgetOf(b)), up);
  }
  const QImage enabled = shot(host.widgetOf(bitmap));
  EnableWindow(bitmap, FALSE);
  test::DrainMessages();
  const QImage disabled = shot(host.widgetOf(bitmap));
  EXPECT_NE(enabled, disabled);
  // A 12 x 12 picture centred in a 24 x 24 button starts at 6, so this is picture pixel (6, 6),
  // inside the red square from 2 to 9. The mask drops the alpha byte.
  EXPECT_EQ(disabled.pixel(12, 12) & 0xFFFFFF, 0x808080u) << "the image in grey";
  DeleteBitmapHandle(image);
}

}  // namespace
}  // namespace ui
