// The continuous hard copy of a card recording: every time the left bar prints is the time the
// window's cursor readout shows for the same scan (whole seconds after the recording's start
// time), in growing, finished, wrapping and complete circular recordings, at more than one scan
// per display column; the right bar counts on from the first printed scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/marks/readout_text.h"
#include "playback/print/hard_copy.h"
#include "playback/print/printer_errors.h"
#include "playback/window/file/print_commands.h"
#include "playback/window/program/view_calls.h"
#include "ui/draw/print_job.h"

namespace kx::pb::card::test {
namespace {

class CardPrint : public CardWindowRig {
 protected:
  std::string CursorTimeShownAt(std::int64_t scan) {
    GoToSyncPosition(p(), window, scan);
    return CursorTimeShown();
  }
};

struct TimeLabel {
  int x;
  double value;
};

// The numbers the print wrote after the time bar's head, in the order written: the time labels
// and the channel numbers over the bands.
std::vector<TimeLabel> PrintedNumbers(const std::vector<std::string>& log) {
  std::vector<TimeLabel> numbers;
  bool bars = false;
  for (const std::string& call : log) {
    int x = 0, y = 0;
    if (std::sscanf(call.c_str(), "TextOut %d,%d", &x, &y) != 2) continue;
    const std::string text = call.substr(call.find(' ', 8) + 1);
    bars = bars || text == "   TBF  ";
    if (!bars) continue;
    if (text.find_first_of("0123456789") == std::string::npos ||
        text.find_first_not_of(" -0123456789.") != std::string::npos)
      continue;
    numbers.push_back({x, std::stod(text)});
  }
  return numbers;
}

TEST_F(CardPrint, TheLeftTimeBarPrintsTheTimeTheCursorShowsForEachPrintedScan) {
  const auto& cases = CursorAndMarkerCases();
  for (const double interval : {1.0, 2.0}) {
    for (const int compression : {1, 3}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan, compression " << compression);
        OpenAtInterval(c.recording, interval);
        SetViewCompression(p(), window, compression, 1);
        SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
        ASSERT_TRUE(p().timeMarkerOn);
        p().file.parameterDisplayOptions = 0;  // times in seconds
        HardCopyJob job = BuildHardCopyJob(p());
        job.layout.leftBar = job.layout.rightBar = true;
        job.layout.zoom = 1;
        const std::int64_t firstScan = job.startWord / kN;
        // The print starts on the column of the first scan recorded between the two and prints
        // them in the order recorded.
        const std::vector<std::int64_t> recorded = ScansRecordedBetween(c.recording, c.expected.cursor, c.expected.marker);
        EXPECT_EQ(firstScan, recorded.front() / compression * compression);
        EXPECT_GE(job.totalWords / kN * compression, std::int64_t(recorded.size()));

        ui::PrinterSetup setup;
        setup.metrics = ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25);
        auto sink = std::make_shared<ui::MemoryPrintSink>();
        ui::PrinterDC printer(setup, sink);
        std::vector<std::string> log;
        printer.job().page().setDrawLog(&log);
        PrintProgress progress;
        ASSERT_EQ(PrintHardCopy(&printer, job, "card", progress), kPrintOk);

        // The left labels at x 0, the right ones at the right bar, further right than every
        // channel number over the bands.
        const std::vector<TimeLabel> numbers = PrintedNumbers(log);
        int rightBar = 1;
        for (const TimeLabel& t : numbers) rightBar = std::max(rightBar, t.x);
        std::vector<double> left, right;
        for (const TimeLabel& t : numbers) {
          if (t.x == 0) left.push_back(t.value);
          if (t.x == rightBar) right.push_back(t.value);
        }
        ASSERT_GE(left.size(), 3u);
        ASSERT_EQ(right.size(), left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
          // The right bar counts the scans printed since the first: it names the row's scan.
          const std::int64_t printed = firstScan + std::llround(right[i] / interval);
          ASSERT_EQ((printed - firstScan) % compression, 0) << "a label on a scan group's first scan";
          const std::int64_t scan = printed % c.recording.scans;  // round the end of a ring's data
          EXPECT_EQ(std::llround(left[i]), RecordedAt(c.recording, scan) * std::llround(interval))
              << "scan " << scan << " printed " << left[i];
          // Past the end of a ring's data the groups go on in the order recorded, which need not
          // be the display's columns; where they are, the cursor shows the same time.
          if (scan % compression != 0) continue;
          EXPECT_EQ(CursorTimeShownAt(scan), "C: " + FormatDateTime(static_cast<std::uint32_t>(
                                                         1600000000 + std::llround(left[i]))))
              << "scan " << scan << " printed " << left[i];
        }
        Close();
      }
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
