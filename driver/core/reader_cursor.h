// The per-process reader cursor with which a program follows the ring without missing or
// re-reading samples, and notices when the producer lapped it.
#pragma once

#include <cstdint>

#include "driver/core/driver_process.h"

namespace kx::drv {

inline constexpr uint32_t kLapped = 0xFFFF;

// Samples available to the cursor at producer position word: 0xFFFF when the producer is more
// than one wrap ahead or the position is inconsistent with the cursor.
uint32_t AvailableSamples(const ReaderCursor& cursor, uint32_t positionWord, uint32_t ringSize);

// Moves the cursor on by n samples of a ring of ringSize samples.
void AdvanceCursor(ReaderCursor& cursor, uint32_t n, uint32_t ringSize);

}  // namespace kx::drv
