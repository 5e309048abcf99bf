// Copy of the plot to the clipboard (see plot_clipboard.h).
#include "acquisition/dialogs/plot_clipboard.h"

#include <memory>

#include "acquisition/dialogs/dialog_strings.h"
#include "acquisition/messages/message_boxes.h"
#include "ui/draw/bitmap_handle.h"
#include "ui/draw/dib.h"
#include "ui/window/clipboard.h"

namespace kx::acq {

// Empties the clipboard, then offers the same picture twice, as a shared bitmap copy under
// CF_BITMAP and as packed bytes under CF_DIB. The emptying precedes the size check, so a plot
// without area also costs the user the previous contents. Once opened, the clipboard is closed on
// both ways out.
bool CopyPlotToClipboard(ui::HWND owner, const ui::Surface& plot) {
  if (!ui::OpenClipboard(owner)) {
    WarnBox(owner, dialog_text::kClipboardOpen);
    return false;
  }
  ui::EmptyClipboard();
  const ui::PackedDib dib = ui::DibFromBitmap(plot);
  if (dib.empty() || plot.width() <= 0 || plot.height() <= 0) {
    ui::CloseClipboard();
    WarnBox(owner, dialog_text::kDibMemory);
    return false;
  }
  ui::ClipboardData bitmap;
  bitmap.handle = ui::CreateBitmapHandle(std::make_shared<ui::Surface>(plot));
  ui::SetClipboardData(ui::CF_BITMAP, std::move(bitmap));
  ui::ClipboardData packed;
  packed.bytes = dib.block();
  ui::SetClipboardData(ui::CF_DIB, std::move(packed));
  ui::CloseClipboard();
  return true;
}

}  // namespace kx::acq
