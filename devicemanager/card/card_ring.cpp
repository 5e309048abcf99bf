// The time span of a wrapping ring and the layout and header of a copy of part of it.
#include "devicemanager/card/card_ring.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "common/card_recording.h"

namespace kx::dm {
namespace {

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
    const double k = CardStopLengths(stop);
    ring.t0 = static_cast<std::int64_t>(info.startTime) - static_cast<std::int64_t>(std::trunc(k * length));
  } else if (StatesStopTime(stop)) {
    ring.t0 = static_cast<std::int64_t>(stop) - static_cast<std::int64_t>(std::ceil(length));
  }
  return ring;
}

CardFileRange WrappingRingRange(const WrappingRing& ring, double duration) {
  const std::int64_t olderScans = ring.scans - ring.oldest;  // at least 1: physical W is the oldest
  const std::int64_t start = ring.t0 - cardRingSecondsBeforeStart(olderScans, ring.interval);
  return {start, start + static_cast<std::int64_t>(duration)};
}

namespace {

// The card's time of physical scan k of the ring, as the memory-card edition reads it.
std::int64_t CardScanTime(const WrappingRing& ring, std::uint32_t k) {
  if (k >= ring.oldest)
    return ring.t0 - cardRingSecondsBeforeStart(static_cast<std::int64_t>(ring.scans) - k, ring.interval);
  return ring.t0 + static_cast<std::int64_t>(std::floor(k * ring.interval));
}

// The stop of a ring whose newest scan is physical scan k, as the memory-card edition gives it:
// the second after that scan's, or the end of its interval when later (the newer part's next
// interval, or the older part's next scan, after whose last scan comes the newer part's first).
std::int64_t CardStopAfter(const WrappingRing& ring, std::uint32_t k) {
  const std::int64_t end = k < ring.oldest ? ring.t0 + static_cast<std::int64_t>(std::floor((k + 1.0) * ring.interval))
                                           : CardScanTime(ring, k + 1);
  return std::max(CardScanTime(ring, k) + 1, end);
}

// A copy's scan j of n, when the copy's newer part holds selection scans m..n-1 from its
// physical scan 0 on and its older part the scans 0..m-1: its time less the copy's start time.
std::int64_t CopyScanOffset(double interval, std::uint32_t m, std::uint32_t j) {
  if (j >= m) return static_cast<std::int64_t>(std::floor((j - m) * interval));
  return -cardRingSecondsBeforeStart(static_cast<std::int64_t>(m) - j, interval);
}

struct SplitChoice {
  std::uint32_t m = 0;
  std::int64_t start = 0;
  std::uint32_t matching = 0;
};

// The start time that gives the most of the selection's n scans (from physical scan `first`, all
// on one side of the write position) their card time with split m, and how many that is.
SplitChoice BestStart(const WrappingRing& ring, std::uint32_t first, std::uint32_t n, std::uint32_t m) {
  std::map<std::int64_t, std::uint32_t> votes;
  for (std::uint32_t j = 0; j < n; ++j) ++votes[CardScanTime(ring, first + j) - CopyScanOffset(ring.interval, m, j)];
  SplitChoice best{m, 0, 0};
  for (const auto& [start, count] : votes)
    if (count > best.matching) best = {m, start, count};
  return best;
}

constexpr std::uint32_t kSplitsTriedAtEachEnd = 16;

}  // namespace

RingCopy WrappingRingCopy(const WrappingRing& ring, unsigned channels, std::uint32_t startByte,
                          std::uint32_t endByte) {
  const std::uint32_t scanBytes = 2 * channels;
  const std::uint32_t olderScans = ring.scans - ring.oldest;
  const std::uint32_t older = olderScans * scanBytes;  // bytes before the newer part
  const std::uint32_t n = (endByte - startByte) / scanBytes;
  // The selection's first physical scan on the card.
  const std::uint32_t first = startByte < older ? ring.oldest + startByte / scanBytes : startByte / scanBytes - olderScans;
  RingCopy copy;
  if (startByte < older && endByte > older) {
    // Across the write position: the card's own layout, from the card's scan 0 on, at its start.
    copy.first = {0, endByte - older};
    copy.second = {ring.oldest * scanBytes + startByte, older - startByte};
    copy.writePosition = copy.first.bytes / scanBytes;
    if (ring.t0 == 0) return copy;
    copy.startTime = Seconds(ring.t0);
    copy.stopTime = Seconds(CardStopAfter(ring, copy.writePosition - 1));
    return copy;
  }
  // One part of the ring. The copy's older part (scans 0..m-1 of the selection) is timed back from
  // its start, its newer part (m..n-1) forward from it, and neither rule need be the card's rule
  // for these scans: the split and start that give the most scans their card time are taken,
  // the whole selection as the older part first. The splits tried lie near either end, where a
  // short part under the other rule can still agree with the card.
  std::vector<std::uint32_t> splits{n};
  for (std::uint32_t k = 1; k < n && k <= kSplitsTriedAtEachEnd; ++k) splits.insert(splits.end(), {n - k, k});
  SplitChoice choice{n, ring.t0, 0};
  if (ring.t0 != 0)
    for (const std::uint32_t m : splits) {
      const SplitChoice c = BestStart(ring, first, n, m);
      if (c.matching > choice.matching) choice = c;
    }
  const std::uint32_t m = choice.m;
  copy.first = {(first + m) * scanBytes, (n - m) * scanBytes};
  copy.second = {first * scanBytes, m * scanBytes};
  copy.writePosition = n - m;
  if (ring.t0 == 0) return copy;  // the times stay unknown
  copy.startTime = Seconds(choice.start);
  copy.stopTime = Seconds(CardStopAfter(ring, first + n - 1));
  return copy;
}

}  // namespace kx::dm
