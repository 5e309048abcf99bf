// Statistics of a card recording: the times of the first and last point are the times the
// window's cursor readout shows for those scans, after the recording's start time (before it in a
// wrapping ring's older part), whichever way the range runs over the write position; its values
// are those of the scans recorded between the two limits' times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/readout_text.h"
#include "playback/measure/statistics_run.h"
#include "playback/window/program/view_calls.h"

namespace kx::pb::card::test {
namespace {

class CardStatistics : public CardWindowRig {};

TEST_F(CardStatistics, TheRangeIsTheScansRecordedBetweenTheLimitsAtTheTimesTheCursorShows) {
  const auto& cases = CursorAndMarkerCases();
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      OpenAtInterval(c.recording, interval);
      StatisticsView view;
      view.cursorSample = c.expected.cursor * kN;
      view.markerSample = c.expected.marker * kN;
      const StatisticsResult stats = ChannelStatistics(p().file, p().buffer, 0, view);
      const std::vector<std::int64_t> scans = ScansRecordedBetween(c.recording, c.expected.cursor, c.expected.marker);
      ASSERT_EQ(stats.points, scans.size());
      // The values are those of the scans recorded between the two, in the order recorded.
      const ChannelRecord record = p().file.record(0);
      double sum = 0;
      int low = 1 << 14, high = -(1 << 14);
      for (const std::int64_t s : scans) {
        const int count = ScanWords(s * kN)[0] >> 2;
        sum += count;
        low = std::min(low, count), high = std::max(high, count);
      }
      EXPECT_NEAR(stats.mean, record.calSlope * sum / double(scans.size()) + record.calIntercept, 1e-9);
      EXPECT_DOUBLE_EQ(stats.minimum, record.calSlope * low + record.calIntercept);
      EXPECT_DOUBLE_EQ(stats.maximum, record.calSlope * high + record.calIntercept);
      const std::int64_t firstScan = scans.front(), lastScan = scans.back();
      const auto shown = [&](double seconds) {
        return "C: " + FormatDateTime(static_cast<std::uint32_t>(1600000000 + std::llround(seconds)));
      };
      GoToSyncPosition(p(), window, firstScan);
      EXPECT_EQ(CursorTimeShown(), shown(stats.startTime)) << "first point " << stats.startTime;
      GoToSyncPosition(p(), window, lastScan);
      EXPECT_EQ(CursorTimeShown(), shown(stats.endTime)) << "last point " << stats.endTime;
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
