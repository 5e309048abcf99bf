// Painting of bitmap buttons (see bitmap_button.h).
#include "ui/window/bitmap_button.h"

#include "ui/draw/bitmap_handle.h"
#include "ui/window/control_state.h"
#include "ui/draw/draw_dc.h"

namespace ui {
namespace {

constexpr ColorRef kFace = RGB(0xC0, 0xC0, 0xC0);
constexpr ColorRef kFrame = RGB(0, 0, 0);
constexpr ColorRef kLight = RGB(0xFF, 0xFF, 0xFF);
constexpr ColorRef kShadow = RGB(0x80, 0x80, 0x80);

// A one-pixel bevel inside the frame: light above and left, shadow below and right when raised,
// the other way round when sunk.
void DrawBevel(DC& dc, int width, int height, bool sunk) {
  const ColorRef topLeft = sunk ? kShadow : kLight;
  const ColorRef bottomRight = sunk ? kLight : kShadow;
  dc.fillRect(Rect{1, 1, width - 1, 2}, Brush::solid(topLeft));
  dc.fillRect(Rect{1, 1, 2, height - 1}, Brush::solid(topLeft));
  dc.fillRect(Rect{1, height - 2, width - 1, height - 1}, Brush::solid(bottomRight));
  dc.fillRect(Rect{width - 2, 1, width - 1, height - 1}, Brush::solid(bottomRight));
}

// A pushed button's face: light and face pixels in a checkerboard, the look of a button that
// stays down, so a pressed state reads at a glance.
void DrawPushedFace(DC& dc, int width, int height) {
  for (int y = 2; y < height - 2; ++y)
    for (int x = 2 + (y & 1); x < width - 2; x += 2) dc.setPixel(x, y, kLight);
}

// The image of a disabled button: its dark pixels in the shadow colour, the rest in the face
// colour, so that only the outlines stay.
std::shared_ptr<Surface> Greyed(const Surface& image) {
  auto grey = std::make_shared<Surface>(Surface::colour(image.width(), image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const std::uint32_t p = image.pixel(x, y);
      const std::uint32_t light = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      grey->row32(y)[x] = light < 0xC0 ? 0x808080 : 0xC0C0C0;
    }
  return grey;
}

void DrawFace(DC& dc, HWND button, int width, int height) {
  const Rect all{0, 0, width, height};
  auto& state = StateOf<ButtonState>(button);
  dc.fillRect(all, Brush::solid(kFace));
  dc.frameRect(all, Brush::solid(kFrame));
  if (width > 4 && height > 4) {
    DrawBevel(dc, width, height, state.pushed);
    if (state.pushed) DrawPushedFace(dc, width, height);
  }
  auto bitmap = BitmapSurface(static_cast<HBITMAP>(state.image));
  if (!bitmap) return;
  if (!IsWindowEnabled(button)) bitmap = Greyed(*bitmap);
  DC::State saved = dc.saveState();
  dc.intersectClipRect(Rect{2, 2, width - 2, height - 2});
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
