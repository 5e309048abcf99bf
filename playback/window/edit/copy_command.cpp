// Edit, Copy (see copy_command.h).
#include "playback/window/edit/copy_command.h"

#include <algorithm>
#include <map>
#include <memory>

#include "playback/file/message_boxes.h"
#include "playback/window/program/mouse_handlers.h"
#include "ui/draw/bitmap_handle.h"
#include "ui/draw/dib.h"
#include "ui/window/clipboard.h"
#include "ui/window/string_table.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Puts the selected rectangle of the window on the clipboard in two formats. CopyCommand takes the
// selection frame off, opens and empties the clipboard, clips the rectangle to the window's
// surface, copies the pixels and sets CF_BITMAP, then CF_DIB. Once opened, the clipboard is closed
// on each way out, and before a message is shown.
constexpr PbString kStrNoBitmapMemory = static_cast<PbString>(93);
constexpr PbString kStrNoDibMemory = static_cast<PbString>(94);
constexpr PbString kStrClipboardOpen = static_cast<PbString>(95);

}  // namespace

void RegisterCopyTexts() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {93, "Insufficient memory to copy bitmap this large to clipboard."},
      {94, "Insufficient memory to copy DIB this large to clipboard."},
      {95, "Another window already has clipboard open."},
  };
  ui::RegisterStrings(kTexts);
}

int CopyCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.mouse.selectionShown) return 0;
  // Copied before ClearSelection takes the selection off.
  const ui::RECT r = p.mouse.selection;
  // The frame is taken off first so that the picture shows the window as it is.
  ClearSelection(p, window);
  if (!ui::OpenClipboard(window)) {
    MessageById(window, kStrClipboardOpen);
    return 0;
  }
  // From here on the earlier contents are gone, even if no picture can be made.
  ui::EmptyClipboard();
  const ui::Surface* shown = ui::GetWindowSurface(window, false);
  // On a surface 30 wide, -5 to 40 is clipped to 0 to 30. Without a surface, right and bottom are
  // 0.
  const int left = std::max(0, r.left), top = std::max(0, r.top);
  const int right = shown ? std::min(shown->width(), r.right) : 0, bottom = shown ? std::min(shown->height(), r.bottom) : 0;
  if (!shown || right <= left || bottom <= top) {
    ui::CloseClipboard();
    MessageById(window, kStrNoBitmapMemory);
    return 0;
  }
  // The picture has its own pixels, counted from the rectangle's corner: with left = 10, window
  // column 12 becomes column 2.
  auto picture = std::make_shared<ui::Surface>(right - left, bottom - top);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) picture->row32(y - top)[x - left] = shown->pixel(x, y);
  const ui::PackedDib dib = ui::DibFromBitmap(*picture);
  ui::ClipboardData bitmap;
  bitmap.handle = ui::CreateBitmapHandle(picture);
  ui::SetClipboardData(ui::CF_BITMAP, std::move(bitmap));
  // The bitmap set above stays on the clipboard when only the DIB fails.
  if (dib.empty()) {
    ui::CloseClipboard();
    MessageById(window, kStrNoDibMemory);
    return 0;
  }
  ui::ClipboardData packed;
  packed.bytes = dib.block();
  ui::SetClipboardData(ui::CF_DIB, std::move(packed));
  ui::CloseClipboard();
  return 0;
}

}  // namespace kx::pb
