// Statistics of a channel of the open file with its own calibration (the record's slope,
// intercept and unit tag), and the run over every channel that appends one row each to the
// statistics file, stopping at the first failed write.
#pragma once

#include <string>

#include "playback/measure/statistics.h"
#include "playback/measure/statistics_file.h"
#include "playback/measure/statistics_text.h"

namespace kx::pb {

// The range of the data cursor and time marker as the view shows them.
struct StatisticsView {
  std::int64_t cursorSample = 0, markerSample = 0;
  std::int32_t compression = 1;
  bool milliseconds = false;  // times in milliseconds
};

// The statistics of channel position `channel` over the view's range.
StatisticsResult ChannelStatistics(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                                   const StatisticsView& view);
// `labels` with the channel and its unit tag.
StatisticsLabels ChannelLabels(const OpenFileState& file, unsigned channel, StatisticsLabels labels);

// One row per channel 0..N-1 with the same comment: 0, or the message id of the first failure.
int WriteAllChannelStatistics(OpenFileState& file, SampleBlockBuffer& buffer, const StatisticsView& view,
                              StatisticsFile& out, const StatisticsLabels& labels, const std::string& comment);

}  // namespace kx::pb
