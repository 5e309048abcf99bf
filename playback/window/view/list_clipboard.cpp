// The clipboard copy of the list dialogs (see list_clipboard.h).
#include "playback/window/view/list_clipboard.h"

#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"
#include "ui/window/clipboard.h"

namespace kx::pb {

// Replaces the clipboard's contents with one text; a busy clipboard is left as it was.
void CopyListToClipboard(ui::HWND window, ui::HWND memoryOwner, const std::string& text, PbString noMemory) {
  if (!ui::OpenClipboard(window)) {
    MessageById(window, MarksText::clipboardBusy);
    return;
  }
  ui::EmptyClipboard();
  ui::ClipboardData data;
  data.bytes.assign(text.begin(), text.end());
  // OEM clipboard text ends at a NUL, which the range copied above leaves out.
  data.bytes.push_back(0);
  if (!ui::SetClipboardData(ui::CF_OEMTEXT, std::move(data))) MessageById(memoryOwner, noMemory);
  // Reached after a failure too, since an open clipboard shuts out other windows.
  ui::CloseClipboard();
}

}  // namespace kx::pb
