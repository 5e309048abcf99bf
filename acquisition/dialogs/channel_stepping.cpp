// Next and Previous of the per-channel dialogs (see channel_stepping.h).
#include "acquisition/dialogs/channel_stepping.h"

#include "acquisition/dialogs/template_style.h"

namespace kx::acq {

using namespace ui;

// Searches outward from the current channel for an enabled one that is not skipped, without
// wrapping at the ends, and uses the same search to enable the step buttons; `direction` must be
// +1 or -1, as 0 would never advance.
int StepChannel(const EnabledChannels& enabled, int current, int direction, const SkipChannel& skip) {
  for (int c = current + direction; c >= 0 && c < static_cast<int>(kChannelTableSize); c += direction) {
    if (enabled[static_cast<unsigned>(c)] && !(skip && skip(c))) return c;
  }
  return -1;
}

void SetUpStepButtons(HWND d, const EnabledChannels& enabled, int current, int lastDirection, const SkipChannel& skip) {
  const bool next = StepChannel(enabled, current, +1, skip) >= 0;
  const bool previous = StepChannel(enabled, current, -1, skip) >= 0;
  EnableWindow(GetDlgItem(d, kNextButton), next);
  EnableWindow(GetDlgItem(d, kPreviousButton), previous);
  int def = IDOK;
  // Enter repeats the last step; at the end of the table it falls back to the other direction,
  // then to OK.
  if (lastDirection > 0) def = next ? kNextButton : previous ? kPreviousButton : IDOK;
  if (lastDirection < 0) def = previous ? kPreviousButton : next ? kNextButton : IDOK;
  SendMessage(d, DM_SETDEFID, static_cast<WPARAM>(def), 0);
}

}  // namespace kx::acq
