// Window surfaces: what a window procedure draws through BeginPaint or GetDC is what the window
// painter presents, clipped to the paint rectangle; resizing keeps the pixels and invalidates the
// grown part (or all of it for redraw classes); scrolling moves the pixels and invalidates the
// uncovered strip; a class's own context keeps its state; counters see what reached the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/window_surface.h"
#include "ui/draw/gdi_handles.h"

namespace ui {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A window class of the given style whose procedure calls the test's handler.
class SurfaceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }

  HWND create(UINT classStyle, int width = 120, int height = 80) {
    static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>* current = nullptr;
    current = &handler;
    std::string name = "SurfaceTest" + std::to_string(classStyle);
    WNDCLASS wc;
    if (!GetClassInfo(name, &wc)) {
      wc.lpszClassName = name;
      wc.style = classStyle;
      wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (*current) {
          LRESULT r = (*current)(h, m, w, l);
          if (r != test::kDefault) return r;
        }
        return DefWindowProc(h, m, w, l);
      };
      RegisterClass(wc);
    }
    // A child-less popup without frame: the client is the whole window.
    return CreateWindow(name, "surface", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0);
  }

  // The window's image as the host gets it through the window painter.
  std::vector<uint32_t> image(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    std::vector<uint32_t> pixels(static_cast<size_t>(client.width() * client.height()), 0x123456);
    GetWindowPainter()(hwnd, pixels.data(), client.width(), client.height(), client.width());
    return pixels;
  }

  static RECT updateRect(HWND hwnd) {
    RECT r;
    GetUpdateRect(hwnd, &r, FALSE);
    return r;
  }

  ScriptedHost host;
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler;
};

// An expected image: `base` everywhere, `colour` inside `r`.
std::vector<uint32_t> Expected(int w, int h, uint32_t base, const RECT& r, uint32_t colour) {
  std::vector<uint32_t> out(static_cast<size_t>(w * h), base);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out[static_cast<size_t>(y * w + x)] = colour;
  return out;
}

TEST_F(SurfaceTest, PaintDrawsThroughBeginPaintClippedToTheInvalidArea) {
  ColorRef fill = RGB(0, 0, 0xFF);
  std::vector<RECT> painted;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_PAINT) return test::kDefault;
    PAINTSTRUCT ps;
    DC* dc = BeginPaint(h, &ps);
    EXPECT_EQ(dc, ps.hdc);
    painted.push_back(ps.rcPaint);
    // Draws everywhere: only the paint rectangle may change.
    dc->fillRect(Rect{-5, -5, 500, 500}, Brush::solid(fill));
    EndPaint(h, &ps);
    return 0;
  };
  HWND w = create(0);
  test::DrainMessages();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], (RECT{0, 0, 120, 80}));
  EXPECT_EQ(image(w), Expected(120, 80, 0x0000FF, RECT{}, 0));

  fill = RGB(0xFF, 0, 0);
  RECT part{10, 20, 30, 25};
  InvalidateRect(w, &part, TRUE);
  test::DrainMessages();
  EXPECT_EQ(image(w), Expected(120, 80, 0x0000FF, part, 0xFF0000));
  // A paint that finds nothing invalid draws nothing.
  fill = RGB(0, 0xFF, 0);
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(image(w), Expected(120, 80, 0x0000FF, part, 0xFF0000));
}

