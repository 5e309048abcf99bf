// The compressor's reduction of a sample ring to display columns, as a pure function: no shared
// memory, no clock, no locks. The compressor process runs it over the disk buffer's ring and the
// screen buffer; tests and the benchmark run it over plain vectors.
//
// The ring holds whole scans of `channels` samples in scan order; samples are addressed by their
// absolute position (wrap count x ring length + index), so a column may straddle the ring's end.
// One column takes `scansPerColumn` scans; after each scan taken, `skipSamples` samples are passed
// over (the skip factor). For each channel slot the column's cell holds the largest and the
// smallest value (flag bits cleared), and both words carry the OR of the flag bits of the
// column's samples of that slot. A completed column goes to ring column (column count mod
// ringColumns) and counts in `columns`.
//
// Trigger: with a slope (1 rising, -1 falling) and a trigger slot inside the scan, a sample of
// that slot crosses the level when the previous sample of the slot lay below it (rising) or above
// it (falling) and this one reaches it. The first crossing in a column marks that column; when
// the column completes, `triggerColumn` becomes its column count (columns produced including
// it, so never 0 for a trigger). After a trigger no new one is looked for until `triggerHoldOff`
// more columns were produced (one sweep of the display), so that a sweep is drawn whole.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/screen_buffer.h"

namespace kx::cmpr {

struct ReductionSettings {
  std::uint32_t channels = 1;        // samples per scan (N, the screen buffer's cells per column)
  std::uint32_t ringColumns = 1;     // columns per channel of the screen ring
  std::uint32_t scansPerColumn = 1;  // scans taken into one column
  std::uint32_t skipSamples = 0;     // samples passed over after each scan taken
  std::uint16_t flagMask = kScreenCellFlagBits;  // flag bits of each sample (bits 0-1 at most)
  std::int8_t triggerSlope = 0;      // 0 free running, 1 rising, -1 falling
  std::uint32_t triggerSlot = 256;   // scan position of the trigger channel; >= channels: none
  std::int16_t triggerLevel = 0;     // a sample word, flag bits clear
  std::uint32_t triggerHoldOff = 0;  // columns after a trigger before the next may be found
  friend bool operator==(const ReductionSettings&, const ReductionSettings&) = default;
};

// Progress of a reduction, kept between calls.
struct ReductionState {
  std::uint64_t position = 0;       // absolute position of the next sample to read
  std::uint32_t slot = 0;           // scan position of that sample
  std::uint32_t scansTaken = 0;     // scans in the column being built
  std::uint32_t skipLeft = 0;       // samples still to pass over
  std::uint32_t columns = 0;        // completed columns (columnsProduced)
  std::uint32_t triggerColumn = 0;  // column count of the last trigger; 0 none
  bool triggerInColumn = false;     // the column being built holds a trigger
  bool havePrevious = false;        // previousTrigger holds the trigger slot's last value
  std::int16_t previousTrigger = 0;
  std::uint32_t triggerArmedAt = 0;  // column count from which a trigger may be found
  std::vector<std::int16_t> maximum, minimum;  // per slot, of the column being built
  std::vector<std::uint16_t> flags;

  // Starts afresh at a scan boundary: column count 0, no trigger, nothing accumulated.
  void restart(std::uint64_t scanStart, const ReductionSettings& settings);
  // Drops the column being built and goes on at a scan boundary with the count kept (the
  // samples between were lost or not wanted).
  void resume(std::uint64_t scanStart, const ReductionSettings& settings);
};

// Reduces the samples from state.position up to `end` (absolute, at most one ring length ahead)
// into `screen`, which holds ringColumns x channels cells. `ring` is the whole ring in use.
// Returns the columns completed by this call.
std::uint32_t ReduceSamples(std::span<const std::int16_t> ring, std::uint64_t end,
                            const ReductionSettings& settings, ReductionState& state,
                            std::span<ScreenCell> screen);

}  // namespace kx::cmpr
