// The User Palette dialog's colour buttons (see palette_buttons.h).
#include "common/palette_dialog/palette_buttons.h"

#include <algorithm>
#include <utility>

#include "common/display_colours/drawing_colours.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/gdi_handles.h"

namespace kx {

void DrawPaletteButton(const ui::DRAWITEMSTRUCT& item, int colour, bool chosen) {
  ui::DC* dc = item.hDC;
  if (dc == nullptr) return;
  const ui::Rect all{item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
  const ui::ColorRef face = ui::GetSysColor(ui::COLOR_BTNFACE);
  const ui::ColorRef frame = ui::GetSysColor(ui::COLOR_WINDOWFRAME);
  dc->fillRect(all, ui::Brush::solid(face));
  // The choice: a frame two pixels wide round the colour.
  const ui::Brush mark = ui::Brush::solid(chosen ? frame : face);
  dc->frameRect(ui::Rect{all.left + 1, all.top + 1, all.right - 1, all.bottom - 1}, mark);
  dc->frameRect(ui::Rect{all.left + 2, all.top + 2, all.right - 2, all.bottom - 2}, mark);
  // The colour, five pixels inside the button's edge (less on a button too small for that).
  const int inset = std::min(5, std::max(3, std::min(all.width(), all.height()) / 2 - 2));
  const ui::Rect face5{all.left + inset, all.top + inset, all.right - inset, all.bottom - inset};
  const ui::ColorRef rgb = DisplayColourTable()[static_cast<std::size_t>(colour & 15)];
  dc->fillRect(face5, ui::Brush::solid(rgb));
  // A colour equal to the button face shows its corners in the frame colour.
  if (rgb == face && !face5.isEmpty()) {
    for (const auto& [x, y] : {std::pair{face5.left, face5.top}, {face5.right - 1, face5.top},
                              {face5.left, face5.bottom - 1}, {face5.right - 1, face5.bottom - 1}})
      dc->setPixel(x, y, frame);
  }
  if (item.itemState & ui::ODS_FOCUS) dc->drawFocusRect(ui::Rect{all.left + 3, all.top + 3, all.right - 3, all.bottom - 3});
}

}  // namespace kx