// Each kind of drawing reports the part it stored, and that part presented alone is what the
// whole window shows there (hosts repaint only it).
TEST_F(SurfaceTest, DrawingReportsOnlyThePartItChanged) {
  struct Case {
    const char* name;
    std::function<void(DC&)> draw;
    RECT damage;
  };
  const std::vector<Case> cases = {
      {"fill", [](DC& dc) {
         const RECT r{10, 20, 30, 25};
         HBRUSH b = CreateSolidBrush(RGB(0, 0, 0xFF));
         FillRect(&dc, &r, b);
         DeleteObject(b);
       }, RECT{10, 20, 30, 25}},
      {"line", [](DC& dc) { dc.moveTo(2, 3); dc.lineTo(40, 3); }, RECT{2, 3, 40, 4}},
      {"pixel", [](DC& dc) { dc.setPixel(7, 9, RGB(0xFF, 0, 0)); }, RECT{7, 9, 8, 10}},
      {"scroll", [](DC& dc) {
         const RECT r{20, 10, 60, 30};
         ScrollDC(&dc, -4, 0, &r, &r, nullptr);
       }, RECT{20, 10, 56, 30}},
      {"blit past the edge", [](DC& dc) {
         Surface picture(16, 8);
         picture.clear(0x00AA55);
         DC memory(picture);
         dc.bitBlt(110, 76, 16, 8, &memory, 0, 0, SRCCOPY);
       }, RECT{110, 76, 120, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = create(0);
    test::DrainMessages();
    DC* dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    // A picture to scroll: stripes that differ in every column.
    for (int x = 0; x < 120; ++x) {
      const RECT column{x, 0, x + 1, 80};
      HBRUSH b = CreateSolidBrush(RGB(x, 255 - x, x / 2));
      FillRect(dc, &column, b);
      DeleteObject(b);
    }
    EXPECT_EQ(TakeDrawnWindows(), (std::vector<DrawnWindow>{{w, RECT{0, 0, 120, 80}}}));
    c.draw(*dc);
    ReleaseDC(w, dc);
    EXPECT_EQ(TakeDrawnWindows(), (std::vector<DrawnWindow>{{w, c.damage}}));

    const auto whole = image(w);
    const RECT& d = c.damage;
    std::vector<uint32_t> part(static_cast<size_t>(d.width() * d.height()), 0x123456);
    PresentWindowSurfaceArea(w, d, part.data(), d.width());
    for (int y = d.top; y < d.bottom; ++y)
      for (int x = d.left; x < d.right; ++x)
        ASSERT_EQ(part[static_cast<size_t>((y - d.top) * d.width() + x - d.left)],
                  whole[static_cast<size_t>(y * 120 + x)]) << x << "," << y;
    DestroyWindow(w);
  }
}

TEST_F(SurfaceTest, DrawingOutsidePaintReachesTheWindowAndIsCounted) {
  HWND w = create(0);
  test::DrainMessages();
  Surface* store = GetWindowSurface(w, false);
  EXPECT_EQ(store, nullptr);  // a window that never drew has no store
  EXPECT_TRUE(TakeDrawnWindows().empty());

  Surface picture(16, 8);
  picture.clear(0x00AA55);
  DC memory(picture);
  DC* dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  store = GetWindowSurface(w, false);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->isWindowStore());
  EXPECT_EQ(store->width(), 120);
  store->resetCounters();
  dc->bitBlt(5, 6, 16, 8, &memory, 0, 0, SRCCOPY);
  dc->bitBlt(110, 76, 16, 8, &memory, 0, 0, SRCCOPY);  // 10 x 4 of it inside the client
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  EXPECT_EQ(ReleaseDC(w, dc), 0);  // released once
  EXPECT_EQ(store->counters().blits, 2u);
  EXPECT_EQ(store->counters().pixelsToWindow, 16u * 8u + 10u * 4u);
  // Not painted through WM_PAINT: the host learns of it on its next turn, once.
  EXPECT_EQ(TakeDrawnWindows(), (std::vector<DrawnWindow>{{w, RECT{5, 6, 120, 80}}}));
  EXPECT_TRUE(TakeDrawnWindows().empty());
  auto shot = image(w);
  auto expected = Expected(120, 80, kWhite, RECT{5, 6, 21, 14}, 0x00AA55);
  for (int y = 76; y < 80; ++y)
    for (int x = 110; x < 120; ++x) expected[static_cast<size_t>(y * 120 + x)] = 0x00AA55;
  EXPECT_EQ(shot, expected);
}

TEST_F(SurfaceTest, ResizeKeepsThePixelsAndInvalidatesWhatGrew) {
  struct Case {
    UINT classStyle;
    int width, height;
    RECT invalid;
  };
  const Case cases[] = {
      {0, 150, 80, RECT{120, 0, 150, 80}},              // wider: the new columns
      {0, 120, 100, RECT{0, 80, 120, 100}},             // taller: the new rows
      {0, 100, 60, RECT{}},                             // smaller: nothing to paint
      {CS_HREDRAW, 150, 80, RECT{0, 0, 150, 80}},       // width redraw class
      {CS_HREDRAW, 120, 100, RECT{0, 80, 120, 100}},    // ... only for width changes
      {CS_VREDRAW, 120, 60, RECT{0, 0, 120, 60}},       // height redraw class, even smaller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.classStyle) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    SIZE storeAtSize{};
    handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
      if (m == WM_SIZE) {
        if (Surface* s = GetWindowSurface(h, false)) storeAtSize = SIZE{s->width(), s->height()};
      }
      if (m != WM_PAINT) return test::kDefault;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps)->fillRect(Rect{0, 0, 1000, 1000}, Brush::solid(RGB(0, 0, 0x80)));
      EndPaint(h, &ps);
      return 0;
    };
    HWND w = create(c.classStyle);
    test::DrainMessages();
    MoveWindow(w, 0, 0, c.width, c.height, FALSE);
    EXPECT_EQ(updateRect(w), c.invalid);
    EXPECT_EQ(storeAtSize.cx, c.width);
    EXPECT_EQ(storeAtSize.cy, c.height);
    // Kept pixels are the old picture; grown ones white until painted.
    std::vector<uint32_t> shot = image(w);
    RECT old{0, 0, std::min(c.width, 120), std::min(c.height, 80)};
    EXPECT_EQ(shot, Expected(c.width, c.height, kWhite, old, 0x000080));
    DestroyWindow(w);
  }
}

