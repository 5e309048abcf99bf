// Next and Previous of the per-channel dialogs: the next or previous enabled channel (none
// beyond 255 or below 0), and the buttons set up at dialog start (disabled when there is no such
// channel; the default button follows the direction last taken, OK when that one is disabled).
#pragma once

#include <array>
#include <functional>

#include "acquisition/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::acq {

using EnabledChannels = std::array<bool, kChannelTableSize>;
// Channels the stepping passes over (the Channel Settings dialog passes over digital inputs).
using SkipChannel = std::function<bool(int channel)>;

// The first enabled channel after `current` in `direction` (+1, -1); -1 when there is none.
int StepChannel(const EnabledChannels& enabled, int current, int direction, const SkipChannel& skip = {});

// What a dialog closed by Next or Previous asks its caller to reopen.
struct ChannelStep {
  int channel = -1;   // -1: none (OK, Cancel)
  int direction = 0;  // +1 Next, -1 Previous
};

void SetUpStepButtons(ui::HWND dialog, const EnabledChannels& enabled, int current, int lastDirection,
                      const SkipChannel& skip = {});

}  // namespace kx::acq
