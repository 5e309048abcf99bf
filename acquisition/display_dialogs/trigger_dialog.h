// The trigger dialogs of Oscilloscope Mode (OSCILLTRIGBOX) and Triggered Storage
// (TRIGSTORAGEBOX): trigger channel (typed), slope, Free Run, Erase Bar, the level shown, and
// for triggered storage the points stored after each trigger with the time they cover. OK and
// Set Level write the settings into the header image (trigger_rules.h); Set Level asks the main
// window to let the user place the level next.
#pragma once

#include <functional>
#include <string>

#include "acquisition/dialogs/channel_field.h"
#include "acquisition/display_dialogs/trigger_rules.h"
#include "acquisition/program/channel_table.h"

namespace kx::acq {

inline constexpr int kTriggerChannelEdit = 3001, kTriggerLevelText = 3002, kTriggerRising = 3003,
                     kTriggerFalling = 3004, kTriggerFreeRun = 3005, kTriggerEraseBar = 3006,
                     kTriggerSetLevel = 3007, kTriggerPointsEdit = 3010, kTriggerPointsTime = 3011;

struct TriggerDialogInput {
  int mode = kOscilloscopeMode;          // requestedMode: 1 or 3
  ChannelFieldRules rules;
  const ChannelTable* state = nullptr;   // channel table, enabled set, header image
  // The waveform that shows a channel, or -1 (FindWaveformOfChannel).
  std::function<int(unsigned channel)> waveformOf;
  double secondsPerScan = 0;
};

// The level word as the dialog shows it: value, a blank and the unit.
std::string TriggerLevelText(const ChannelRecord& record, std::uint16_t levelWord);

// 1 accepted (`header` written, `setLevel` tells whether Set Level closed it), 0 cancelled.
ui::INT_PTR RunTriggerDialog(ui::HWND owner, const TriggerDialogInput& in, DataFileHeader& header, bool& setLevel);

}  // namespace kx::acq
