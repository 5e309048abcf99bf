// The spectrum of a compressed view against the samples: whatever the compression and whichever
// road takes the span (the limit lines, the time marker after or before the cursor, the windowed
// FFT), the peak the frequency cursor seeks reads the sinusoid's own frequency, worked out from
// its period in scans and the file's interval; and the inverse of an unfiltered spectrum, exported
// beside its channel, gives each scan the engineering value of the mean of its point's scans,
// through the channel's calibration (a falling line with an offset too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "playback/export/convert_driver.h"
#include "playback/export/export_rows.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/file/saved_view.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/spectrum/spectrum_dialogs.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

constexpr int kScans = 40000;
constexpr int kPeriod = 40;          // scans per cycle
constexpr double kInterval = 0.01;   // seconds per scan
constexpr double kSineHz = 1.0 / (kPeriod * kInterval);

class CompressedSpectrum : public WindowRig {
 protected:
  void Open() {
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.sampleInterval = kInterval;
    f.displayOptions = 0x01;  // Data Cursor
    for (int s = 0; s < kScans; ++s) {
      f.samples.push_back(static_cast<std::int16_t>(std::lround(3000 * std::sin(2 * std::numbers::pi * s / kPeriod)) * 4));
      f.samples.push_back(static_cast<std::int16_t>((s % 500) * 4));
    }
    WriteParameterFile();
    WriteFixture("SINE.KVR", f);
    ASSERT_NE(Start({"SINE.KVR"}), 0u);
    Pump();
  }
  // The view at compression K with the cursor on `scan` at the centre and the limit lines 100
  // columns either side; the cursor's scan.
  std::int64_t ViewAt(int K, std::int64_t scan) {
    SetViewCompression(p(), window, K, 1);
    GoToSyncPosition(p(), window, scan);
    Pump();
    CursorState& cursor = p().display.cursor;
    cursor.cursorColumn = 0;
    cursor.leftLimit = -100;
    cursor.rightLimit = 99;
    return ComputeCursorOffset(p().display) / 2;
  }
  const SpectrumState& state() { return p().spectrum.state; }
  double FrequencyShown() { return std::stod(WithSpectrumReadouts(p(), StatusLineFor(p())).substr(5, 11)); }
};

TEST_F(CompressedSpectrum, EveryRoadsPeakReadsTheSinusoidsFrequencyAtEveryCompression) {
  Open();
  enum Road { kLines, kMarkerAfter, kMarkerBefore, kWindowed };
  const char* const names[] = {"limit lines", "marker after the cursor", "marker before the cursor", "windowed FFT"};
  for (const int K : {1, 2, 3, 4, 5, 6, 8}) {
    for (const Road road : {kLines, kMarkerAfter, kMarkerBefore, kWindowed}) {
      SCOPED_TRACE(std::string(names[road]) + ", compression " + std::to_string(K));
      const std::int64_t cursorScan = ViewAt(K, kScans / 2);
      p().timeMarkerOn = road == kMarkerAfter || road == kMarkerBefore;
      p().file.view.markerSample = (cursorScan + (road == kMarkerAfter ? 3001 : -2999)) * 2;
      if (road == kWindowed) {
        host.scriptDialog(ui::test::Script("FFTSIZEBOX", {"OK"}));
        DoMenuCommand(p(), window, kCmdWindowedFft);
      } else {
        DoMenuCommand(p(), window, kCmdDft);
      }
      Pump();
      p().timeMarkerOn = false;
      ASSERT_TRUE(SpectrumShown(p())) << LastBox();
      // One bin is 1 / (the seconds the points span); the cursor reads the middle bin of its
      // group of bins, and the shown figure has its own rounding.
      const double spanSeconds = double(state().points) * state().averaging * kInterval;
      const int group = state().view.frequencyCompression;
      EXPECT_NEAR(FrequencyShown(), kSineHz, (group / 2 + 0.5) / spanSeconds + 0.005)
          << "points " << state().points << " averaging " << state().averaging << " group " << group;
    }
  }
}

