// The status line's time readouts of a card recording: the time from the start (SEC(TBF)) is the
// cursor time the line shows less the start time, and the time and scans from the marker are the
// difference of the cursor times shown at the two scans, whichever way the pair lies about a
// wrapping ring's write position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/event_list.h"
#include "playback/marks/readout_text.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/spectrum/spectrum_dialogs.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Pick;
using ui::test::Script;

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
      OpenAtInterval(c.recording, interval);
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

// A note's time from the start and time from the marker are the cursor time shown less the start
// time and the difference of the cursor times shown on the two scans.
TEST_F(CardReadouts, ANotesTimesAgreeWithTheCursorTimes) {
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : CursorAndMarkerCases()) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      OpenAtInterval(c.recording, interval);
      const std::int64_t markerShown = ShownSecondsAt(c.expected.marker);
      const std::int64_t cursorShown = ShownSecondsAt(c.expected.cursor);
      SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
      p().file.parameterDisplayOptions = 0;  // times in seconds
      std::filesystem::remove("NOTES.TXT");
      host.answerFileDialog(std::filesystem::absolute("NOTES.TXT").string());
      DoMenuCommand(p(), window, kCmdNote);
      Pump();
      Close();  // leaves the note file closed
      std::ifstream in("NOTES.TXT", std::ios::binary);
      std::string line;
      ASSERT_TRUE(std::getline(in, line)) << LastBox();
      const std::size_t comma = line.find(',');
      ASSERT_NE(comma, std::string::npos) << line;
      EXPECT_NEAR(std::stod(line.substr(0, comma)), double(cursorShown), 1.0) << line;
      EXPECT_NEAR(std::stod(line.substr(comma + 1)), double(cursorShown - markerShown), 1.0) << line;
    }
  }
}

// Each event's time from the start and from the marker are the cursor times shown on its scan,
// less the start time and less the time shown on the marker's scan.
TEST_F(CardReadouts, TheEventListsTimesAgreeWithTheCursorTimes) {
  const struct {
    const char* what;
    std::uint8_t state;
    std::uint32_t writePosition;
  } rings[] = {{"a finished recording", 0x00, 0}, {"a wrapping ring", 0x80, 200}, {"a circular recording", 0xC0, 300}};
  const std::int64_t marker = 120;
  for (const auto& ring : rings) {
    SCOPED_TRACE(ring.what);
    CardFixture f = UnmarkedRecording();
    f.recordingState = ring.state;
    f.writePosition = ring.writePosition;
    for (const unsigned s : {50u, 150u, 250u, 390u}) MarkScan(f, s, 1);
    WriteCardFixture("CARD0001.KVD", f);
    Open();
    SetMarkerThenCursor(marker, 10);
    const std::int64_t markerShown = ShownSecondsAt(marker);
    EventMarkLists lists;
    ASSERT_EQ(CollectEventMarkers(p().file, *p().positions, lists, 10), 0);
    ASSERT_EQ(lists.markScan.size(), 4u);
    EventListView view;
    view.markerShown = true;
    view.markerSample = marker * kN;
    bool failed = false;
    const std::string text = EventListClipboardText(p().file, *p().positions, view, lists, failed);
    std::size_t at = 0;
    for (const std::int64_t scan : lists.markScan) {
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << text;
      const std::string line = text.substr(at, end - at);
      at = end + 2;
      const std::int64_t shown = ShownSecondsAt(scan);
      EXPECT_NEAR(std::stod(line.substr(6, 11)), double(shown), 1.0) << line;
      EXPECT_NEAR(std::stod(line.substr(17, 11)), double(shown - markerShown), 1.0) << line;
    }
    Close();
  }
}

