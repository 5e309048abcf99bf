// Window surfaces through the Qt host offscreen: the PNG of a window holds exactly the pixels its
// procedure drew, its owner-drawn list, its bitmap button and a static control its program
// paints included; clicks on the owner-drawn list select the item under the mouse; a paint and
// a scroll of a column ring show again only what they drew, and what Qt shows stays the store's
// picture, across ring scrolls, whole copies, a caret and an expose.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

#include "platform/folders.h"
#include "ui/draw/bitmap_handle.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/qt_widgets.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

constexpr int kList = 40;
constexpr int kButton = 41;
constexpr int kItemHeight = 12;

class WindowSurfaceQtTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }

  // A window that paints a picture, with an owner-drawn list at (200, 10) and a bitmap
  // button at (200, 100).
  HWND createWindow() {
    HWND w = test::CreateTestWindow([this](HWND h, UINT m, WPARAM wp, LPARAM l) -> LRESULT {
      switch (m) {
        case WM_PAINT: {
          PAINTSTRUCT ps;
          DC* dc = BeginPaint(h, &ps);
          dc->fillRect(Rect{0, 0, 1000, 1000}, Brush::solid(RGB(0, 0, 0x40)));
          dc->fillRect(Rect{20, 30, 70, 50}, Brush::solid(RGB(0xC0, 0x20, 0x20)));
          dc->selectPen(Pen{PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF)});
          dc->moveTo(0, 0);
          dc->lineTo(150, 120);
          dc->setTextColor(RGB(0xFF, 0xFF, 0));
          dc->setBkMode(TRANSPARENT);
          dc->textOut(10, 130, "Ch 1");
          EndPaint(h, &ps);
          return 0;
        }
        case WM_MEASUREITEM:
          reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = kItemHeight;
          return TRUE;
        case WM_DRAWITEM: {
          auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
          if (d->itemID == 0xFFFFFFFF) return TRUE;
          ColorRef c = (d->itemState & ODS_SELECTED) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x20, static_cast<uint8_t>(0x40 * d->itemID), 0x20);
          d->hDC->fillRect(Rect{d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom}, Brush::solid(c));
          return TRUE;
        }
        case WM_COMMAND:
          if (LOWORD(wp) == kList) listNotes.push_back(HIWORD(wp));
          return 0;
        default: return test::kDefault;
      }
    }, "Surface", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    list = CreateWindow("ListBox", "", DWORD{WS_CHILD | WS_VISIBLE} | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 200, 10, 80, 60, w,
                        static_cast<HMENU>(kList));
    for (int i = 0; i < 3; ++i) SendMessage(list, LB_ADDSTRING, 0, 100 + i);
    auto picture = std::make_shared<Surface>(8, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) picture->setPixel(x, y, static_cast<uint32_t>(0x40 + x * 0x100000 + y * 0x2000));
    bitmap = CreateBitmapHandle(picture);
    button = CreateWindow("Button", "", DWORD{WS_CHILD | WS_VISIBLE} | BS_BITMAP, 200, 100, 20, 16, w,
                          static_cast<HMENU>(kButton));
    SendMessage(button, BM_SETIMAGE, 0, static_cast<LPARAM>(bitmap));
    test::DrainMessages();
    return w;
  }

  // Every pixel of the window's store equals the PNG at the window's place in it.
  static void expectShows(const QImage& shot, HWND hwnd, POINT at) {
    Surface* s = GetWindowSurface(hwnd, false);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < s->height(); ++y)
      for (int x = 0; x < s->width(); ++x)
        ASSERT_EQ(shot.pixel(at.x + x, at.y + y) & 0xFFFFFF, s->pixel(x, y)) << x << "," << y;
  }

  QtHost host;
  HWND list = 0, button = 0;
  HBITMAP bitmap = 0;
  std::vector<WORD> listNotes;
};

TEST_F(WindowSurfaceQtTest, SavedPngShowsTheDrawnPixelsOfTheWindowAndItsDrawnControls) {
  HWND w = createWindow();
  ASSERT_TRUE(host.saveWindowPng(w, plat::TempFolder() + "ui_window_surface.png"));
  QImage shot = QImage(QString::fromStdString(plat::TempFolder() + "ui_window_surface.png")).convertToFormat(QImage::Format_RGB32);
  RECT client;
  GetClientRect(w, &client);
  ASSERT_EQ(shot.width(), client.width());
  ASSERT_EQ(shot.height(), client.height());
  Surface* store = GetWindowSurface(w, false);
  ASSERT_NE(store, nullptr);
  // The picture itself (children aside).
  EXPECT_EQ(store->pixel(30, 40), 0xC02020u);
  EXPECT_EQ(store->pixel(4, 3), 0xFFFFFFu);  // on the line
  for (int y = 0; y < client.height(); ++y) {
    for (int x = 0; x < client.width(); ++x) {
      bool inChild = (x >= 200 && x < 280 && y >= 10 && y < 70) || (x >= 200 && x < 220 && y >= 100 && y < 116);
      if (inChild) continue;
      ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, store->pixel(x, y)) << x << "," << y;
    }
  }
  expectShows(shot, list, POINT{200, 10});
  expectShows(shot, button, POINT{200, 100});
  EXPECT_EQ(shot.pixel(200 + 5, 10 + kItemHeight + 5) & 0xFFFFFF, 0x204020u);  // item 1
  EXPECT_EQ(shot.pixel(200 + 6 + 2, 100 + 5 + 3) & 0xFFFFFF, 0x200040u + 0x2000u * 3);  // bitmap (2, 3)
}

