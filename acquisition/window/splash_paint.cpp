// The splash's picture: a white card until the logo is drawn here.
#include "acquisition/window/splash_paint.h"

namespace kx::acq {

void PaintSplash(ui::DC& dc, const ui::RECT& client) {
  dc.fillRect(ui::Rect{client.left, client.top, client.right, client.bottom}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
}

}  // namespace kx::acq
