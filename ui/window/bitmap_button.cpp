// Painting of bitmap buttons (see bitmap_button.h).
#include "ui/window/bitmap_button.h"

#include "ui/draw/bitmap_handle.h"
#include "ui/window/control_state.h"
#include "ui/draw/draw_dc.h"

namespace ui {
namespace {

constexpr ColorRef kFace = RGB(0xC0, 0xC0, 0xC0);
constexpr ColorRef kFrame = RGB(0, 0, 0);

void DrawFace(DC& dc, HWND button, int width, int height) {
  const Rect all{0, 0, width, height};
  dc.fillRect(all, Brush::solid(kFace));
  dc.frameRect(all, Brush::solid(kFrame));
  auto& state = StateOf<ButtonState>(button);
  auto bitmap = BitmapSurface(static_cast<HBITMAP>(state.image));
  if (!bitmap) return;
  DC::State saved = dc.saveState();
  dc.intersectClipRect(Rect{1, 1, width - 1, height - 1});
  const int shift = state.pushed ? 1 : 0;
  const int x = floorDiv(width - bitmap->width(), 2) + shift;
  const int y = floorDiv(height - bitmap->height(), 2) + shift;
  DC source(*bitmap);
  dc.bitBlt(x, y, bitmap->width(), bitmap->height(), &source, 0, 0, SRCCOPY);
  dc.restoreState(saved);
}

}  // namespace

bool IsBitmapButton(HWND button) {
  return (StyleOf(button) & BS_BITMAP) && KindOfControl(button) == ControlKind::PushButton;
}

void PaintBitmapButton(HWND button) {
  PAINTSTRUCT ps;
  DC* dc = BeginPaint(button, &ps);
  RECT client;
  GetClientRect(button, &client);
  if (dc) DrawFace(*dc, button, client.width(), client.height());
  EndPaint(button, &ps);
}

}  // namespace ui
