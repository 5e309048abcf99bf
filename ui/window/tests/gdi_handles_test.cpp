// Pen and brush handles: a class background brush erases exactly the invalid rectangle (and a
// class without one leaves the pixels to the program, which BeginPaint tells through fErase);
// SelectObject hands back the previous object and drawing uses the selected ones; stock objects
// survive deletion; deleted handles are refused everywhere.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/draw/gdi_handles.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

constexpr uint32_t kMarker = 0xFF0000;  // what the test draws before erasing (red)
constexpr int kWidth = 60, kHeight = 40;

class GdiHandlesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }

  // A frameless window (the client is the whole window) of a new class with `background`; its
  // procedure leaves everything to DefWindowProc unless `paints`, in which case it paints
  // through BeginPaint (drawing nothing) and records fErase.
  HWND create(uint32_t background, bool paints) {
    static GdiHandlesTest* current = nullptr;
    static int classes = 0;
    current = this;
    WNDCLASS wc;
    wc.lpszClassName = "GdiTest" + std::to_string(++classes);
    wc.hbrBackground = background;
    wc.lpfnWndProc = [paints](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_PAINT && paints) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        current->fErase.push_back(ps.fErase);
        EndPaint(h, &ps);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    EXPECT_NE(RegisterClass(wc), 0);
    HWND w = CreateWindow(wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0);
    test::DrainMessages();
    return w;
  }

  // Covers the window's store with the marker colour.
  static void mark(HWND w) {
    DC* dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    dc->fillRect(Rect{0, 0, kWidth, kHeight}, Brush::solid(RGB(0xFF, 0, 0)));
    ReleaseDC(w, dc);
  }

  // Every pixel of the store: `inside` within r, the marker elsewhere.
  static void expectStore(HWND w, const RECT& r, uint32_t inside) {
    Surface* s = GetWindowSurface(w, false);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        ASSERT_EQ(s->pixel(x, y), in ? inside : kMarker) << x << "," << y;
      }
  }

  ScriptedHost host;
  std::vector<BOOL> fErase;
};

TEST_F(GdiHandlesTest, ClassBrushErasesExactlyTheInvalidRectangle) {
  struct Case {
    const char* name;
    uint32_t brush;
    uint32_t colour;  // XRGB
  };
  const Case cases[] = {
      {"solid brush", CreateSolidBrush(RGB(0x12, 0x34, 0x56)), 0x123456},
      {"black stock brush", GetStockObject(BLACK_BRUSH), 0x000000},
      {"white stock brush", GetStockObject(WHITE_BRUSH), 0xFFFFFF},
      {"system colour + 1", COLOR_BTNFACE + 1, 0xC0C0C0},
      {"system colour brush", GetSysColorBrush(COLOR_HIGHLIGHT), 0x000080},
  };
  const RECT part{7, 5, 31, 22};
  for (bool paints : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (paints ? ", BeginPaint" : ", default paint"));
      fErase.clear();
      HWND w = create(c.brush, paints);
      // The first paint erases the whole client: the window shows its class background.
      expectStore(w, RECT{0, 0, kWidth, kHeight}, c.colour);
      mark(w);
      InvalidateRect(w, &part, TRUE);
      test::DrainMessages();
      expectStore(w, part, c.colour);
      // Invalidated without erasing: nothing is filled.
      mark(w);
      InvalidateRect(w, &part, FALSE);
      test::DrainMessages();
      expectStore(w, RECT{}, 0);
      if (paints) {
        EXPECT_EQ(fErase, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
      }
      DestroyWindow(w);
    }
  }
}