TEST_F(WindowSurfaceQtTest, ClicksOnTheOwnerDrawnListSelectTheItemUnderTheMouse) {
  createWindow();
  QWidget* widget = host.widgetOf(list);
  ASSERT_NE(widget, nullptr);
  auto click = [&](QEvent::Type type, int y) {
    QMouseEvent press(type, QPointF(10, y), widget->mapToGlobal(QPointF(10, y)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    test::DrainMessages();
  };
  click(QEvent::MouseButtonPress, kItemHeight * 2 + 3);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), list);
  click(QEvent::MouseButtonDblClick, kItemHeight + 1);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(listNotes, (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
  click(QEvent::MouseButtonPress, 59);  // below the last item: nothing
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
  // The selected item was drawn again at once.
  EXPECT_EQ(GetWindowSurface(list, false)->pixel(5, kItemHeight + 2), 0xFFFFFFu);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST_F(WindowSurfaceQtTest, StaticControlPaintedByItsProgramShowsItsPixels) {
  HWND w = createWindow();
  HWND picture = CreateWindow("Static", "", DWORD{WS_CHILD | WS_VISIBLE}, 10, 150, 40, 20, w, static_cast<HMENU>(42));
  HWND plain = CreateWindow("Static", "Label", DWORD{WS_CHILD | WS_VISIBLE}, 60, 150, 40, 20, w, static_cast<HMENU>(43));
  test::DrainMessages();
  EXPECT_NE(qobject_cast<QLabel*>(host.widgetOf(picture)), nullptr);
  static WNDPROC staticProc;
  staticProc = SubclassWindow(picture, [](HWND h, UINT m, WPARAM wp, LPARAM l) -> LRESULT {
    if (m != WM_PAINT) return CallWindowProc(staticProc, h, m, wp, l);
    PAINTSTRUCT ps;
    DC* dc = BeginPaint(h, &ps);
    dc->fillRect(Rect{0, 0, 40, 20}, Brush::solid(RGB(0x10, 0x90, 0x10)));
    dc->frameRect(Rect{0, 0, 40, 20}, Brush::solid(RGB(0, 0, 0)));
    EndPaint(h, &ps);
    return 0;
  });
  InvalidateRect(picture, nullptr, TRUE);
  test::DrainMessages();
  EXPECT_EQ(qobject_cast<QLabel*>(host.widgetOf(picture)), nullptr);
  EXPECT_NE(qobject_cast<QLabel*>(host.widgetOf(plain)), nullptr);  // statics that draw nothing stay labels
  ASSERT_TRUE(host.saveWindowPng(w, plat::TempFolder() + "ui_window_surface_static.png"));
  QImage shot = QImage(QString::fromStdString(plat::TempFolder() + "ui_window_surface_static.png")).convertToFormat(QImage::Format_RGB32);
  expectShows(shot, picture, POINT{10, 150});
  EXPECT_EQ(shot.pixel(10 + 5, 150 + 5) & 0xFFFFFF, 0x109010u);
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// The rectangles a widget is asked to paint.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// What Qt's own store shows of a window's canvas (offscreen: the window's backing store) is the
// window's picture in its top-left 180 x 100 pixels, with the caret inverted where it is shown.
void ExpectQtShowsTheStore(const QtHost& host, HWND w, const char* when) {
  auto* frame = static_cast<qthost::Frame*>(host.widgetOf(w));
  QWidget* canvas = frame->canvas();
  const QPoint at = canvas->mapTo(frame, QPoint(0, 0));
  const QImage shown = QGuiApplication::primaryScreen()
                           ->grabWindow(frame->winId(), at.x(), at.y(), 180, 100)
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), 180) << when;
  std::vector<std::uint32_t> picture(180 * 100);
  GetWindowSurface(w, false)->readPicture(Rect{0, 0, 180, 100}, picture.data(), 180);
  const CaretState caret = GetCaretState();
  const bool caretShown = caret.owner == w && caret.hideCount == 0 && (caret.blinkOn || caret.blinkFrozen);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 180; ++x) {
      const bool inCaret = caretShown && x >= caret.pos.x && x < caret.pos.x + std::max(1, caret.size.cx) &&
                           y >= caret.pos.y && y < caret.pos.y + caret.size.cy;
      const std::uint32_t expected = picture[std::size_t(y) * 180 + x] ^ (inCaret ? 0xFFFFFFu : 0u);
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, expected) << when << " " << x << "," << y;
    }
}

