// The program's settings that come from the parameter file and go back to it with Save Default
// Setup, and the state of the parameter file itself while the program runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/display_colours/palettes.h"
#include "common/parameter_file/parameter_file.h"

namespace kx::acq {

// The eight option switches of acquisitionOptions (ParameterBlock 944, low byte).
struct AcquisitionSwitches {
  bool fastScroll = false;            // 1071
  bool openNewFileOnFull = false;     // 222
  bool beepOnFileFull = false;        // 1073
  bool beepOnGap = false;             // 217
  bool frameRate = false;             // 218
  bool recordNextFileOnFull = false;  // 223
  bool zezaDod = false;               // 311
  bool alarmOnTrigger = false;        // 229

  static AcquisitionSwitches fromByte(std::uint8_t bits);
  std::uint8_t toByte() const;
};

struct AcquisitionSettings {
  PaletteTable palettes = BuiltInPalettes();
  std::uint16_t updateInterval = 0;   // ms of display timer 1; 0 = the message loop polls
  std::uint16_t scrollLimit = 0;
  std::uint16_t skipFactor = 1;
  std::uint16_t reserved942 = 0;
  AcquisitionSwitches switches;
  std::uint16_t markSizing = 0;
  std::uint16_t acquisitionFlags = 0;
  std::uint16_t sampleRateDivisorRead = 0;  // as the parameter file has it
  std::uint16_t sampleRateDivisor = 0;      // current, within the device's limits
  double maximumAggregateRate = 0;          // letter 'F': from the baud rate and the divisor
  std::uint16_t f2vWindowSamples = 0;       // kept for the frequency dialog
  std::uint32_t f2vTrigger = 0;
};

// The parameter file while the program runs: the file found at start-up (open until the
// start-up has read the header image) and the block as read.
struct ParameterFileState {
  std::optional<ParameterFile> file;
  std::string path;
  ParameterBlock block{};
  ParameterFileLayout layout{};
  std::vector<ChannelAnnotation> annotations;  // the layout's channels
  std::uint64_t defaultFileSize = 0;
};

}  // namespace kx::acq
