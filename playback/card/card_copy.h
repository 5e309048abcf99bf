// What the memory-card edition changes in copies and exports of a card recording, whose samples
// count against a full scale of their own per channel (the count range R, 32768 = unscaled):
// copied channel records and binary-copy words rescaled to the ordinary full scale, the
// per-channel output names of a card recording, and the "Input Files" filter with both data
// extensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/channel_record.h"
#include "platform/file.h"

namespace kx::pb::card {

// A channel record as a copy holds it: calibration slope x 32768 / R; display scale x 32768 / R
// when that is above 1.0, else exactly 1.0; display offset x R / 32768, kept to -0.5..0.5.
ChannelRecord ScaledChannelRecord(const ChannelRecord& record, std::uint16_t countRange);
// Writes the scaled record (36 bytes) at the handle's position: 0, or 1 on a failure.
int WriteScaledChannelRecord(plat::File& handle, const ChannelRecord& record, std::uint16_t countRange);

// A sample word of a binary copy rescaled from count range R: the count (flags cleared) times R,
// shifted right by 15 with bit 14 of the product ORed into bit 2, kept to the 16-bit range, with
// the word's own flag bits.
std::int16_t RescaleCardWord(std::int16_t word, std::uint16_t countRange);

// The per-channel file name of output channel index `channel` of a card recording: the whole
// base name, then a field "x" (or "1" from channel 100, "2" from 200) and the two last digits of
// the channel's number, then the extension ("TEST.DAT", 0 -> "TESTx01.DAT").
std::string CardChannelOutputName(const std::string& path, unsigned channel);

// The "Input Files" filter of a remembered extension that is one of the two data extensions:
// the description "Input Files (*.E;*.F)" and the pattern "*.E;*.F", F the other extension in E's
// case. Nothing for any other extension.
struct FileFilter {
  std::string description, pattern;
};
std::optional<FileFilter> CardInputFilter(const std::string& extension);
// The edition's text of the data-file filter added to other "Input Files" filters.
inline constexpr const char* kCardDataFilter = "Kivrel Files (*.KVD;*.KVR)";
inline constexpr const char* kCardDataPattern = "*.KVD;*.KVR";

}  // namespace kx::pb::card
