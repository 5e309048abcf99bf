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

}  // namespace kx::stream
