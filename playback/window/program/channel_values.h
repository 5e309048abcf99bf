// Small numeric services of the playback program: a channel's gain from its gain codes, the
// reduced rate fraction of the output headers, the per-channel output header, and the running
// sums of the statistics.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/channel_record.h"

namespace kx::pb {

// Gain table entry (bit 0 of record byte 34) x 16 + (low nibble of byte 33).
std::uint32_t GetChannelGain(const ChannelRecord& record);

// Decimals of the time readouts: 3 minus the decimal exponent of 32 scan intervals (in ms with
// `milliseconds`), at least 0, then fewer so that the integer digits of the duration, the point and
// the decimals fit 10 characters.
int TimeReadoutDecimals(double scanInterval, bool milliseconds, double durationScans);

// Decimals of a channel's value readout: down to one count (-floor(log10 |slope|), at least 0).
int ChannelReadoutDecimals(const ChannelRecord& record);

// The 512-byte header of one channel's output file.
struct ChannelHeaderValues {
  float pointsPerChannel = 0;
  double compression = 1;
  double sampleInterval = 0;
  double startSampleIndex = 0;
  double timePerByte = 0;
  bool milliseconds = false;
  std::string title;       // the title's file part
  std::string annotation;  // at most 23 characters used
  std::string unitTag;     // 6 characters used
};
std::array<std::uint8_t, 512> BuildChannelOutputHeader(const ChannelHeaderValues& v);

}  // namespace kx::pb
