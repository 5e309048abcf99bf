// Statistics of one channel's samples over a range of scans: the range between the data cursor
// and the time marker in whole display columns, exact integer sums over the counts (sample >> 2),
// a histogram for the median, and the results in engineering units (slope a, intercept b).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"

namespace kx::pb {

struct StatisticsRange {
  std::int64_t firstScan = 0;
  std::uint64_t points = 0;  // scans in the range
};

// The scans from the cursor's display column to the marker's, both included, clipped to the data
// (sample offsets are scan x N + channel position; `compression` is scans per display column).
// A partial last scan counts when it holds the sample of channel position `channel`. The scans
// are in recording order (RecordingOrderScans): round the end of a ring's data, firstScan + k
// stands for StoredScan of it.
StatisticsRange RangeBetween(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample,
                             std::int32_t compression, unsigned channel);

struct ChannelSums {
  std::uint64_t n = 0;
  std::int64_t sum = 0;              // S: sum of the counts
  std::uint64_t sumOfSquares = 0;    // Q
  int minimum = 32767, maximum = -32768;
  __int128 weighted = 0;             // W: sum of c x (2k - (n - 1))
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(16384, 0);  // index c + 8192
};

// Reads channel position `channel` of the range's scans.
ChannelSums AccumulateChannel(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                              const StatisticsRange& range);

// Results in engineering units; the empty ones are absent.
struct StatisticsResult {
  std::uint64_t points = 0;
  double mean = 0, minimum = 0, maximum = 0, rms = 0, sum = 0, sumOfSquares = 0, area = 0;
  std::optional<double> deviation, variance, median, skewness, slope;
  double startTime = 0, endTime = 0;  // seconds (or milliseconds) from the start of the file
};

// `milliseconds`: the times in milliseconds. A range without points gives zeros and no optional
// result.
StatisticsResult ComputeStatistics(const ChannelSums& sums, double slope, double intercept, double sampleInterval,
                                   std::int64_t firstScan, bool milliseconds);

}  // namespace kx::pb
