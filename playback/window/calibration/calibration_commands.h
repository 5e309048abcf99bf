// The calibration commands of the Edit menu: Low, High and Fixed Calibration (202-204), Transfer
// Calibration (211), Restore all EU (212), Engineering Unit Settings (213) and Reset EU (214),
// each behind the calibration password; and the channel of the selected strip that these and the
// display-setting dialogs work on.
#pragma once

#include "common/channel_record.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The selected strip's channel: its record index, N for strip 1's pseudo channel when the header
// holds a record for it, -1 when the strip shows no channel with a record.
int CommandChannel(const PlaybackProgram& p);
// The number dialog titles show: index + 1, 0 for the pseudo channel.
int ChannelTitleNumber(const PlaybackProgram& p, int channel);
// Whether Previous reaches the pseudo channel from channel 0.
bool PseudoChannelShown(const PlaybackProgram& p);

ChannelRecord ChannelRecordAt(const PlaybackProgram& p, int channel);
void StoreChannelRecord(PlaybackProgram& p, int channel, const ChannelRecord& r);

// The readouts and labels drawn again after a channel's calibration changed.
void RefreshReadouts(PlaybackProgram& p, ui::HWND window);

// Commands 202-204 and 211-214; 0.
int CalibrationCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
