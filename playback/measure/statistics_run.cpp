// A channel's statistics with its calibration, and the all-channels run.
#include "playback/measure/statistics_run.h"

namespace kx::pb {

StatisticsResult ChannelStatistics(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                                   const StatisticsView& view) {
  const StatisticsRange range = RangeBetween(file, view.cursorSample, view.markerSample, view.compression, channel);
  const ChannelRecord record = file.record(channel);
  return ComputeStatistics(AccumulateChannel(file, buffer, channel, range), record.calSlope, record.calIntercept,
                           file.sampleInterval(), range.firstScan, view.milliseconds);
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
