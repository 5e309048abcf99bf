// Next and Previous buttons of the per-channel dialogs (see nav_buttons.h).
#include "playback/window/dialogs/nav_buttons.h"

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {

// Moves a channel dialog's default button, enable states and focus, and handles its OK, Next,
// Previous and Cancel. ChannelDialogButton applies the entries first, then steps the channel with
// StepChannelIndex and refills the dialog, so a refused entry keeps the channel.
void MoveDefaultButton(ui::HWND d, int from, int to) {
  if (from == to) return;
  ui::SendDlgItemMessage(d, from, ui::BM_SETSTYLE, ui::BS_PUSHBUTTON, 1);
  ui::SendMessage(d, ui::DM_SETDEFID, static_cast<ui::WPARAM>(to), 0);
  ui::SendDlgItemMessage(d, to, ui::BM_SETSTYLE, ui::BS_DEFPUSHBUTTON, 1);
}

void ApplyNavButtons(ui::HWND d, const NavButtons& before, const NavButtons& after) {
  MoveDefaultButton(d, before.defaultId, after.defaultId);
  ui::EnableWindow(ui::GetDlgItem(d, kNextButtonId), after.nextEnabled);
  ui::EnableWindow(ui::GetDlgItem(d, kPreviousButtonId), after.previousEnabled);
  // The focus comes last because a button that was disabled until now could not take it.
  if (after.focusId) ui::SetFocus(ui::GetDlgItem(d, after.focusId));
}

int StepChannelIndex(int index, int step, int N, bool pseudoShown) {
  // With N = 4 and the pseudo channel shown, Next runs 4, 0, 1, 2, 3 and stays at 3; Previous runs
  // down to 0, then 4, and stays there.
  if (step > 0) {
    if (index == N) return 0;
    return index + 1 < N ? index + 1 : index;
  }
  if (index == 0) return pseudoShown ? N : 0;
  return index == N ? N : index - 1;
}

bool ChannelDialogButton(ui::HWND d, int id, const ChannelWalk& walk) {
  switch (id) {
    case ui::IDOK:
      if (walk.apply(d)) ui::EndDialog(d, 0);
      return true;
    case kNextButtonId:
    case kPreviousButtonId: {
      if (!walk.apply(d)) return true;
      const int step = id == kNextButtonId ? 1 : -1;
      // channel is a reference, so this changes the caller's index although walk is const.
      walk.channel = StepChannelIndex(walk.channel, step, walk.N, walk.pseudoShown);
      walk.fill(d, step);
      return true;
    }
    case ui::IDCANCEL:
      ui::EndDialog(d, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace kx::pb
