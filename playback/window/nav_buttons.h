// The Next and Previous buttons of the per-channel dialogs on the screen: the default-button
// style moved between buttons, and the enable states and focus of NavButtons applied.
#pragma once

#include "playback/marks/settings_listing.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Moves the default style from button `from` to button `to` (nothing when they are the same).
void MoveDefaultButton(ui::HWND dialog, int from, int to);
// Shows `after` where `before` was shown.
void ApplyNavButtons(ui::HWND dialog, const NavButtons& before, const NavButtons& after);

// Next and Previous (button `id`): the adjacent channel of 0..n-1, if there is one, shown by
// `show(step)`. False for the other buttons.
template <class Show>
bool StepNavChannel(int id, int& channel, int n, Show show) {
  if (id == kNextButtonId) {
    if (channel + 1 < n) ++channel, show(1);
    return true;
  }
  if (id == kPreviousButtonId) {
    if (channel > 0) --channel, show(-1);
    return true;
  }
  return false;
}

}  // namespace kx::pb
