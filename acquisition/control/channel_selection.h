// Applying a new channel selection: the selection sets read from and written into the channel
// table (enabled, shown as digital, special input), and ApplyChannelSelection, which rebuilds
// the scan order and the header's records from them, sets every channel up on the device,
// hands the channel list to the driver, fills the control block's scan table and restarts the
// acquisition for the new channels.
#pragma once

#include "acquisition/control/channel_grid.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

ChannelSets ChannelSetsOf(const ChannelTable& state);
void StoreChannelSets(ChannelTable& state, const ChannelSets& sets);
// The grid's rules for the program's device and numbering base.
ChannelGridRules GridRulesOf(const ProgramState& state);

// Letter '1' on OK of the channel selection: `channels` at the present rate must stay within
// the maximum burst rate. Beyond it the user is asked (424) whether the rate per channel may
// drop to the fastest that holds (asked only without the automatic maximum): false keeps the
// dialog open (No); otherwise the list divisor follows the channels and the rate divisor is 1.
bool ConfirmUsbRateLimit(ProgramState& state, ui::HWND dialog, unsigned channels);

// Applies the enabled set of the channel table: 0, or 1 when no channel is enabled (nothing
// changes then).
int ApplyChannelSelection(ProgramState& state);

}  // namespace kx::acq
