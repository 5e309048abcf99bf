// Statistics of a card recording: the times of the first and last point are the times the
// window's cursor readout shows for those scans, after the recording's start time (before it in a
// wrapping ring's older part), whichever way the range runs over the write position.
#include <gtest/gtest.h>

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

TEST_F(CardStatistics, TheFirstAndLastPointTimesAreTheTimesTheCursorShows) {
  const auto& cases = CursorAndMarkerCases();
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      OpenAtInterval(c.recording, interval);
      StatisticsView view;
      view.cursorSample = c.expected.cursor * kN;
      view.markerSample = c.expected.marker * kN;
      const StatisticsResult stats = ChannelStatistics(p().file, p().buffer, 0, view);
      const std::int64_t first = std::min(c.expected.cursor, c.expected.marker);
      const std::int64_t last = std::max(c.expected.cursor, c.expected.marker);
      ASSERT_EQ(stats.points, std::uint64_t(last - first + 1));
      const auto shown = [&](double seconds) {
        return "C: " + FormatDateTime(static_cast<std::uint32_t>(1600000000 + std::llround(seconds)));
      };
      GoToSyncPosition(p(), window, first);
      EXPECT_EQ(CursorTimeShown(), shown(stats.startTime)) << "first point " << stats.startTime;
      GoToSyncPosition(p(), window, last);
      EXPECT_EQ(CursorTimeShown(), shown(stats.endTime)) << "last point " << stats.endTime;
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
