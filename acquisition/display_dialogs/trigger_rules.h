// The trigger settings of the oscilloscope and triggered-storage dialogs as the data-file
// header image keeps them, and the checks of Points After Trigger.
//
//   header field              bits   meaning
//   fileFlags (100)           4-7    high nibble of the trigger channel
//   fileFlags (100)           8      Free Run
//   triggerOptions (104)      8-11   low nibble of the trigger channel
//   triggerOptions (104)      12     Erase Bar
//   triggerOptions (104)      15     falling slope
//   triggerLevelWord (106)    2-15   level (count x 4); bit 1 Triggered Storage; bit 0 cleared
//                                    when a dialog is accepted
//   bytes 56-59               u32    Points After Trigger (low word at 56, high word at 58)
//
// Example: trigger channel 37 is 5 in word 104 bits 8-11 and 2 in word 100 bits 4-7; 70000
// points after the trigger are 4464 at 56 and 1 at 58.
#pragma once

#include <cstdint>
#include <string_view>

#include "acquisition/display_dialogs/dialog_messages.h"
#include "common/data_file_header.h"

namespace kx::acq {

// Display modes the dialogs ask for.
inline constexpr int kOscilloscopeMode = 1;
inline constexpr int kTriggeredStorageMode = 3;

struct TriggerSettings {
  unsigned channel = 0;       // 0 to 255
  bool freeRun = false;
  bool eraseBar = false;
  bool fallingSlope = false;
  std::uint32_t pointsAfterTrigger = 0;
};

TriggerSettings ReadTriggerSettings(const DataFileHeader& header);
// Writes the channel's nibbles, Free Run, Erase Bar, the slope and the points after the trigger.
void WriteTriggerSettings(DataFileHeader& header, const TriggerSettings& settings);

// What the main window does to word 106 after an accepted dialog for `mode`.
std::uint16_t AcceptedLevelWord(std::uint16_t levelWord, int mode);
// The level's count: the word shifted right by 2, keeping the sign.
int LevelCount(std::uint16_t levelWord);

// A channel that triggers without a level: index 255 in Triggered Storage, and index 15 for
// the device letters outside the t0Protocol and series91x groups (`otherLetters`).
bool IsNoLevelChannel(unsigned channel, int mode, bool otherLetters);

// Points After Trigger typed for `channel`: 46 for a negative or non-numeric text, beyond 32
// bits, or 0 with a channel that triggers without a level.
struct PointsEntry {
  Refusal refusal;
  std::uint32_t points = 0;
};
PointsEntry CheckPointsAfterTrigger(std::string_view text, unsigned channel, int mode, bool otherLetters);

}  // namespace kx::acq