// A picture whose pixel (x, y) tells where it was drawn.
uint32_t Marker(int x, int y) { return static_cast<uint32_t>((x << 8) | y); }

TEST_F(SurfaceTest, ScrollWindowMovesThePixelsAndInvalidatesTheUncoveredStrip) {
  HWND w = create(0);
  test::DrainMessages();
  Surface* store = GetWindowSurface(w);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) store->setPixel(x, y, Marker(x, y));
  store->resetCounters();

  EXPECT_TRUE(ScrollWindow(w, -16, 0, nullptr, nullptr));
  EXPECT_EQ(store->counters().scrolls, 1u);
  EXPECT_EQ(updateRect(w), (RECT{104, 0, 120, 80}));
  for (int y = 0; y < 80; y += 7)
    for (int x = 0; x < 104; ++x) ASSERT_EQ(store->pixel(x, y), Marker(x + 16, y)) << x << "," << y;

  // Within a rectangle: the rest stays; a pending invalid area inside moves with the content.
  ValidateRect(w, nullptr);
  RECT pending{50, 30, 60, 35};
  InvalidateRect(w, &pending, FALSE);
  RECT band{0, 30, 120, 70};
  EXPECT_TRUE(ScrollWindow(w, 0, 10, &band, &band));
  EXPECT_EQ(updateRect(w), (RECT{0, 30, 120, 45}));  // uncovered rows 30-39, moved pending 40-44
  EXPECT_EQ(store->pixel(3, 50), Marker(3 + 16, 40));
  EXPECT_EQ(store->pixel(3, 29), Marker(3 + 16, 29));
  EXPECT_EQ(store->pixel(3, 70), Marker(3 + 16, 70));
}

TEST_F(SurfaceTest, OwnContextKeepsItsStateAndScrollsWithoutInvalidating) {
  int paints = 0;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_PAINT) return test::kDefault;
    PAINTSTRUCT ps;
    DC* dc = BeginPaint(h, &ps);
    ++paints;
    // The pen chosen outside the paint is still selected; the paint clip applies.
    EXPECT_EQ(dc->pen().colour, RGB(0xFF, 0, 0));
    dc->fillRect(Rect{0, 0, 1000, 1000}, Brush::solid(RGB(0, 0xFF, 0)));
    EndPaint(h, &ps);
    return 0;
  };
  HWND w = create(CS_OWNDC);
  DC* dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDC(w), dc);
  dc->selectPen(Pen{PS_SOLID, 1, RGB(0xFF, 0, 0)});
  dc->fillRect(Rect{0, 0, 120, 80}, Brush::solid(RGB(0, 0, 0xFF)));
  EXPECT_EQ(ReleaseDC(w, dc), 1);
  ValidateRect(w, nullptr);
  RECT part{0, 0, 10, 10};
  InvalidateRect(w, &part, FALSE);
  test::DrainMessages();
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(image(w), Expected(120, 80, 0x0000FF, part, 0x00FF00));
  // After EndPaint the context draws everywhere again.
  EXPECT_EQ(dc->getClipBox(), (Rect{0, 0, 120, 80}));

  dc->setPixel(20, 5, RGB(0xFF, 0xFF, 0));
  RECT uncovered;
  RECT strip{0, 0, 120, 10};
  EXPECT_TRUE(ScrollDC(dc, -4, 0, &strip, &strip, &uncovered));
  EXPECT_EQ(uncovered, (RECT{116, 0, 120, 10}));
  EXPECT_EQ(dc->getPixel(16, 5), RGB(0xFF, 0xFF, 0));
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));  // the program repaints what it uncovered
}

}  // namespace
}  // namespace ui
