// The spectrum's settings as a data file's header keeps them, so that a file opens again with the
// spectrum its user left: the readout kind in word 100 bit 15, the window type, the windowed flag
// and the first bin shown in word 102, the view code (zoom or frequency compression) and the
// smoothing index in word 104 bits 0-7. A smoothing index of 0 there means no spectrum was shown;
// the other bits of the three words belong to other settings and are kept.
#pragma once

#include <cstdint>

#include "playback/spectrum/spectrum_state.h"
#include "playback/spectrum/spectrum_tables.h"

namespace kx::pb {

struct SpectrumHeaderWords {
  std::uint16_t word100 = 0;
  std::uint16_t word102 = 0;
  std::uint16_t word104 = 0;
};

struct SpectrumSettings {
  bool magnitudeReadout = false;  // word 100 bit 15 (Mag Engr Units checked); clear: dB
  int windowType = kHanning;      // word 102 bits 14-15, plus 1
  bool shown = false;             // a spectrum is to be shown again
  bool windowed = false;          // word 102 bit 13: the windowed FFT, else the DFT
  int zoom = 1;                   // word 104 bits 0-3, the view code
  int compression = 1;
  int smoothingIndex = 1;         // word 104 bits 4-7 (1..15)
  int scrollBin = 0;              // word 102 bits 0-12: the first bin of group 0
};

// The view code: 0, 1, 2 for zoom 4, 3, 2 at compression 1; 3 and above compression + 2 at zoom
// 1, at most 15 (compression 13).
int SpectrumViewCode(int zoom, int compression);
struct FrequencyView {
  int zoom = 1;
  int compression = 1;
};
FrequencyView ViewOfCode(int code);

// The settings of the spectrum state when its file is closed. `pointsNow` is the point count the
// transform's span would have now (the limit lines or the compression may have moved since);
// when it differs from the spectrum's, the file will open with a spectrum of that count: the view
// is then the widest one for it on a pane `paneWidth` wide, from bin 0.
SpectrumSettings SpectrumSettingsAtClose(const SpectrumState& state, int pointsNow, int paneWidth);

// Writes the settings into the words, keeping their other bits. Without a spectrum shown only the
// readout kind and the window type are written and word 104 bits 0-7 are cleared; a view code
// capped at 15 stores bin 0.
void PackSpectrumSettings(const SpectrumSettings& settings, SpectrumHeaderWords& words);
SpectrumSettings UnpackSpectrumSettings(const SpectrumHeaderWords& words);

}  // namespace kx::pb
