// The playback menu's states: the items that follow the selected strip (strip, channel and
// real-channel states and the calibration block), the small updaters of Undo, the lower pane and
// the transform items, and after every open or command the title and the check marks.
#pragma once

#include "playback/window/program/program_state.h"

namespace kx::pb {

// The enable states computed afresh; applied to the menu only where they changed.
void UpdateMenuState(PlaybackProgram& p);

void UpdateUndoMenuItem(PlaybackProgram& p);
void UpdatePaneMenuItems(PlaybackProgram& p);
void UpdateFftMenuItems(PlaybackProgram& p);
void UpdateFrequencyMenuItems(PlaybackProgram& p);
void UpdateInverseTransformItem(PlaybackProgram& p);
void UpdateTransformOutputItems(PlaybackProgram& p);

// Title (base title, " - ", the file part of the name), check marks and the menu rules.
void RefreshTitleAndMenus(PlaybackProgram& p);

// The plot kind of a channel: 0xFF digital, 1 digital capable, 0 analog.
std::uint8_t PlotKindOf(const ChannelRecord& record);

// True when the calibration items are blocked for a channel's input-type word.
bool CalibrationBlockedFor(std::uint16_t typeWord);

// True when the menu item `id` is grayed or disabled (a KivrelCmd for it is ignored).
bool IsItemUnavailable(const PlaybackProgram& p, ui::UINT id);

}  // namespace kx::pb
