// The Options menu's display choices kept in the view's header fields: Data Display (902), the
// limit and frequency display and the acquisition assignments (903, 904), %EOF (909), the time
// field (910-912, 916), Units/Division (920), the live display's and the marker display's modes
// (921-924, 931-936) and Raw Unsigned Data (942). Each redraws what shows the choice.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Message 146, the refusal of a live-display mode other than time while columns show MxMn.
inline constexpr PbString kStrLiveNeedsTime = static_cast<PbString>(146);

// Registers the texts of the options' messages.
void RegisterOptionTexts();

// The live display's mode (0-3) of item 921 + mode; a mode other than 0 is refused while the
// compressed-data method is MxMn: false then.
bool LiveModeAllowed(unsigned mode, unsigned columnMethod);
// The marker display's mode of ids 931-936 (935 and 936 act as 933 and 934).
unsigned MarkerModeOf(ui::UINT command);

// Commands 902-904, 909-912, 916, 920-924, 931-936 and 942; 0.
int OptionCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

}  // namespace kx::pb
