// The Channel Settings dialog (SETTINGSBOX, View > Channel Settings): the listing of one channel
// of the open file, Next and Previous through the channels, and To Clipboard.
#pragma once

#include "playback/marks/settings_listing.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control ids of SETTINGSBOX: the listing and To Clipboard (Next and Previous are the shared
// buttons of the per-channel dialogs).
inline constexpr int kSettingsList = 4201, kSettingsToClipboard = 4204;

// The listing's input for channel `channel` of the open file: the record, the file's naming and
// rate fields, the input levels of the shared input-unit rules, the annotation and the path.
ChannelSettingsInput ChannelSettingsInputFor(const PlaybackProgram& p, unsigned channel);

// Runs the dialog on the channel of the selected strip (nothing when it shows no real channel).
// -1 when it ended (Cancel), 0 when it did not run.
int RunChannelSettingsDialog(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
