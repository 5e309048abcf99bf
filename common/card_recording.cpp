// The header test of memory-card recordings.
#include "common/card_recording.h"

#include "common/byte_order.h"

namespace kx {

bool isCardHeader(const CardRecordingHeader& h) {
  return h.endMark == HEADER_END_MARK && h.fixed.channelTableOffset == kChannelTableOffset &&
         h.fixed.channelRecordSize == kChannelRecordSize && h.fixed.headerSize == kCardHeaderSize;
}

std::optional<CardRecordingHeader> readCardRecordingHeader(std::span<const std::uint8_t> bytes) {
  const auto header = recordFromBytes<CardRecordingHeader>(bytes);
  if (!header || !isCardHeader(*header)) return std::nullopt;
  const unsigned n = cardChannelCount(*header);
  if (n < 1 || n > kCardChannelRecords) return std::nullopt;
  return header;
}

}  // namespace kx
