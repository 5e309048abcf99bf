// The header image the acquisition is set up from and the program's channel table: each
// channel's record, which are enabled, and the scan order.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"

namespace kx::acq {

inline constexpr unsigned kChannelTableSize = 256;

struct ChannelTable {
  DataFileHeader header{};
  std::vector<ChannelRecord> headerRecords;
  std::array<ChannelRecord, kChannelTableSize> channels{};
  std::array<bool, kChannelTableSize> enabled{};
  std::vector<unsigned> scanOrder;      // the enabled channels (0-based) in scan order
  unsigned headerRecordCount = 29;      // R
  std::uint8_t channelCountMask = 0x1F;

  unsigned enabledCount() const { return static_cast<unsigned>(scanOrder.size()); }
  // The record of the header's trigger channel; none for the pseudo-channel 255.
  const ChannelRecord* triggerRecord() const {
    const unsigned t = triggerChannel(header);
    return t < kChannelTableSize ? &channels[t] : nullptr;
  }
};

}  // namespace kx::acq
