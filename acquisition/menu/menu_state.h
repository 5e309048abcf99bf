// The availability of the menu commands that act on the selected waveform's channel: three
// enable states (a waveform is selected; it shows a channel; the channel's settings may be
// changed), each applied to its commands only when it differs from the value the menu was last
// given, and the check marks of Invert, Analog Plot and Digital Plot, set on every update.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "acquisition/program/window_state.h"
#include "ui/base/win_types.h"

namespace kx::acq {

// What the menu state is computed from.
struct MenuStateInputs {
  bool waveformSelected = false;   // 0 <= selectedWaveform < waveformCount
  int channel = -1;                // the selected waveform's channel, -1 for none
  float displayScale = 1.0f;       // the channel's display scale
  bool digitalCapable = false;     // the channel is in the digital-capable set
  bool plottedDigital = false;     // the channel is in the digital-plot set
  bool usbTextList = false;        // the device's group
  bool recordingOpen = false;      // a data file is open for recording
  bool frequencyExports = true;    // the driver has the frequency-channel exports
  bool slaveMode = false;          // started with "-S": the Scaling menu stays available
};

// The three enable codes (0 enabled, 1 grayed).
struct MenuAvailability {
  std::uint8_t noWaveform = 1;
  std::uint8_t noChannel = 1;
  std::uint8_t noSettings = 1;
  bool invertChecked = false;
  bool analogChecked = true;
  bool digitalChecked = false;
  bool plotItemsGrayed = true;     // 511 and 512
};

// The pure rules.
MenuAvailability ComputeMenuAvailability(const MenuStateInputs& in);


// Applies the state to the menu of `window`: the enable states whose value changed, the check
// marks on every update that has a channel; the menu bar is redrawn when the channel state changed.
void UpdateMenuState(ui::HWND window, const MenuStateInputs& in, MenuStateCache& cache);

}  // namespace kx::acq
