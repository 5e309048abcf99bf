// The reduction of ring samples to max/min display columns with flags and trigger.
#include "helpers/compressor/column_reduction.h"

#include <algorithm>
#include <limits>

namespace kx::cmpr {
namespace {

// Folds ring samples one at a time into per-slot extremes and flags held in the caller's
// ReductionState, so work can stop at any sample and go on in the next call. A state must go
// through restart or resume before ReduceSamples accepts it, since these size its vectors. When
// enough scans are in, CompleteColumn writes the cells, advances the count and clears the
// accumulators.
constexpr std::int16_t kNoMaximum = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kNoMinimum = std::numeric_limits<std::int16_t>::max();

void ClearColumn(ReductionState& s) {
  std::fill(s.maximum.begin(), s.maximum.end(), kNoMaximum);
  std::fill(s.minimum.begin(), s.minimum.end(), kNoMinimum);
  std::fill(s.flags.begin(), s.flags.end(), 0);
  s.scansTaken = 0;
  s.triggerInColumn = false;
}

// The level itself counts as reached but not as a starting side: rising at 100, 96 then 100
// crosses, 100 then 104 does not.
bool Crosses(std::int8_t slope, std::int16_t previous, std::int16_t value, std::int16_t level) {
  return slope > 0 ? previous < level && value >= level : previous > level && value <= level;
}

void CompleteColumn(const ReductionSettings& settings, ReductionState& s,
                    std::span<ScreenCell> screen) {
  const std::size_t first =
      ScreenCellOffset(s.columns, 0, settings.ringColumns, settings.channels) / sizeof(ScreenCell);
  for (std::uint32_t c = 0; c < settings.channels; ++c) {
    ScreenCell cell;
    cell.maximum = static_cast<std::int16_t>(s.maximum[c] | s.flags[c]);
    cell.minimum = static_cast<std::int16_t>(s.minimum[c] | s.flags[c]);
    screen[first + c] = cell;
  }
  ++s.columns;
  // Runs after the increment, so a trigger in column 0 gives 1. With a hold-off of 1 the search is
  // armed again at count 2, which passes over column 1.
  if (s.triggerInColumn) {
    s.triggerColumn = s.columns;
    s.triggerArmedAt = s.columns + settings.triggerHoldOff;
  }
  ClearColumn(s);
}

}  // namespace

void ReductionState::resume(std::uint64_t scanStart, const ReductionSettings& settings) {
  position = scanStart;
  slot = 0;
  skipLeft = 0;
  // Forgetting the last trigger sample keeps a jump across the gap from counting as a crossing.
  havePrevious = false;
  maximum.resize(settings.channels);
  minimum.resize(settings.channels);
  flags.resize(settings.channels);
  ClearColumn(*this);
}

void ReductionState::restart(std::uint64_t scanStart, const ReductionSettings& settings) {
  columns = 0;
  triggerColumn = 0;
  triggerArmedAt = 0;
  resume(scanStart, settings);
}

std::uint32_t ReduceSamples(std::span<const std::int16_t> ring, std::uint64_t end,
                            const ReductionSettings& settings, ReductionState& s,
                            std::span<ScreenCell> screen) {
  const std::uint32_t n = settings.channels;
  // A refused call leaves the state untouched, so the same samples can be reduced later.
  if (ring.empty() || n == 0 || settings.ringColumns == 0 || settings.scansPerColumn == 0 ||
      screen.size() < std::size_t{settings.ringColumns} * n || s.maximum.size() != n ||
      s.slot >= n) {
    return 0;
  }
  const std::uint32_t columnsBefore = s.columns;
  const std::uint16_t flagMask = settings.flagMask & kScreenCellFlagBits;
  const auto valueMask = static_cast<std::uint16_t>(~flagMask);
  const bool triggering = settings.triggerSlope != 0 && settings.triggerSlot < n;
  std::size_t index = static_cast<std::size_t>(s.position % ring.size());

  while (s.position < end) {
    if (s.skipLeft != 0) {
      // A skip may outlast the call: with 5 left and 2 samples available, 2 are passed and 3
      // remain for the next call.
      const auto passed = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.skipLeft, end - s.position));
      s.position += passed;
      s.skipLeft -= passed;
      index = static_cast<std::size_t>(s.position % ring.size());
      continue;
    }
    const auto word = static_cast<std::uint16_t>(ring[index]);
    const auto value = static_cast<std::int16_t>(word & valueMask);
    const std::uint32_t c = s.slot;
    s.maximum[c] = std::max(s.maximum[c], value);
    s.minimum[c] = std::min(s.minimum[c], value);
    s.flags[c] = static_cast<std::uint16_t>(s.flags[c] | (word & flagMask));
    if (triggering && c == settings.triggerSlot) {
      if (s.havePrevious && !s.triggerInColumn && s.columns >= s.triggerArmedAt &&
          Crosses(settings.triggerSlope, s.previousTrigger, value, settings.triggerLevel)) {
        s.triggerInColumn = true;
      }
      // Updated during hold-off too, so the first comparison after it uses the neighbouring
      // sample.
      s.previousTrigger = value;
      s.havePrevious = true;
    }
    ++s.position;
    if (++index == ring.size()) index = 0;
    if (++s.slot == n) {
      s.slot = 0;
      // Set after a column's last scan as well, so the spacing of scans carries on across columns.
      s.skipLeft = settings.skipSamples;
      if (++s.scansTaken == settings.scansPerColumn) CompleteColumn(settings, s, screen);
    }
  }
  // Unsigned subtraction stays right even if the count wraps during the call.
  return s.columns - columnsBefore;
}

}  // namespace kx::cmpr
