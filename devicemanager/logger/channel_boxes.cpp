// Channel boxes of the Stand-alone Setup dialog to and from the configuration.
#include "devicemanager/logger/channel_boxes.h"

namespace kx::dm {
namespace {

// Copies channel flags between the configuration and the dialog's boxes, and keeps the two boxes
// of a differential pair equal. ShowChannelBoxes does not fill the mode boxes, so ShowModeChoices
// must do that before the boxes are applied or clicked.
void captionPair(ChannelBoxes& boxes, int k, bool dif) {
  boxes.plusCaption[k] = std::to_string(k + 1) + (dif ? " +" : "");
  // For k = 0 the captions are "1 +" and "1 -" as a pair, or "1" and "9" as two channels.
  boxes.minusCaption[k] = dif ? std::to_string(k + 1) + " -" : std::to_string(k + 1 + kPairs);
}

}  // namespace

void ShowModeChoices(const KX_913& config, ChannelBoxes& boxes) {
  for (int k = 0; k < kPairs; ++k) {
    boxes.dif[k] = config.channel(k + 1).differential;
    captionPair(boxes, k, boxes.dif[k]);
  }
}

void ShowChannelBoxes(KX_913& config, int modelCode, ChannelBoxes& boxes) {
  const bool kx918 = modelCode == kModel918;
  for (int k = 0; k < kPairs; ++k) {
    Daq_Channel& plus = config.channel(k + 1);
    // This changes the configuration itself, and makes the pair take the single-ended branch
    // below.
    if (kx918) plus.differential = false;
    if (plus.differential) {
      boxes.plus[k] = boxes.minus[k] = plus.enabled;
    } else {
      boxes.plus[k] = plus.enabled;
      boxes.minus[k] = !kx918 && config.channel(k + 1 + kPairs).enabled;
    }
  }
  boxes.closeAtEnd = (config.startStopFlags & kCloseAtEndOfCard) != 0;
  boxes.newFileOnPowerLoss = (config.startStopFlags & kNewFileAfterPowerLoss) != 0;
  boxes.multipleFiles = (config.startStopFlags & kMultipleFiles) != 0;
}

void ApplyChannelBoxes(const ChannelBoxes& boxes, KX_913& config) {
  for (int k = 0; k < kPairs; ++k) {
    Daq_Channel& plus = config.channel(k + 1);
    Daq_Channel& minus = config.channel(k + 1 + kPairs);
    plus.differential = boxes.dif[k];
    plus.enabled = boxes.plus[k];
    // In a differential pair the - box only mirrors the + box, so the second channel stays off
    // even when it is checked.
    minus.enabled = !boxes.dif[k] && boxes.minus[k];
  }
}

void ApplyModeChoice(ChannelBoxes& boxes, int k, KX_913& config) {
  captionPair(boxes, k, boxes.dif[k]);
  config.channel(k + 1).differential = boxes.dif[k];
  if (boxes.dif[k]) {
    boxes.minus[k] = boxes.plus[k];
  } else if (boxes.plus[k]) {
    // The - box still holds the mirrored check; left set, it would switch on a channel the user
    // never chose.
    boxes.minus[k] = false;
    config.channel(k + 1 + kPairs).enabled = false;
  }
}

void ClickChannelBox(ChannelBoxes& boxes, int k, bool minus) {
  // Single-ended boxes stand for separate channels, so neither follows the other.
  if (!boxes.dif[k]) return;
  if (minus)
    boxes.plus[k] = boxes.minus[k];
  else
    boxes.minus[k] = boxes.plus[k];
}

std::string ChannelStatusText(const KX_913& config) {
  return "Channels: " + std::to_string(config.channelCount) +
         "  SR_Divider: " + std::to_string(config.srDivider);
}

}  // namespace kx::dm
