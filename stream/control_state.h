// States of a running acquisition read from the control block by the stream decoder and the
// recording bookkeeping.
#pragma once

#include <cstdint>

#include "common/control_block.h"

namespace kx::stream {

using ControlBlock = kx::AcquisitionControlBlock;
using kx::ControlFlag::ARM;

// Low bits 10: a recording is being acquired (armed, no request pending).
inline bool Acquiring(const ControlBlock& c) { return (c.controlFlags & 3) == 2; }
// Nothing has been stored since the start.
inline bool AtVeryBeginning(const ControlBlock& c) { return c.writeIndex == 0 && c.wrapCount == 0; }

// The producer's count of the 32-bit tick count's wraps (every 49.7 days) into tickWraps: the
// seconds since the arm in the .KVE entries are worked out from startTick and tickWraps, so a
// wrap left uncounted makes every later stamp of the recording false. Counted before anything of
// the turn is stamped.
class TickWrapCounter {
 public:
  void start(uint32_t now) { last_ = now; }
  void count(ControlBlock& c, uint32_t now) {
    if (now < last_) ++c.tickWraps;
    last_ = now;
  }

 private:
  uint32_t last_ = 0;
};

}  // namespace kx::stream
