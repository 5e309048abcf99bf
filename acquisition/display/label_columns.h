// The label columns beside the plot and the text margins: each waveform's number and channel,
// the strip's limit texts and unit tag, and the strip dividers, in the waveform's colours.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "acquisition/display/live_display.h"
#include "acquisition/display/value_readouts.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

// What the label of one waveform shows besides its number.
struct WaveformLabel {
  std::string channelText;  // three characters
  bool enabled = false;     // an assigned, enabled channel
  LimitInputs limits;       // its scale, offset and calibration
  std::string unitTag;      // up to 6 characters
};

struct LabelOptions {
  bool limitDisplay = false;   // Limit Display on (modes 1 and 2)
  bool unitTags = false;       // Data Display or Limit Display
  int selectedWaveform = -1;   // its number and channel in the swapped colours
};

// The rate figures of the status lines.
struct StatusFigures {
  double maxThroughput = 0;   // samples per second over all channels at divisor 1
  double rateDivisor = 1;
  int channels = 0;
  std::uint32_t displayCompression = 1;
  bool burstFamily = false;
};

// The total rate and the compression on the second line above the plot, the per-channel rate
// and the time per division on the line below it; nothing without channels.
void DrawStatusLines(ui::DC& dc, const DisplaySettings& settings, const StatusFigures& figures);

// Clears the margins and draws the labels of every waveform and the dividers.
void DrawLabelColumns(ui::DC& dc, const DisplaySettings& settings, const std::shared_ptr<const ui::Font>& font,
                      const std::array<WaveformLabel, kMaxWaveforms>& labels, const LabelOptions& options);

}  // namespace kx::acq
