// The time span of a wrapping ring and the layout and header of a copy of part of it.
#include "devicemanager/card/card_ring.h"

#include <algorithm>
#include <cmath>

#include "common/card_recording.h"

namespace kx::dm {
namespace {

constexpr std::uint32_t kNegativeCountFrom = 0xFFFF0000u;

// The whole second of an instant counted in seconds, forgiving the rounding of a product of
// scans and interval that should land on a whole second.
std::int64_t WholeSecond(double seconds) { return static_cast<std::int64_t>(std::floor(seconds + 1e-6)); }

std::uint32_t Seconds(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFFFFFFll));
}

}  // namespace

std::optional<WrappingRing> WrappingRingOf(const CardFileInfo& info) {
  if (info.recordingState != kCardWrapping || info.channels == 0) return std::nullopt;
  WrappingRing ring;
  ring.scans = info.dataBytes / (2 * info.channels);
  if (ring.scans == 0) return std::nullopt;
  ring.oldest = info.writePosition % ring.scans;
  ring.interval = info.interval;
  // The time repair of a recording whose stop time is unknown or holds -k: the start moves back
  // by k ring lengths; an unknown start is the stop time less the ring's length.
  const double length = ring.scans * info.interval;
  const std::uint32_t stop = info.stopTime;
  if (info.startTime != 0) {
    const double k = stop != 0 && stop >= kNegativeCountFrom ? 4294967296.0 - stop : 0.0;
    ring.t0 = static_cast<std::int64_t>(info.startTime) - static_cast<std::int64_t>(std::trunc(k * length));
  } else if (stop != 0 && stop < kNegativeCountFrom) {
    ring.t0 = static_cast<std::int64_t>(stop) - static_cast<std::int64_t>(std::ceil(length));
  }
  return ring;
}

CardFileRange WrappingRingRange(const WrappingRing& ring, double duration) {
  const std::int64_t olderScans = ring.scans - ring.oldest;  // at least 1: physical W is the oldest
  const std::int64_t start = ring.t0 - static_cast<std::int64_t>(std::trunc((olderScans - 1) * ring.interval)) - 1;
  return {start, start + static_cast<std::int64_t>(duration)};
}

RingCopy WrappingRingCopy(const WrappingRing& ring, unsigned channels, std::uint32_t startByte,
                          std::uint32_t endByte) {
  const std::uint32_t scanBytes = 2 * channels;
  const std::uint32_t older = (ring.scans - ring.oldest) * scanBytes;  // bytes before the newer part
  RingCopy copy;
  if (endByte > older) {
    const std::uint32_t from = std::max(startByte, older);
    copy.first = {from - older, endByte - from};
  }
  if (startByte < older) copy.second = {ring.oldest * scanBytes + startByte, std::min(endByte, older) - startByte};
  const bool bothParts = copy.first.bytes != 0 && copy.second.bytes != 0;
  copy.writePosition = bothParts ? copy.first.bytes / scanBytes : 0;
  if (ring.t0 == 0) return copy;  // the times stay unknown
  // The copy's physical scan 0: the card's scan 0 when the copy holds both parts; else the copy
  // ends just before it, at the scan after the selection.
  const std::int64_t afterEnd = static_cast<std::int64_t>(endByte / scanBytes) - (ring.scans - ring.oldest);
  const std::int64_t anchor = bothParts ? ring.t0 : WholeSecond(static_cast<double>(ring.t0) + afterEnd * ring.interval);
  const std::uint32_t scans = (endByte - startByte) / scanBytes;
  copy.startTime = Seconds(anchor);
  copy.stopTime = Seconds(anchor + static_cast<std::int64_t>(std::trunc((scans - 1.0) * ring.interval)) + 1);
  return copy;
}

}  // namespace kx::dm
