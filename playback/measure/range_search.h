// The range search: the limit texts of "Search for data range" read and checked, the
// engineering-unit limits turned into an inclusive range of counts low..high within
// -8192..8191 by what the channel's readout would show, and the walk from the cursor's scan to
// the first scan (in the walk's direction) whose count lies inside or outside that range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"

namespace kx::pb {

// Message ids of the search.
inline constexpr int kRangeNoLimit = 273;        // "At least one limit must be entered."
inline constexpr int kRangeInvalidValue = 107;   // "Value is invalid."
inline constexpr int kRangeLimitsReversed = 137; // "Lower limit must be less than or equal to upper limit."
inline constexpr int kRangeOutsideDynamic = 274; // "Limit is outside dynamic range."

// Which field a message is about.
inline constexpr int kLowerField = 0, kUpperField = 1, kNoField = -1;

struct RangeLimits {
  int message = 0;  // 0: the limits are usable
  int field = kNoField;
  std::optional<double> lower, upper;  // absent: no bound on that side
};

// Reads the two limit texts (empty: no bound).
RangeLimits ParseRangeLimits(const std::string& lowerText, const std::string& upperText);

struct CountLimits {
  int message = 0;
  int field = kNoField;
  int low = -8192, high = 8191;  // inclusive
};

// The counts whose readout (slope a, intercept b, `decimals`) lies within the limits.
CountLimits CountLimitsFor(double a, double b, int decimals, const RangeLimits& limits);

// The first scan after (forward) or before the cursor's scan whose count of channel position
// `channel` is inside low..high (`inside`) or outside it; nothing when the walk reaches the end
// or the start of the data.
std::optional<std::int64_t> FindRangeScan(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                                          std::int64_t cursorScan, bool forward, bool inside, const CountLimits& counts);

// The message when the walk found nothing: 140, 141 (after the cursor, inside or outside),
// 138, 139 (before it).
int NoRangeMatchMessage(bool forward, bool inside);

}  // namespace kx::pb
