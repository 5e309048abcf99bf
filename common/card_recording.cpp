// The header test of memory-card recordings.
#include "common/card_recording.h"

#include <algorithm>
#include <cmath>

#include "common/byte_order.h"

namespace kx {

// Recognises a card header by its fixed marks, which readCardRecordingHeader combines with length
// and channel-count checks before returning a copy.
bool isCardHeader(const CardRecordingHeader& h) {
  return h.endMark == HEADER_END_MARK && h.fixed.channelTableOffset == kChannelTableOffset &&
         h.fixed.channelRecordSize == kChannelRecordSize && h.fixed.headerSize == kCardHeaderSize;
}

std::optional<CardRecordingHeader> readCardRecordingHeader(std::span<const std::uint8_t> bytes) {
  const auto header = recordFromBytes<CardRecordingHeader>(bytes);
  if (!header || !isCardHeader(*header)) return std::nullopt;
  const unsigned n = cardChannelCount(*header);
  // The 5-bit count can reach 31, but the header holds only 29 records.
  if (n < 1 || n > kCardChannelRecords) return std::nullopt;
  return header;
}

std::int64_t cardRingSecondsBeforeStart(std::int64_t scansBefore, double interval) {
  if (scansBefore <= 0) return 0;  // physical scan 0 itself (the time after the ring's last scan)
  const double step = interval > 0 ? std::ceil(interval) : 1.0;
  // With interval 2.5 and scansBefore 3, this is trunc(5.0) + 3 = 8; scansBefore 1 gives just the
  // step.
  const double seconds = std::trunc(static_cast<double>(scansBefore - 1) * interval) + step;
  // Converting a double outside the int64 range is undefined, hence the clamp first.
  return static_cast<std::int64_t>(std::clamp(seconds, -9.0e18, 9.0e18));
}

}  // namespace kx
