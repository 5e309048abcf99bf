// A recording that the instrument still writes round its ring (recording state 0x80): its time
// span, and how a range of it is laid out in a PC copy so that the copy reads back in the card's
// order with the card's times.
//
// On the card the ring holds S scans; the physical scans from the write position W on are the
// older ones and lie before the start time t0, which belongs to physical scan 0 (physical scan k
// >= W lies cardRingSecondsBeforeStart(S - k) before t0, scan k < W at t0 + k x interval). A stop
// time holding -k moves t0 back by k ring lengths. A selection is taken in recording order,
// counted from the oldest scan (physical W), as for a complete circular recording.
//
// The copy stays a ring of the same kind, a newer part (physical scans before its write position,
// timed forward from its start time) and an older part (timed back from it). A selection across
// W keeps the card's layout: the selected newer scans first, then the older ones, with t0 as the
// start, and every scan reads its card time. A selection on one side of W is split where the
// copy's rules give the most scans their card time: all of it as the older part, or its later
// scans as the newer part from a scan that lies a whole number of seconds after the card's scan
// 0 (or its end a whole number of seconds before the card's end), with the start time most of its
// scans agree on. A copy written in recording order from a rounded start time could not keep the
// card's times for every interval.
#pragma once

#include <cstdint>
#include <optional>

#include "devicemanager/card/card_range.h"

namespace kx::dm {

struct WrappingRing {
  std::uint32_t scans = 0;   // S
  std::uint32_t oldest = 0;  // W mod S: the physical scan of the oldest scan
  double interval = 0;
  std::int64_t t0 = 0;       // the time of physical scan 0 (0: unknown)
};

// The ring of a wrapping recording; nothing for any other recording state or an empty ring.
std::optional<WrappingRing> WrappingRingOf(const CardFileInfo& info);

// The card's time of the oldest scan, and the time span [oldest, oldest + whole seconds of T].
CardFileRange WrappingRingRange(const WrappingRing& ring, double duration);

// Where a selection of recording-order bytes [startByte, endByte) lies on the card and what the
// copy's header says.
struct RingCopy {
  struct Run {
    std::uint32_t from = 0;   // physical data byte on the card
    std::uint32_t bytes = 0;
  };
  Run first, second;                  // written in this order (newer part, then older part)
  std::uint32_t writePosition = 0;    // scans of the newer part (0: the whole copy is its older part)
  std::uint32_t startTime = 0;        // the copy's start time (its newer part's first second)
  std::uint32_t stopTime = 0;         // the second after the last selected scan's card time
};
RingCopy WrappingRingCopy(const WrappingRing& ring, unsigned channels, std::uint32_t startByte,
                          std::uint32_t endByte);

}  // namespace kx::dm
