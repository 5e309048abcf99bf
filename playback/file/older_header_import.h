// The older 1156-byte layout made viewable: after the file layer has opened such a file (word 0
// the channel count, the rate word at 2, the gain texts at 1028 and the input ranges in
// millivolts at 1124), the channel records and the header image are filled as a current header
// would hold them: display scales and offsets from the parameter block's gain and offset words,
// the screen-format word from the board setting, the calibration from the file's ".CAL" file or
// derived from the input range and gain, the gain codes from the input range and gain, the sample
// interval from the rate word, and the time marker in the middle of the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/calibration_file_image.h"

namespace kx::pb {

// The parameter block's values for older files.
struct OlderHeaderDefaults {
  std::uint8_t boardKind = 0;     // byte 38: 1 gives the 200.0 full scale, else 350.0
  unsigned boardSetting = 0;      // byte 78 - 1
  std::array<std::uint16_t, 8> gainWords{};    // words at 81
  std::array<std::uint16_t, 8> offsetWords{};  // words at 97
  static OlderHeaderDefaults FromParameterBlock(const std::vector<std::uint8_t>& block);
};

// The rate an older file was recorded at, as a save converting its header stores it again.
struct OlderRate {
  double interval = 0;         // seconds per scan
  std::uint32_t rateValue = 0; // samples per second (decade code), or the rate word (+ 65536)
  bool fromDecadeCode = false;
};

// The throughput in samples per second of an older-layout file whose word 0 holds no rate factor:
// its rate word is a decade code v (above 34 counting as 34), (v mod 9 + 1) x 10^(v div 9).
std::uint32_t OlderDecadeThroughput(std::uint16_t rateWord);

// An older-layout file keeps no times of its own: its stop time is its modification time (the
// open counts the start back from it). Dates the file at `stopSeconds` (seconds since 1970), so
// that a write into it, or a copy of it, keeps the time axis its scans had; 0 leaves it as it is.
void DateOlderFile(const std::string& path, std::int64_t stopSeconds);

// The sample interval of rate word `rateWord` when word 0 carries a divisor: channel count x
// divisor / denominator, the divisor word 0's bits above the channel mask (bits 5-14 with 29
// records or fewer, 8-14 otherwise), the denominator the rate word plus 65536 with word 0 bit 15.
double ComputeOldHeaderRate(std::uint16_t word0, std::uint16_t rateWord, unsigned records);

// Fills `state` for the older file it has open: 0, or after its message 2 (a short ".CAL" file)
// or the header-value report (message 7 at offset 2 for a rate word of 0 without a divisor).
int ImportOlderHeader(OpenFileState& state, const OlderHeaderDefaults& defaults, OlderRate& rate);

// Channel `channel`'s input range and gain as the open older file holds them (none when they
// cannot be read: 5 V and a gain of 1).
OlderChannelScale ReadOlderChannelScale(OpenFileState& state, unsigned channel);

}  // namespace kx::pb
