// The Transform menu on the window: DFT (701) and Windowed FFT (702) take the spectrum of strip
// 1's channel into the lower pane; Mag Engr Units (703), Scale DB (704), Compress FRQ (705),
// the filters (706-708), Average Power (710) and Output FRQ Data (711) act on the spectrum
// shown; Inverse Transform (709) shows it back as a signal in strip 2; Toggle Pane (312) moves
// the pane focus between the spectrum and the cursors.
#pragma once

#include "playback/window/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The transform of strip 1's channel (DFT, or the windowed FFT) shown in the lower pane.
void DoTransform(PlaybackProgram& p, ui::HWND window, bool windowed);

// Commands 312 and 701 to 711. Result 0 (no file was opened).
int SpectrumCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The texts the spectrum commands show (messages 36, 80-92, titles and units).
void RegisterSpectrumStrings();

}  // namespace kx::pb
