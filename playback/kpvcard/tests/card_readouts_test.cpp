// The status line's time readouts of a card recording: the time from the start (SEC(TBF)) is the
// cursor time the line shows less the start time, and the time and scans from the marker are the
// difference of the cursor times shown at the two scans, whichever way the pair lies about a
// wrapping ring's write position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/readout_text.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"

namespace kx::pb::card::test {
namespace {

class CardReadouts : public CardWindowRig {
 protected:
  // The number in the status-line field of 11 characters at `column`.
  double FieldAt(int column) {
    const std::string line = StatusLineFor(p());
    return std::stod(line.substr(std::size_t(column), 11));
  }
};

TEST_F(CardReadouts, TimesFromTheStartAndFromTheMarkerAgreeWithTheCursorTimes) {
  const auto& cases = CursorAndMarkerCases();
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      CardRecording r = c.recording;
      r.interval = interval;
      Write(r);
      Open();
      const std::int64_t markerShown = ShownSecondsAt(c.expected.marker);
      const std::int64_t cursorShown = ShownSecondsAt(c.expected.cursor);
      SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
      ASSERT_TRUE(p().timeMarkerOn);
      p().file.parameterDisplayOptions = 0;  // times in seconds
      p().file.view.timeReadout = 0;
      p().file.view.displayOptions |= kDisplayLive;
      p().file.view.liveDisplayMode = 0;
      EXPECT_NEAR(FieldAt(kStatusLiveColumn), double(cursorShown), 1.0) << "SEC(TBF)";
      p().file.view.markerDisplayMode = 0;
      EXPECT_NEAR(FieldAt(kStatusMarkerColumn), double(cursorShown - markerShown), 1.0) << "SEC(TM)";
      p().file.view.markerDisplayMode = 1;
      EXPECT_NEAR(FieldAt(kStatusMarkerColumn) * interval, double(cursorShown - markerShown), 1.0) << "SMP(TM)";
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
