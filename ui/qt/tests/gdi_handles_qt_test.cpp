// Class background brushes through the Qt host offscreen: a new window left to the default
// procedure shows its class brush over its whole client, and shows it again where it was
// invalidated after being drawn over.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/folders.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/message_queue.h"
#include "ui/qt/qt_host.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

class GdiHandlesQtTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }

  static HWND create(const std::string& name, uint32_t background) {
    WNDCLASS wc;
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    wc.lpfnWndProc = DefWindowProc;
    UnregisterClass(name);  // registered by an earlier run of the test in this process
    EXPECT_NE(RegisterClass(wc), 0);
    HWND w = CreateWindow(name, name, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 160, 90, 0, 0);
    test::DrainMessages();
    return w;
  }

  // The saved PNG of the window's client: `colour` everywhere except inside `other`, where it is
  // `otherColour`.
  void expectShot(HWND w, uint32_t colour, const RECT& other = {}, uint32_t otherColour = 0) {
    const std::string file = plat::TempFolder() + "ui_gdi_handles_" + GetClassName(w) + std::to_string(++shots) + ".png";
    ASSERT_TRUE(host.saveWindowPng(w, file));
    QImage shot = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    RECT client;
    GetClientRect(w, &client);
    ASSERT_EQ(shot.width(), client.width());
    ASSERT_EQ(shot.height(), client.height());
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const bool in = x >= other.left && x < other.right && y >= other.top && y < other.bottom;
        ASSERT_EQ(shot.pixel(x, y) & 0xFFFFFF, in ? otherColour : colour) << x << "," << y;
      }
  }

  QtHost host;
  int shots = 0;
};

TEST_F(GdiHandlesQtTest, NewWindowsShowTheirClassBrush) {
  const struct {
    const char* name;
    uint32_t brush;
    uint32_t colour;
  } cases[] = {
      {"BlackBackground", GetStockObject(BLACK_BRUSH), 0x000000},
      {"FaceBackground", COLOR_BTNFACE + 1, 0xC0C0C0},
      {"TealBackground", CreateSolidBrush(RGB(0, 0x80, 0x80)), 0x008080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectShot(create(c.name, c.brush), c.colour);
  }
}

TEST_F(GdiHandlesQtTest, WhiteClassBrushErasesWhatWasDrawnWhereInvalidated) {
  HWND w = create("WhiteBackground", GetStockObject(WHITE_BRUSH));
  expectShot(w, 0xFFFFFF);
  DC* dc = GetDC(w);
  ASSERT_NE(dc, nullptr);
  dc->fillRect(Rect{0, 0, 1000, 1000}, Brush::solid(RGB(0x80, 0, 0)));
  ReleaseDC(w, dc);
  const RECT part{10, 8, 50, 30};
  InvalidateRect(w, &part, TRUE);
  test::DrainMessages();
  expectShot(w, 0x800000, part, 0xFFFFFF);
}

}  // namespace
}  // namespace ui