// Channel 0: a slow sinusoid around an offset, in counts; channel 1 a ramp.
int SlowCount(int scan) { return 2000 + int(std::lround(3000 * std::sin(2 * std::numbers::pi * scan / 400))); }

TEST_F(CompressedSpectrum, TheExportedInverseIsEachPointsMeanThroughTheChannelsCalibration) {
  constexpr int kSlowScans = 8000;
  struct Calibration {
    double slope, intercept;
  };
  for (const Calibration cal : {Calibration{20.0 / 32768.0, 0.0}, Calibration{-0.25, 1.5}}) {
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.sampleInterval = kInterval;
    f.displayOptions = 0x01;
    for (int s = 0; s < kSlowScans; ++s) {
      f.samples.push_back(static_cast<std::int16_t>(SlowCount(s) * 4));
      f.samples.push_back(static_cast<std::int16_t>((s % 500) * 4));
    }
    WriteParameterFile();
    WriteFixture("SLOW.KVR", f);
    {
      // Channel 0's record: slope at +8, intercept at +16 (records from byte 110).
      std::fstream file("SLOW.KVR", std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(110 + 8);
      file.write(reinterpret_cast<const char*>(&cal.slope), 8);
      file.write(reinterpret_cast<const char*>(&cal.intercept), 8);
    }
    ASSERT_NE(Start({"SLOW.KVR"}), 0u);
    Pump();
    for (const int K : {1, 3, 4}) {
      SCOPED_TRACE("slope " + std::to_string(cal.slope) + ", compression " + std::to_string(K));
      ViewAt(K, kSlowScans / 2);
      DoMenuCommand(p(), window, kCmdDft);
      Pump();
      ASSERT_TRUE(SpectrumShown(p())) << LastBox();
      DoMenuCommand(p(), window, kCmdInverseTransform);
      Pump();
      ASSERT_TRUE(p().display.strips.transformInSlot1) << LastBox();
      const unsigned N = p().file.N;
      const InverseSignal& inverse = p().spectrum.inverse;
      const std::int64_t firstScan = inverse.startPosition / N;
      const std::int64_t scans = (inverse.endPosition - inverse.startPosition) / N;
      const int averaging = std::max(inverse.averaging, 1);
      ASSERT_EQ(scans, std::int64_t{inverse.points} * averaging);

      ExportJob job = ViewExportJob(p(), CurrentSavedView(p()));
      job.format = kFormatAscii;
      job.outputPath = "inverse.TXT";
      job.visibleChannelsOnly = true;
      job.outputAllValues = true;
      job.compression = K;
      job.cursorSample = inverse.startPosition;
      job.markerSample = inverse.endPosition - N;
      ASSERT_EQ(ExportChannels(p().file, job), (std::vector<unsigned>{0, N}));
      ASSERT_EQ(ConvertDataFile(p().file, job), 0) << LastBox();
      std::ifstream in("inverse.TXT", std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<double> cells;
      for (std::size_t at = text.find(','), from = 0; at != std::string::npos; from = at + 1, at = text.find(',', from))
        cells.push_back(std::atof(text.substr(from, at - from).c_str()));
      ASSERT_EQ(cells.size(), std::size_t(2 * scans));
      const double count = std::fabs(cal.slope);
      for (std::int64_t row = 0; row < scans; ++row) {
        const std::int64_t scan = firstScan + row;
        const double value = cal.slope * SlowCount(int(scan)) + cal.intercept;
        ASSERT_NEAR(cells[2 * row], value, 1e-4 * std::fabs(value) + 1e-9) << "scan " << scan;
        const std::int64_t pointFirst = firstScan + row / averaging * averaging;
        double sum = 0;
        for (std::int64_t s = pointFirst; s < pointFirst + averaging; ++s) sum += SlowCount(int(s));
        const double mean = cal.slope * (sum / averaging) + cal.intercept;
        // The fixed-point transforms there and back round to within a few counts.
        ASSERT_NEAR(cells[2 * row + 1], mean, 8 * count + 1e-4 * std::fabs(mean)) << "scan " << scan;
      }
      LeaveSpectrum(p(), window);
      Pump();
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test
