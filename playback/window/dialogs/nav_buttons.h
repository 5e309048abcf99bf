// The Next and Previous buttons of the per-channel dialogs on the screen: the default-button
// style moved between buttons, and the enable states and focus of NavButtons applied.
#pragma once

#include <functional>

#include "playback/marks/settings_listing.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Moves the default style from button `from` to button `to` (nothing when they are the same).
void MoveDefaultButton(ui::HWND dialog, int from, int to);
// Shows `after` where `before` was shown.
void ApplyNavButtons(ui::HWND dialog, const NavButtons& before, const NavButtons& after);

// The channel index after Next (step 1) or Previous (-1) over channels 0..N-1, with the pseudo
// channel's index N before channel 0 when strip 1 shows it; the index itself at either end.
int StepChannelIndex(int index, int step, int N, bool pseudoShown);

// Next and Previous (button `id`): the adjacent channel of 0..n-1, if there is one, shown by
// `show(step)`. False for the other buttons.
template <class Show>
bool StepNavChannel(int id, int& channel, int n, Show show) {
  if (id != kNextButtonId && id != kPreviousButtonId) return false;
  const int step = id == kNextButtonId ? 1 : -1;
  const int next = StepChannelIndex(channel, step, n, false);
  if (next != channel) {
    channel = next;
    show(step);
  }
  return true;
}

// The OK, Next, Previous and Cancel buttons of a per-channel dialog that applies its entries
// (`apply`: false when a refusal keeps the dialog as it is) before OK, Next and Previous; after
// Next or Previous `channel` is the new index and `fill` shows it (with the step). False when
// `id` is none of the four.
struct ChannelWalk {
  int& channel;
  int N;
  bool pseudoShown;
  std::function<bool(ui::HWND)> apply;
  std::function<void(ui::HWND, int)> fill;
};
bool ChannelDialogButton(ui::HWND dialog, int id, const ChannelWalk& walk);

}  // namespace kx::pb
