// The dialogs of the Transform menu: the FFT window type, size and averaging (FFTSIZEBOX), the
// frequency compression and zoom (FRQCMPBOX), the power spectrum smoothing with the mean power
// frequency and harmonic distortion (AVGPWRBOX), and the frequency file's column layout
// (FRQTYPBOX). Each checks its input with the spectrum library's rules and keeps itself open,
// the field at fault focused, after a refusal.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Control ids: FFTSIZEBOX's window type, point count and averaging; FRQCMPBOX's compression and
// zoom; AVGPWRBOX's smoothing width; FRQTYPBOX's column layout.
inline constexpr int kFftWindowList = 3001, kFftCountList = 3002, kFftAveragingEdit = 3003;
inline constexpr int kSpectrumCompressionEdit = 2601, kSpectrumZoomEdit = 2602;
inline constexpr int kPowerWidthList = 2801;
inline constexpr int kSpectrumTypeList = 2901;

// FFTSIZEBOX. True on OK with the window type and the new display compression (unchanged
// when no count was selected).
struct FftSizeAnswer {
  int windowType = 2;
  int compression = 1;
};
bool RunFftSizeDialog(PlaybackProgram& p, ui::HWND window, FftSizeAnswer& answer);

// FRQCMPBOX. True on OK with a compression or zoom that differs; `compression` and `zoom` hold
// the accepted values.
bool RunFrequencyCompressDialog(PlaybackProgram& p, ui::HWND window, int& compression, int& zoom);

// AVGPWRBOX. True on OK with the chosen smoothing index (1 .. 15) in `index`.
bool RunAveragePowerDialog(PlaybackProgram& p, ui::HWND window, int& index);

// FRQTYPBOX. True on OK (the chosen type in `type`, kept when none is selected).
bool RunFrequencyTypeDialog(ui::HWND window, int& type);

}  // namespace kx::pb
