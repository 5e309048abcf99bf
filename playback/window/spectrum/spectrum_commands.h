// The Transform menu on the window: DFT (701) and Windowed FFT (702) take the spectrum of strip
// 1's channel into the lower pane; Mag Engr Units (703), Scale DB (704), Compress FRQ (705),
// the filters (706-708), Average Power (710) and Output FRQ Data (711) act on the spectrum
// shown; Inverse Transform (709) shows it back as a signal in strip 2; Toggle Pane (312) moves
// the pane focus between the spectrum and the cursors.
#pragma once

#include "playback/spectrum/spectrum_settings.h"
#include "playback/spectrum/transform_span.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// The transform of strip 1's channel (DFT, or the windowed FFT) shown in the lower pane.
void DoTransform(PlaybackProgram& p, ui::HWND window, bool windowed);
// What the transform's span is computed from: the waveform width, compression, cursor, limit
// lines and (for the DFT) the time marker as the view has them now.
TransformSpanInput TransformSpanInputOf(const PlaybackProgram& p, bool windowed);

// At open: the readout kind (Mag Engr Units checked or not) and the window type the file keeps,
// and the spectrum it keeps with its lower pane, marked to be shown again.
void RestoreSpectrumSettings(PlaybackProgram& p);
// Once the view is laid out: the spectrum marked at open is computed again with its windowed
// flag, smoothing and window type, and shown with its zoom or compression from its first bin.
void ShowPendingSpectrum(PlaybackProgram& p, ui::HWND window);
// The spectrum's settings for the header when the file is closed or saved.
SpectrumSettings SpectrumSettingsToKeep(PlaybackProgram& p);

// Commands 312 and 701 to 711. Result 0 (no file was opened).
int SpectrumCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The texts the spectrum commands show (messages 36, 80-92, titles and units).
void RegisterSpectrumStrings();

}  // namespace kx::pb
