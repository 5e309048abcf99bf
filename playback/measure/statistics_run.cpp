// A channel's statistics with its calibration, and the all-channels run.
#include "playback/measure/statistics_run.h"

#include <algorithm>

#include "playback/file/recording_order_range.h"

namespace kx::pb {

StatisticsResult ChannelStatistics(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                                   const StatisticsView& view) {
  const StatisticsRange range = RangeBetween(file, view.cursorSample, view.markerSample, view.compression, channel);
  const ChannelRecord record = file.record(channel);
  StatisticsResult r = ComputeStatistics(AccumulateChannel(file, buffer, channel, range), record.calSlope,
                                         record.calIntercept, file.sampleInterval(), range.firstScan, view.milliseconds);
  // The first and last points' times from the recording's start: the scans of a wrapping ring's
  // older part lie before it, however the range runs over the write position.
  const FileEdition& edition = EditionOf(file);
  const std::int64_t last = range.firstScan + static_cast<std::int64_t>(std::max<std::uint64_t>(range.points, 1)) - 1;
  const double perScan = file.sampleInterval() * (view.milliseconds ? 1000.0 : 1.0);
  r.startTime = static_cast<double>(edition.ScansAfterStart(file, StoredScan(file, range.firstScan))) * perScan;
  r.endTime = static_cast<double>(edition.ScansAfterStart(file, StoredScan(file, last))) * perScan;
  return r;
}

StatisticsLabels ChannelLabels(const OpenFileState& file, unsigned channel, StatisticsLabels labels) {
  labels.channel = channel;
  labels.unitTag = std::string(unitTagText(file.record(channel)));
  return labels;
}

int WriteAllChannelStatistics(OpenFileState& file, SampleBlockBuffer& buffer, const StatisticsView& view,
                              StatisticsFile& out, const StatisticsLabels& labels, const std::string& comment) {
  // The channels the recording shows: a card recording's event-marker word is none of them.
  const unsigned shown = EditionOf(file).displayChannels(file);
  for (unsigned channel = 0; channel < shown; ++channel) {
    const std::string row = StatisticsRow(ChannelStatistics(file, buffer, channel, view),
                                          ChannelLabels(file, channel, labels), comment, out.delimited, out.delimiter);
    if (const int failure = AppendStatisticsRow(out, row)) return failure;
  }
  return 0;
}

}  // namespace kx::pb
