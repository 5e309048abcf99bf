// The refusals of the display dialogs shown.
#include "acquisition/display_dialogs/dialog_messages.h"

#include "acquisition/messages/message_boxes.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/window.h"

namespace kx::acq {

// Shows a refusal, with its argument if it has one, then returns to the offending field and
// selects its whole text so that typing replaces it.
void ShowRefusal(ui::HWND d, const Refusal& r, int focus) {
  if (r.arg.empty()) {
    WarnBox(d, StringId{r.id});
  } else {
    WarnBoxS(d, StringId{r.id}, r.arg);
  }
  ui::SetFocus(ui::GetDlgItem(d, focus));
  ui::SendDlgItemMessage(d, focus, ui::EM_SETSEL, 0, -1);
}

}  // namespace kx::acq
