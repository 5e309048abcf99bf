// The channel boxes of the Stand-alone Setup dialog and how they map to the configuration: row
// "Diff +  Inputs" box k stands for channel k+1, row "Diff - Inputs" box k for channel k+9, and
// the "SE"/"DIF" box k chooses the mode of the pair k+1 / k+9. Also the memory-mode choices.
#pragma once

#include <array>
#include <string>

#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

struct ChannelBoxes {
  std::array<bool, kPairs> dif{};    // "DIF" selected
  std::array<bool, kPairs> plus{};   // checked
  std::array<bool, kPairs> minus{};  // checked
  std::array<std::string, kPairs> plusCaption;
  std::array<std::string, kPairs> minusCaption;
  bool closeAtEnd = false;           // "Close file at end of MMC" (else "Circular Memory")
  bool newFileOnPowerLoss = false;   // "Start new file on power interruption"
  bool multipleFiles = false;        // "Enable multiple files on MMC"
};

// Mode boxes and captions from the channels.
void ShowModeChoices(const KX_913& config, ChannelBoxes& boxes);
// Check boxes and memory choices from the channels (a KX-918 has single-ended channels 1-8 and
// no second row, so its channels are changed to match first).
void ShowChannelBoxes(KX_913& config, int modelCode, ChannelBoxes& boxes);
// The boxes into the channels.
void ApplyChannelBoxes(const ChannelBoxes& boxes, KX_913& config);
// The user changed mode box k: its captions and the pair's - box follow (the channels change
// through ApplyChannelBoxes afterwards, except that "SE" with a checked + box switches k+9 off).
void ApplyModeChoice(ChannelBoxes& boxes, int k, KX_913& config);
// The user clicked a channel box (minus: the - row); in a "DIF" pair the other box follows.
void ClickChannelBox(ChannelBoxes& boxes, int k, bool minus);

// The status label after a change: "Channels: " + count + "  SR_Divider: " + divider.
std::string ChannelStatusText(const KX_913& config);

}  // namespace kx::dm
