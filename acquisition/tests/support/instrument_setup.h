// Test support for runs of the whole program: a parameter file for an instrument on a COM port
// (device letter, baud code, display update interval and the channels, seconds per scan and data
// size of its default header image) written byte for byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"

namespace kx::acq::test {

struct InstrumentSetup {
  std::uint8_t letter = '-';
  std::uint8_t comPort = 0;
  std::uint16_t baudCode = 4800;
  std::uint16_t updateInterval = 100;
  unsigned channels = 2;
  double sampleInterval = 0.01;  // seconds per scan of the default header
  std::uint32_t dataBytes = 65536;  // of the default header: the size of the next data file
  unsigned modules = 1;  // letter 'd': the modules of the chain on the line
};

// The 16-channel parameter file (2734 bytes, header image at 2048).
inline std::vector<std::uint8_t> ParameterFileFor(const InstrumentSetup& setup) {
  constexpr std::size_t kImage = 2048;
  std::vector<std::uint8_t> bytes(2734, 0);
  bytes[952] = setup.comPort;
  bytes[953] = setup.letter;
  std::memcpy(&bytes[954], &setup.baudCode, 2);
  std::memcpy(&bytes[936], &setup.updateInterval, 2);
  const std::uint16_t one = 1;
  std::memcpy(&bytes[940], &one, 2);  // skip factor
  DataFileHeader header{};
  header.channelCount = static_cast<std::uint16_t>(setup.channels);
  header.channelTableOffset = kChannelTableOffset;
  header.channelRecordSize = kChannelRecordSize;
  header.headerSize = kx::test::headerSizeOf(16);
  header.dataBytes = setup.dataBytes;
  // The default display: "2 Waveforms" (one per strip, two strips), compression 1, no data cursor.
  header.screenFormat = 1;
  header.slotsAndGrid = 1;
  header.stripCount = 2;
  header.sampleInterval = setup.sampleInterval;
  header.compressionSetting = 1;
  header.displayOptions = kDisplayNoDataCursor;
  for (unsigned k = 0; k < 32; ++k) header.waveformChannels[k] = static_cast<std::uint8_t>(k);
  std::memcpy(&bytes[kImage], &header, sizeof header);
  for (unsigned c = 0; c < setup.channels; ++c) {
    ChannelRecord r{};
    r.displayScale = kDefaultDisplayScale;
    r.calSlope = kDefaultCalSlope;
    std::memcpy(r.unitTag, kDefaultUnitTag, sizeof kDefaultUnitTag);
    r.physicalChannel = static_cast<std::uint8_t>(c + 1);
    r.gainRange = 0x10;  // range code 1, gain code 0, bipolar
    std::memcpy(&bytes[kImage + sizeof header + c * sizeof r], &r, sizeof r);
  }
  return bytes;
}

}  // namespace kx::acq::test
