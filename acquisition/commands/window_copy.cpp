// Copy of a window area to the clipboard (see window_copy.h).
#include "acquisition/commands/window_copy.h"

#include <algorithm>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/dialogs/plot_clipboard.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/window/window_surface.h"

namespace kx::acq {

// Copies the part of an area that lies on the window's surface, pixel by pixel, into a new surface
// and hands that to the clipboard. If nothing is left after clipping, it shows a warning and
// returns false.
bool CopyWindowArea(ui::HWND window, const ui::RECT& area) {
  const ui::Surface* store = ui::GetWindowSurface(window, true);
  const int left = std::max(0, area.left), top = std::max(0, area.top);
  // Without a surface, right and bottom become 0, so the test below returns before store is used.
  const int right = store ? std::min(store->width(), area.right) : 0;
  const int bottom = store ? std::min(store->height(), area.bottom) : 0;
  if (right <= left || bottom <= top) {
    WarnBox(window, static_cast<StringId>(37));
    return false;
  }
  ui::Surface copy = ui::Surface::colour(right - left, bottom - top);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) copy.setPixel(x - left, y - top, store->pixel(x, y));
  }
  return CopyPlotToClipboard(window, copy);
}

}  // namespace kx::acq