// A DFT between the cursor and the time marker transforms the scans recorded between the two
// limits' times, in the order recorded: its spectrum is the one of the same scans in a finished
// recording that holds every scan of the ring in the order recorded.
TEST_F(CardReadouts, ADftBetweenCursorAndMarkerTransformsTheScansRecordedBetweenThem) {
  for (const auto& c : CursorAndMarkerCases()) {
    SCOPED_TRACE(c.what);
    OpenAtInterval(c.recording, 1.0);
    SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
    ASSERT_TRUE(p().timeMarkerOn);
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
    const SpectrumState ring = p().spectrum.state;
    Close();
    const std::vector<std::int64_t> scans = ScansRecordedBetween(c.recording, c.expected.cursor, c.expected.marker);
    ASSERT_EQ(ring.points, int(scans.size())) << LastBox();

    // The straight recording: scan i of it is the i-th scan the ring (as the window numbers its
    // scans) recorded.
    std::vector<std::int64_t> order = ScansRecordedBetween(c.recording, 0, c.recording.scans - 1);
    if (c.recording.state == 0x80 && c.recording.writePosition > 0)
      order = ScansRecordedBetween(c.recording, c.recording.writePosition, c.recording.writePosition - 1);
    ASSERT_EQ(order.size(), c.recording.scans);
    CardFixture f;
    f.channelNumbers = {1, 2, 3, 0x49};
    f.samples.clear();
    Write(c.recording);
    Open();
    for (const std::int64_t k : order)
      for (const std::int16_t w : ScanWords(k * kN)) f.samples.push_back(w);
    Close();
    f.stopTime = f.startTime + c.recording.scans;
    WriteCardFixture("CARD0001.KVD", f);
    Open();
    const auto at = [&](std::int64_t k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
    SetMarkerThenCursor(at(c.expected.marker), at(c.expected.cursor));
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
    const SpectrumState straight = p().spectrum.state;
    Close();
    ASSERT_EQ(straight.points, ring.points);
    EXPECT_EQ(straight.power, ring.power);
  }
}

// The frequency file's times of its left, centre and right points are the cursor times shown on
// those points' scans, counted from the start time.
TEST_F(CardReadouts, TheFrequencyFilesPointTimesAreTheCursorTimesOfTheirScans) {
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : CursorAndMarkerCases()) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      OpenAtInterval(c.recording, interval);
      p().file.parameterDisplayOptions = 0;  // times in seconds
      GoToSyncPosition(p(), window, c.expected.cursor);
      p().display.cursor.leftLimit = 0;
      p().display.cursor.rightLimit = 63;
      DoMenuCommand(p(), window, kCmdDft);
      Pump();
      const SpectrumState s = p().spectrum.state;
      ASSERT_LT(s.startPosition, s.endPosition) << LastBox();
      std::filesystem::remove("CARD.FRQ");
      host.answerFileDialog("CARD.FRQ");
      host.scriptDialog(Script("FRQTYPBOX", {Pick(kSpectrumTypeList, 1), "OK"}));
      DoMenuCommand(p(), window, kCmdOutputFrqData);
      Pump();
      std::ifstream in("CARD.FRQ", std::ios::binary);
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line) && lines.size() < 5;) lines.push_back(line);
      ASSERT_EQ(lines.size(), 5u) << LastBox();
      const std::int64_t perPoint = kN * std::max<std::int64_t>(s.averaging, 1);
      const std::int64_t half = ((s.endPosition - s.startPosition) / perPoint) / 2;
      const struct {
        const char* text;
        std::int64_t word;
      } points[] = {{"TBF OF LEFT POINT = ", s.startPosition},
                    {"TBF OF CENTER POINT = ", s.startPosition + half * perPoint},
                    {"TBF OF RIGHT POINT = ", s.endPosition - perPoint}};
      // The times the cursor shows, read in a window without the spectrum pane.
      Close();
      Open();
      for (std::size_t i = 0; i < 3; ++i) {
        const std::string& line = lines[2 + i];
        ASSERT_EQ(line.rfind(points[i].text, 0), 0u) << line;
        EXPECT_NEAR(std::stod(line.substr(std::strlen(points[i].text))),
                    double(ShownSecondsAt(points[i].word / kN)), 1.0)
            << line;
      }
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
