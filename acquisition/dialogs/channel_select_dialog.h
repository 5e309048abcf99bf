// CHANSELBOX, the channel selection dialog: the channel grid on copies of the enabled,
// digital-display and special-input sets, written back on OK (at least one channel must be
// selected), left untouched on Cancel; and the Edit Channels command around it.
#pragma once

#include <functional>

#include "acquisition/control/channel_grid.h"
#include "acquisition/program/program_state.h"
#include "ui/window/window.h"

namespace kx::acq {

inline constexpr int kChannelGridControl = 3700;

// 1 after OK (the sets hold the choice), 0 after Cancel (the sets are unchanged). OK also asks
// `acceptCount` (when given) about the number of channels chosen: false keeps the dialog open.
using AcceptChannelCount = std::function<bool(ui::HWND dialog, unsigned channels)>;
ui::INT_PTR RunChannelSelectDialog(ui::HWND owner, const ChannelGridRules& rules, bool bxVariant, ChannelSets& sets,
                                   const AcceptChannelCount& acceptCount = {});

// Edit Channels: the dialog on the program's channel sets; after OK the sets are stored and the
// selection applied. True when the selection changed.
bool EditChannels(ProgramState& state, ui::HWND owner);

}  // namespace kx::acq