// A picture to scroll in, as the live display keeps its plot off the screen.
Surface ScrollSource() {
  Surface source = Surface::colour(200, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 200; ++x) source.setPixel(x, y, static_cast<std::uint32_t>(0x030507 * (x + 3 * y)));
  return source;
}

TEST_F(WindowSurfaceQtTest, APaintAndARingScrollShowAgainOnlyWhatTheyDrewAndQtShowsTheStore) {
  HWND w = createWindow();
  auto* frame = static_cast<qthost::Frame*>(host.widgetOf(w));
  QWidget* canvas = frame->canvas();
  host.poll();
  PaintLog log(canvas);

  // A paint of a small invalid area: that area, not the whole canvas.
  const RECT small{40, 20, 60, 30};
  InvalidateRect(w, &small, FALSE);
  test::DrainMessages();
  host.poll();
  EXPECT_EQ(log.painted.boundingRect(), QRect(40, 20, 20, 10));
  ExpectQtShowsTheStore(host, w, "after the paint");

  // Scrolls of a column ring drawn through a kept context, as the live display draws.
  Surface source = ScrollSource();
  DC sourceDc(source);
  const Rect band{10, 5, 170, 95};
  for (int n : {7, 30, 1, 159, 12, 64, 40}) {
    SCOPED_TRACE(n);
    log.painted = QRegion();
    DC* dc = GetDC(w);
    dc->scrollLeftFrom(band, n, sourceDc, n % 5, n % 3);
    ReleaseDC(w, dc);
    host.poll();
    QCoreApplication::processEvents();
    // Nothing beyond the columns that came in is painted again (where Qt's store takes them
    // straight, nothing at all).
    EXPECT_TRUE((log.painted - QRect(band.right - n, band.top, n, band.height())).isEmpty());
    ASSERT_TRUE(GetWindowSurface(w, false)->ringPending());
    ExpectQtShowsTheStore(host, w, "after a ring scroll");
  }
}

// Ring scrolls mixed with whole-plot copies (the window then keeps no ring), a caret shown over
// the scrolled part and hidden again, a part of the window exposed, and a paint over the ring
// that Qt has yet to show when the ring scrolls: after each step Qt shows the window's picture.
TEST_F(WindowSurfaceQtTest, QtShowsTheStoreAcrossRingScrollsWholeCopiesACaretAndAnExpose) {
  HWND w = createWindow();
  SetFocus(w);
  FreezeCaretBlink(true);
  host.poll();
  Surface source = ScrollSource();
  DC sourceDc(source);
  const Rect band{10, 5, 170, 95};
  enum class Step { scroll, wholeCopy, caretOn, caretOff, expose, paintThenScroll };
  const struct {
    Step step;
    int n;
  } steps[] = {{Step::scroll, 9},     {Step::wholeCopy, 3}, {Step::scroll, 16}, {Step::paintThenScroll, 6},
               {Step::scroll, 8},     {Step::paintThenScroll, 70},                  {Step::caretOn, 0},
               {Step::scroll, 25},    {Step::wholeCopy, 7}, {Step::scroll, 4},  {Step::expose, 0},
               {Step::scroll, 33},    {Step::caretOff, 0},  {Step::scroll, 1},  {Step::wholeCopy, 11},
               {Step::expose, 0},     {Step::scroll, 50}};
  int turn = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << turn++);
    DC* dc = GetDC(w);
    switch (s.step) {
      case Step::scroll: dc->scrollLeftFrom(band, s.n, sourceDc, s.n % 5, s.n % 3); break;
      case Step::wholeCopy: dc->bitBlt(band.left, band.top, band.width(), band.height(), &sourceDc, s.n, 1, SRCCOPY); break;
      case Step::caretOn:
        CreateCaret(w, 2, 14);
        SetCaretPos(150, 40);  // over the part that scrolls
        ShowCaret(w);
        break;
      case Step::caretOff: HideCaret(w); break;
      case Step::expose: {
        const RECT part{100, 30, 175, 60};
        InvalidateRect(w, &part, FALSE);
        break;
      }
      case Step::paintThenScroll: {
        // The paint's repaint is left to Qt's loop; the scroll comes before the loop's next pass.
        const RECT part{30, 20, 120, 70};
        InvalidateRect(w, &part, FALSE);
        UpdateWindow(w);
        dc->scrollLeftFrom(band, s.n, sourceDc, s.n % 5, s.n % 3);
        break;
      }
    }
    ReleaseDC(w, dc);
    // The caret shows and goes with its blink, which asks the host to show the window again.
    if (s.step == Step::caretOn || s.step == Step::caretOff) host.windowInvalidated(w);
    test::DrainMessages();
    host.poll();
    QCoreApplication::processEvents();
    if (s.step != Step::caretOn && s.step != Step::caretOff && s.step != Step::expose) {
      ASSERT_EQ(GetWindowSurface(w, false)->ringPending(), s.step != Step::wholeCopy);
    }
    ExpectQtShowsTheStore(host, w, "after the step");
  }
  DestroyCaret();
  FreezeCaretBlink(false);
}

}  // namespace
}  // namespace ui