TEST_F(GdiHandlesTest, WithoutAUsableClassBrushThePixelsStayAndBeginPaintAsksForErasing) {
  HBRUSH deleted = CreateSolidBrush(RGB(0, 0xFF, 0));
  ASSERT_TRUE(DeleteObject(deleted));
  const struct {
    const char* name;
    uint32_t brush;
  } cases[] = {{"no brush", 0}, {"deleted brush", deleted}, {"pen", GetStockObject(BLACK_PEN)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fErase.clear();
    HWND w = create(c.brush, true);
    mark(w);
    InvalidateRect(w, nullptr, TRUE);
    test::DrainMessages();
    expectStore(w, RECT{}, 0);
    EXPECT_EQ(fErase, (std::vector<BOOL>{TRUE, TRUE}));  // creation's paint and this one
    DestroyWindow(w);
  }
  // A window that never drew and has no brush keeps no store.
  HWND bare = create(0, false);
  EXPECT_EQ(GetWindowSurface(bare, false), nullptr);
}

TEST_F(GdiHandlesTest, SelectObjectReturnsThePreviousObjectAndDrawingUsesTheSelectedOnes) {
  Surface s(20, 20);
  DC dc(s);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 0xFF));
  // A fresh context has the stock black pen and white brush.
  EXPECT_EQ(SelectObject(&dc, red), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(&dc, blue), GetStockObject(WHITE_BRUSH));
  dc.rectangle(2, 2, 10, 10);
  EXPECT_EQ(s.pixel(2, 2), 0xFF0000u);  // outline in the pen
  EXPECT_EQ(s.pixel(9, 5), 0xFF0000u);
  EXPECT_EQ(s.pixel(5, 5), 0x0000FFu);  // inside in the brush
  EXPECT_EQ(s.pixel(10, 10), 0u);       // right and bottom left out

  // Putting the old objects back hands out the ones put in.
  EXPECT_EQ(SelectObject(&dc, GetStockObject(NULL_PEN)), red);
  EXPECT_EQ(SelectObject(&dc, GetStockObject(NULL_BRUSH)), blue);
  s.resetCounters();
  dc.rectangle(2, 2, 10, 10);
  EXPECT_EQ(s.counters().pixelsWritten, 0u);  // null pen, hollow brush: nothing drawn
  EXPECT_EQ(SelectObject(&dc, red), GetStockObject(NULL_PEN));

  // Deleting a selected pen leaves the context drawing with it.
  EXPECT_TRUE(DeleteObject(red));
  dc.moveTo(0, 15);
  dc.lineTo(5, 15);
  EXPECT_EQ(s.pixel(4, 15), 0xFF0000u);

  // A pen set without a handle comes back as a handle that draws the same way.
  dc.selectPen(Pen{PS_SOLID, 1, RGB(0, 0xFF, 0)});
  HPEN green = SelectObject(&dc, GetStockObject(WHITE_PEN));
  ASSERT_NE(green, 0u);
  EXPECT_NE(green, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(&dc, green), GetStockObject(WHITE_PEN));
  dc.moveTo(0, 18);
  dc.lineTo(5, 18);
  EXPECT_EQ(s.pixel(4, 18), 0x00FF00u);
  EXPECT_TRUE(DeleteObject(green));
  EXPECT_TRUE(DeleteObject(blue));
}

TEST_F(GdiHandlesTest, StockObjectsAndSystemBrushesSurviveDeletion) {
  Surface s(4, 1);
  DC dc(s);
  for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                    WHITE_PEN, BLACK_PEN, NULL_PEN}) {
    SCOPED_TRACE(index);
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, 0u);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(index), stock);
    EXPECT_NE(SelectObject(&dc, stock), 0u);
  }
  EXPECT_EQ(GetStockObject(9), 0u);
  const RECT all{0, 0, 4, 1};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(FillRect(&dc, &all, face), 1);
  EXPECT_EQ(s.pixel(3, 0), 0xC0C0C0u);
  EXPECT_EQ(FillRect(&dc, &all, GetStockObject(GRAY_BRUSH)), 1);
  EXPECT_EQ(s.pixel(0, 0), 0x808080u);
}

TEST_F(GdiHandlesTest, DeletedAndForeignHandlesAreRefused) {
  Surface s(8, 8);
  DC dc(s);
  const RECT all{0, 0, 8, 8};
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0xFF));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0, 0));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));  // once only
  EXPECT_FALSE(DeleteObject(0));
  // Handles are not handed out again: the deleted ones stay dead after new objects appear.
  HBRUSH fresh = CreateSolidBrush(RGB(0, 0xFF, 0));
  EXPECT_NE(fresh, brush);
  for (HGDIOBJ dead : {HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(0), HGDIOBJ(0x12345678)}) {
    SCOPED_TRACE(dead);
    EXPECT_EQ(SelectObject(&dc, dead), 0u);
    EXPECT_EQ(FillRect(&dc, &all, dead), 0);
    EXPECT_EQ(FrameRect(&dc, &all, dead), 0);
  }
  EXPECT_EQ(FillRect(&dc, &all, GetStockObject(WHITE_PEN)), 0);  // a pen is no brush
  EXPECT_EQ(FillRect(&dc, &all, COLOR_COUNT + 1), 0);           // no such system colour
  EXPECT_EQ(s.counters().pixelsWritten, 0u);
  EXPECT_EQ(dc.pen().colour, RGB(0, 0, 0));
  EXPECT_EQ(dc.brush().colour, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(SelectObject(nullptr, fresh), 0u);
  EXPECT_TRUE(DeleteObject(fresh));

  // Pattern brushes copy their bitmap; a deleted bitmap makes none. DeleteObject takes bitmaps.
  auto picture = std::make_shared<Surface>(8, 8);
  picture->clear(0x00AA55);
  HBITMAP bitmap = CreateBitmapHandle(picture);
  HBRUSH pattern = CreatePatternBrush(bitmap);
  ASSERT_NE(pattern, 0u);
  picture->clear(0);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(BitmapSurface(bitmap), nullptr);
  EXPECT_EQ(CreatePatternBrush(bitmap), 0u);
  EXPECT_EQ(FillRect(&dc, &all, pattern), 1);
  EXPECT_EQ(s.pixel(5, 6), 0x00AA55u);
  EXPECT_TRUE(DeleteObject(pattern));
}

}  // namespace
}  // namespace ui
