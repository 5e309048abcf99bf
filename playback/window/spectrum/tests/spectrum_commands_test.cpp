// The spectrum in the window: DFT and Windowed FFT on a sinusoid at an exact bin (the peak's
// column, the pane's picture, the dB and frequency readouts), the commands that change the
// view or toggle it, the frequency file written from the menu, and the spectrum a file keeps
// in its header when it is closed with one shown.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>

#include "common/parameter_file/parameter_patch.h"
#include "platform/file.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/file/save_prompts.h"
#include "playback/export/convert_driver.h"
#include "playback/export/export_rows.h"
#include "platform/syscalls.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/file/saved_view.h"
#include "playback/window/spectrum/spectrum_dialogs.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/xy/xy_pane.h"
#include "playback/window/tests/support/process_waits.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

constexpr int kScans = 4096;
constexpr int kPeriod = 32;      // scans per cycle of channel 0
constexpr int kAmplitude = 1000;  // counts

// The whole bytes of a file.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a frequency file, each ended by CR LF as the program's text files are; a line
// ended otherwise is a failure.
std::vector<std::string> FrqLines(const std::string& path) {
  const std::string text = FileBytes(path);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos || line.find_first_of("\r\n") != std::string::npos) {
      ADD_FAILURE() << path << ": a line not ended by CR LF: " << ::testing::PrintToString(line.substr(0, 60));
      break;
    }
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

class SpectrumCommands : public WindowRig {
 protected:
  // Channel 0 a sinusoid of kAmplitude counts and kPeriod scans, channel 1 a ramp.
  static Fixture SineFixture() {
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.displayOptions = 0x01;  // Data Cursor
    f.fileFlags = kFileMagEngrUnits;  // the magnitude readout
    for (int s = 0; s < kScans; ++s) {
      const double v = kAmplitude * std::sin(2 * std::numbers::pi * s / kPeriod);
      f.samples.push_back(static_cast<std::int16_t>(std::lround(v) * 4));
      f.samples.push_back(static_cast<std::int16_t>((s % 1000) * 4));
    }
    return f;
  }

  // `byte782`: the display's time options.
  void Open(std::uint8_t byte782 = 0) {
    WriteParameterFile(0x80, byte782);
    WriteFixture("SINE.KVR", SineFixture());
    ASSERT_NE(Start({"SINE.KVR"}), 0u);
    Pump();
  }

  // A DFT over the 256 columns right of the cursor (the cursor at the centre on scan 0).
  void DftOf256() {
    p().display.cursor.leftLimit = 0;
    p().display.cursor.rightLimit = 255;
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
  }

  const SpectrumState& state() { return p().spectrum.state; }

  // Closes the window answering its save question with Save All, then starts the program again
  // on the same file, as a user would.
  void CloseSavingAndStartAgain() {
    p().closeQuestion = nullptr;  // the window's own question
    host.scriptDialog(Script("EXITSVBOX", {ui::test::Click(kSaveAll)}));
    ui::SendMessage(window, ui::WM_CLOSE, 0, 0);
    ASSERT_FALSE(ui::IsWindow(window)) << LastBox();
    window = 0;
    ASSERT_NE(Start({"SINE.KVR"}), 0u);
    Pump();
    ASSERT_TRUE(p().fileOpen);
  }
  bool MagnitudeChecked() {
    return (ui::GetMenuState(ui::GetMenu(window), kCmdMagEngrUnits, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }

  int CursorBin() { return BinAtColumn(state().view, state().view.cursorX); }
  // The frequency the status line reads at the cursor, and the value at the level line.
  double FrequencyShown() { return std::stod(WithSpectrumReadouts(p(), StatusLineFor(p())).substr(5, 11)); }
  double ValueShown() { return std::stod(WithSpectrumReadouts(p(), StatusLineFor(p())).substr(24, 11)); }
  int TraceRowAtCursor() { return p().spectrum.columnRows[std::size_t(state().view.cursorX + 1)]; }

  void Key(ui::UINT vk) {
    host.keyDown(vk, window);
    host.keyUp(vk, window);
    Pump();
  }
  void Click(int x, int y) {
    host.mouse(window, ui::WM_LBUTTONDOWN, x, y);
    host.mouse(window, ui::WM_LBUTTONUP, x, y);
    Pump();
  }
};

TEST_F(SpectrumCommands, DftShowsTheSinusoidsBinAtTheCursorWithItsLevelAndFrequency) {
  Open();
  ASSERT_EQ(p().display.cursor.cursorSample, 0);
  ASSERT_EQ(p().display.layout.paneSixteenths, 0);
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p())) << LastBox();
  EXPECT_EQ(p().display.layout.paneSixteenths, kDefaultSpectrumPaneSize);
  EXPECT_EQ(state().points, 256);
  // A pane resized by the user keeps its size for the next transform.
  p().display.layout.paneSixteenths = 6;
  ResizeView(p(), window);
  DftOf256();
  EXPECT_EQ(p().display.layout.paneSixteenths, 6);
  const SpectrumView& v = state().view;
  const int bin = 256 / kPeriod;
  ASSERT_NE(v.cursorX, kNoPosition);
  EXPECT_EQ(BinAtColumn(v, v.cursorX), bin);

  // The picture: the trace's highest row lies on the peak's group and nowhere else.
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = ClientPixels(window, w, h);
  const ui::Rect pane = SpectrumPaneRect(p());
  ASSERT_GT(pane.height(), 20);
  const auto& rows = p().spectrum.columnRows;
  const int peakRow = rows[std::size_t(v.cursorX + 1)];
  for (int x = 0; x < pane.width(); ++x) {
    // Columns right of the last group (a pane wider than the groups need) have no trace.
    if (rows[std::size_t(x + 1)] == kGapRow) continue;
    if (GroupAtColumn(v, x) != GroupAtColumn(v, v.cursorX)) {
      EXPECT_GT(rows[std::size_t(x + 1)], peakRow + 20) << x;
    }
  }
  const std::uint32_t background = IndexColour(p().display.modes.background);
  const auto at = [&](int x, int y) { return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF; };
  // The trace falls from the peak into the next bin's group.
  EXPECT_NE(at(pane.left + ColumnOfBin(v, bin + 1) - 1, pane.top + peakRow + 5), background & 0xFFFFFF);
  const int stripX = pane.left + ColumnOfBin(v, bin + 3) + 1;
  // Three bins on, nothing above the row of the level line (drawn at the peak) but the line.
  for (int y = pane.top; y < pane.top + peakRow + 10; ++y)
    if (y != pane.top + v.levelRow) {
      EXPECT_EQ(at(stripX, y), background & 0xFFFFFF) << y;
    }
  // The dB scale: labels in the margin to the left of the pane.
  int marked = 0;
  for (int y = pane.top; y < pane.bottom; ++y)
    for (int x = 0; x < pane.left; ++x) marked += at(x, y) != (background & 0xFFFFFF);
  EXPECT_GT(marked, 50);

  // Readouts: the frequency k / (N x dt) and, in dB, 20 log10 of the amplitude in 16-bit units.
  DoMenuCommand(p(), window, kCmdMagEngrUnits);
  ASSERT_TRUE(v.dbReadout);
  const std::string line = StatusLineFor(p());
  const std::string shown = WithSpectrumReadouts(p(), line);
  const double frequency = std::stod(shown.substr(5, 11));
  EXPECT_NEAR(frequency, bin / (256 * 0.1), 0.005);  // two decimals at this resolution
  EXPECT_EQ(shown.substr(16, 3), "Hz ");
  const double db = std::stod(shown.substr(24, 11));
  EXPECT_NEAR(db, 20 * std::log10(4.0 * kAmplitude), 0.05) << shown;
  EXPECT_EQ(shown.substr(35, 3), "DB ");
  EXPECT_EQ(ui::GetMenuState(ui::GetMenu(window), 703, ui::MF_BYCOMMAND) & ui::MF_CHECKED, 0u);
  DoMenuCommand(p(), window, kCmdMagEngrUnits);
  EXPECT_FALSE(v.dbReadout);
  EXPECT_NE(ui::GetMenuState(ui::GetMenu(window), 703, ui::MF_BYCOMMAND) & ui::MF_CHECKED, 0u);
  const std::string magnitude = WithSpectrumReadouts(p(), StatusLineFor(p()));
  EXPECT_NEAR(std::stod(magnitude.substr(24, 11)), kAmplitude * 20.0 / 32768.0, 1e-3 * kAmplitude * 20.0 / 32768.0) << magnitude;
  EXPECT_EQ(magnitude.substr(35, 3), "MAG");
}

TEST_F(SpectrumCommands, WindowedFftTakesThePointsChosenAndMovesTheLinesToTheSpan) {
  Open();
  // Hamming, the first count offered (the screen's points), averaging 1.
  host.scriptDialog(
      Script("FFTSIZEBOX", {Pick(kFftWindowList, 2), Pick(kFftCountList, 0), Type(kFftAveragingEdit, "1"), "OK"}));
  DoMenuCommand(p(), window, kCmdWindowedFft);
  Pump();
  ASSERT_TRUE(SpectrumShown(p())) << LastBox();
  const int points = state().points;
  EXPECT_EQ(points & (points - 1), 0);
  EXPECT_EQ(points, ScreenPoints(p().display.layout.V));
  EXPECT_TRUE(state().windowed);
  EXPECT_EQ(state().windowType, 3);
  EXPECT_EQ(p().display.cursor.cursorColumn, 0);
  EXPECT_EQ(p().display.cursor.leftLimit, -points / 2);
  EXPECT_EQ(p().display.cursor.rightLimit, points / 2 - 1);
  EXPECT_EQ(BinAtColumn(state().view, state().view.cursorX), points / kPeriod);
  // An even averaging below 16384 points is refused and the dialog stays open.
  host.scriptDialog(Script("FFTSIZEBOX", {Type(kFftAveragingEdit, "2"), "OK", "Cancel"}));
  DoMenuCommand(p(), window, kCmdWindowedFft);
  Pump();
  EXPECT_EQ(LastBox(), "Input averaging must be odd unless number of points = 16384.");
}

// With the display expanded (several columns a scan) the DFT takes the scans between the limit
// lines as the display shows them: the frequency file's left and right times are those of the
// scans under the lines, and the peak stays at the sinusoid's frequency.
TEST_F(SpectrumCommands, AnExpandedDftTakesTheScansBetweenTheLimitLines) {
  Open();
  GoToSyncPosition(p(), window, 1000);
  struct Case { int expansion, left, right, cursor; };
  const Case cases[] = {{1, -100, 99, 0}, {4, -128, 127, 0}, {4, -130, 121, 7}, {3, -90, 101, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expansion);
    SetViewCompression(p(), window, 1, c.expansion);
    Pump();
    CursorState& cursor = p().display.cursor;
    // The scans the lines stand on: the cursor's scan with the cursor put on each line.
    const auto scanUnder = [&](int column) {
      cursor.cursorColumn = column;
      return ComputeCursorOffset(p().display) / 2;
    };
    const std::int64_t leftScan = scanUnder(c.left), rightScan = scanUnder(c.right);
    ASSERT_NEAR(double(rightScan - leftScan + 1), double(c.right - c.left + 1) / c.expansion, 1.0);
    cursor.cursorColumn = c.cursor;
    cursor.leftLimit = c.left;
    cursor.rightLimit = c.right;
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
    ASSERT_TRUE(SpectrumShown(p())) << LastBox();
    EXPECT_EQ(state().points, rightScan - leftScan + 1);
    const std::string name = "EXPAND" + std::to_string(c.expansion) + std::to_string(c.cursor + 10) + ".FRQ";
    host.answerFileDialog(name);
    host.scriptDialog(Script("FRQTYPBOX", {Pick(kSpectrumTypeList, 0), "OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
    const std::vector<std::string> lines = FrqLines(name);
    ASSERT_GT(lines.size(), 12u) << LastBox();
    const auto time = [&](const std::string& line) { return std::stod(line.substr(line.find('=') + 1)); };
    EXPECT_NEAR(time(lines[2]), double(leftScan) * 0.1, 1e-6) << lines[2];
    EXPECT_NEAR(time(lines[4]), double(rightScan) * 0.1, 1e-6) << lines[4];
    const double binHz = 1 / (state().points * 0.1);
    EXPECT_NEAR(FrequencyShown(), 1 / (kPeriod * 0.1), binHz / 2 + 0.005);
  }
}

// The column at the end of the data holds fewer scans than the compression. The display draws it
// from the scans it has, and so the transform takes its points: on a constant signal every
// point is that constant, the mean is the constant and no bin holds anything, whichever road
// (limit lines or time marker) reaches the last column.
TEST_F(SpectrumCommands, APartialColumnAtAnEndOfTheDataKeepsAConstantSpectrumFlat) {
  constexpr int kDataScans = 10006;  // 1 past a multiple of 3 and 5, 4 past a multiple of 6
  constexpr int kLevel = 1000;      // counts
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  for (int s = 0; s < kDataScans; ++s) {
    f.samples.push_back(static_cast<std::int16_t>(kLevel * 4 + 1));  // a digital flag bit set
    f.samples.push_back(static_cast<std::int16_t>((s % 100) * 40));
  }
  WriteParameterFile();
  WriteFixture("LEVEL.KVR", f);
  ASSERT_NE(Start({"LEVEL.KVR"}), 0u);
  Pump();

  struct Case {
    const char* what;
    int compression;
    std::int64_t cursorScan;  // the view goes there
    std::int64_t endScan;     // the scan whose column the span must reach
    bool marker;              // from the cursor's column to the time marker at markerScan
    std::int64_t markerScan;
  };
  const Case cases[] = {
      {"lines, last column 1 of 3 scans", 3, kDataScans - 1, kDataScans - 1, false, 0},
      {"lines, last column 1 of 5 scans", 5, kDataScans - 1, kDataScans - 1, false, 0},
      {"lines, last column 4 of 6 scans", 6, kDataScans - 1, kDataScans - 1, false, 0},
      {"marker before the cursor on the last column", 5, kDataScans - 1, kDataScans - 1, true, 7000},
      {"marker on the last scan after the cursor", 3, 800, kDataScans - 1, true, kDataScans - 1},
  };
  CursorState& cursor = p().display.cursor;
  const auto firstScanOf = [&](int column) {
    const int saved = cursor.cursorColumn;
    cursor.cursorColumn = column;
    const std::int64_t scan = ComputeCursorOffset(p().display) / 2;
    cursor.cursorColumn = saved;
    return scan;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetViewCompression(p(), window, c.compression, 1);
    GoToSyncPosition(p(), window, c.cursorScan);
    Pump();
    if (c.marker && c.markerScan > c.cursorScan) {
      // The span runs in whole columns from the cursor's to the marker's, the last one partial.
      ASSERT_EQ(c.markerScan, kDataScans - 1);
      ASSERT_NE((kDataScans - firstScanOf(cursor.cursorColumn)) % c.compression, 0);
    } else {
      const int halfW = p().display.layout.halfW;
      int endColumn = -halfW - 1;
      for (int column = -halfW; column < halfW; ++column) {
        const std::int64_t first = firstScanOf(column);
        if (first <= c.endScan && c.endScan < first + c.compression) endColumn = column;
      }
      ASSERT_GT(endColumn, -halfW - 1);
      const std::int64_t first = firstScanOf(endColumn);
      ASSERT_GT(first + c.compression, kDataScans) << first;  // a partial column
      cursor.leftLimit = endColumn - 40;
      cursor.rightLimit = endColumn;
      cursor.cursorColumn = c.marker ? endColumn : cursor.leftLimit;
    }
    p().timeMarkerOn = c.marker;
    p().file.view.markerSample = c.markerScan * 2;
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
    p().timeMarkerOn = false;
    ASSERT_TRUE(SpectrumShown(p())) << LastBox();
    ASSERT_GT(state().points, 8);
    EXPECT_EQ(state().mean, kLevel * 4);
    int nonzero = 0;
    for (const Complex16& bin : state().halfSpectrum) nonzero += bin.re != 0 || bin.im != 0;
    EXPECT_EQ(nonzero, 0);
  }
}

// Columns beyond an end of the data hold no samples. A DFT between lines that reach past the data
// is the DFT of the samples between the lines, every bin against a plain DFT of those samples,
// on every road that reads them (the display rings at compression 1, the file when compressed,
// the scans of an expanded display); a windowed FFT keeps its power-of-two count and its points
// without samples add nothing (a constant signal stays flat with its own mean); lines with no
// data between them transform nothing.
TEST_F(SpectrumCommands, LinesPastAnEndOfTheDataTransformOnlyTheSamplesBetweenThem) {
  constexpr int kLevel = 1000;     // counts
  constexpr int kSwing = 600;      // counts
  constexpr int kCycle = 30;       // scans
  struct Case {
    const char* what;
    int scans;        // of the file
    int compression;  // K, or -E for an expanded display
    bool atEnd;       // the view at the last scan (else the whole file on the screen)
    int fftCount;     // the windowed FFT's count (the screen's points times 2 to this), or -1 for a DFT
    bool sine;        // channel 0 a sinusoid around kLevel (else kLevel alone)
  };
  const Case cases[] = {
      {"short file, display rings", 300, 1, false, -1, true},
      {"short file, expanded by 2", 300, -2, false, -1, true},
      {"view at the end, compressed by 3", 3001, 3, true, -1, true},
      {"view at the end, windowed FFT of 4 points a column", 3001, 4, true, 2, false},
      {"short file, windowed FFT", 300, 1, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.displayOptions = 0x01;
    std::vector<double> level;  // channel 0 in 16-bit units
    for (int s = 0; s < c.scans; ++s) {
      const double v = kLevel + (c.sine ? std::lround(kSwing * std::sin(2 * std::numbers::pi * s / kCycle)) : 0);
      level.push_back(4 * v);
      f.samples.push_back(static_cast<std::int16_t>(4 * v));
      f.samples.push_back(static_cast<std::int16_t>((s % 100) * 40));
    }
    WriteParameterFile();
    WriteFixture("EDGE.KVR", f);
    ASSERT_NE(Start({"EDGE.KVR"}), 0u);
    Pump();
    const int K = std::max(c.compression, 1), E = std::max(-c.compression, 1);
    SetViewCompression(p(), window, K, E);
    if (c.atEnd) GoToSyncPosition(p(), window, c.scans - 1);
    Pump();
    CursorState& cursor = p().display.cursor;
    const int halfW = p().display.layout.halfW;
    cursor.leftLimit = c.atEnd ? -200 : -halfW;
    cursor.rightLimit = halfW - 1;
    const auto scanOfColumn = [&](int column) {
      const CursorState saved = cursor;
      cursor.cursorColumn = column;
      cursor.cursorSubColumn = 0;
      const std::int64_t scan = ComputeCursorOffset(p().display) / 2;
      cursor = saved;
      return scan;
    };
    // The lines do reach past the data.
    ASSERT_GE(scanOfColumn(cursor.rightLimit), c.scans);
    if (!c.atEnd) {
      ASSERT_LT(scanOfColumn(cursor.leftLimit), 0);
    }

    const bool windowed = c.fftCount >= 0;
    if (windowed)
      host.scriptDialog(Script("FFTSIZEBOX", {Pick(kFftCountList, c.fftCount), Type(kFftAveragingEdit, "1"), "OK"}));
    DoMenuCommand(p(), window, windowed ? kCmdWindowedFft : kCmdDft);
    Pump();
    ASSERT_TRUE(SpectrumShown(p())) << LastBox();
    const SpectrumState& s = state();
    const int N = s.points, a = s.averaging;
    const std::int64_t firstScan = s.startPosition / 2;

    // The points: each the mean of its scans that exist.
    std::vector<double> points;
    double sum = 0;
    int withData = 0;
    for (int i = 0; i < N; ++i) {
      double pointSum = 0;
      int count = 0;
      for (int j = 0; j < a; ++j) {
        const std::int64_t scan = firstScan + std::int64_t{i} * a + j;
        if (scan >= 0 && scan < c.scans) pointSum += level[std::size_t(scan)], ++count;
      }
      if (!windowed) {
        ASSERT_GT(count, 0) << "point " << i << " of " << N << " has no sample";
      }
      points.push_back(count > 0 ? pointSum / count : std::nan(""));
      if (count > 0) sum += points.back(), ++withData;
    }
    const double mean = sum / withData;
    EXPECT_NEAR(s.mean, mean, 0.5);
    if (windowed) {
      EXPECT_EQ(N & (N - 1), 0) << N;
      EXPECT_LT(withData, N);  // the span did reach past the data
      for (const Complex16& bin : s.halfSpectrum) EXPECT_TRUE(bin.re == 0 && bin.im == 0) << bin.re << " " << bin.im;
      continue;
    }
    // A DFT between the lines covers every column with data between them.
    int columnsWithData = 0;
    for (int column = cursor.leftLimit; column <= cursor.rightLimit; ++column) {
      const std::int64_t first = scanOfColumn(column);
      if (first < c.scans && first + K > 0) ++columnsWithData;
    }
    EXPECT_EQ(N, E > 1 ? c.scans : columnsWithData);
    // Every bin against a plain DFT of the points.
    double peak = 0;
    std::vector<std::complex<double>> expected(std::size_t(N / 2 + 1));
    for (int k = 0; k <= N / 2; ++k) {
      std::complex<double> x = 0;
      for (int n = 0; n < N; ++n)
        x += (points[std::size_t(n)] - mean) * std::polar(1.0, -2 * std::numbers::pi * k * n / N);
      expected[std::size_t(k)] = x;
      peak = std::max(peak, std::abs(x));
    }
    ASSERT_GT(peak, 0);
    for (int k = 1; k < (N + 1) / 2; ++k) {
      const std::complex<double> got(std::ldexp(s.halfSpectrum[std::size_t(k)].re, s.exponent),
                                     std::ldexp(s.halfSpectrum[std::size_t(k)].im, s.exponent));
      ASSERT_LT(std::abs(got - expected[std::size_t(k)]), 0.01 * peak) << "bin " << k << " of " << N;
    }
  }

  // Lines with no data between them: nothing is transformed.
  EndTransform(p().spectrum.state, p().spectrum.storage);
  LeaveSpectrum(p(), window);
  Pump();
  CursorState& cursor = p().display.cursor;
  cursor.leftLimit = p().display.layout.halfW - 20;
  cursor.rightLimit = p().display.layout.halfW - 1;
  DoMenuCommand(p(), window, kCmdDft);
  Pump();
  EXPECT_FALSE(SpectrumShown(p()));
  EXPECT_NE(LastBox().find("Cursor is outside of data."), std::string::npos) << LastBox();
}

TEST_F(SpectrumCommands, CompressFrequencyAverageFiltersAndPaneFocusActOnTheSpectrumShown) {
  Open();
  // Without a spectrum the view commands do nothing.
  DoMenuCommand(p(), window, kCmdMagEngrUnits);
  EXPECT_FALSE(state().view.dbReadout);
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const int bin = 256 / kPeriod;

  // Compress FRQ: 128 bins fit the pane, so compression 1 is the limit; a zoom outside 1 .. 4
  // is refused; zoom 2 doubles the groups' width and keeps the cursor on its bin.
  const int pixels = state().view.pixelsPerGroup;
  ASSERT_EQ(state().view.maxFrequencyCompression, 1);
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumCompressionEdit, "3"), "OK", Type(kSpectrumCompressionEdit, "1"),
                                         Type(kSpectrumZoomEdit, "5"), "OK", Type(kSpectrumZoomEdit, "2"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[boxes.size() - 2], "Compression exceeds limit of 1 for # of points and screen size.");
  EXPECT_EQ(boxes.back(), "Zoom Factor must be between 1 and 4.");
  EXPECT_EQ(state().view.zoomFactor, 2);
  EXPECT_EQ(state().view.pixelsPerGroup, 2 * pixels);
  EXPECT_EQ(BinAtColumn(state().view, state().view.cursorX), bin);

  // Average Power: width 3 (index 3) smooths the power table.
  const std::vector<std::uint32_t> before = state().power;
  host.scriptDialog(Script("AVGPWRBOX", {Pick(kPowerWidthList, 2), "OK"}));
  DoMenuCommand(p(), window, kCmdAveragePower);
  Pump();
  EXPECT_EQ(state().view.smoothingIndex, 3);
  EXPECT_EQ(state().power, SmoothSpectrum(state().halfSpectrum, 256, 3, false));
  EXPECT_NE(state().power, before);

  // Erase Frequency empties the bin of the cursor's group (smoothed, bins 7, 8 and 9 are equal
  // and the cursor sought the first of them).
  const int erased = GroupFirstBin(state().view, GroupAtColumn(state().view, state().view.cursorX));
  EXPECT_EQ(erased, bin - 1);
  ASSERT_NE(state().halfSpectrum[std::size_t(bin)], (Complex16{0, 0}));
  DoMenuCommand(p(), window, kCmdEraseFrequency);
  EXPECT_EQ(state().halfSpectrum[std::size_t(erased)], (Complex16{0, 0}));
  EXPECT_EQ(state().power[std::size_t(erased)], 0u);
  EXPECT_NE(state().halfSpectrum[std::size_t(bin)], (Complex16{0, 0}));

  // Toggle Pane moves the focus to the pane and back.
  DoMenuCommand(p(), window, kCmdTogglePane);
  EXPECT_TRUE(p().spectrum.paneFocus);
  DoMenuCommand(p(), window, kCmdTogglePane);
  EXPECT_FALSE(p().spectrum.paneFocus);
}

// Average Power shows the harmonic distortion at the cursor's group, as a percentage with the
// magnitude readout and in dB with the dB readout: the power of the bins above the group over the
// group's.
TEST_F(SpectrumCommands, AveragePowerShowsTheDistortionInPercentOrDb) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const SpectrumState& s = state();
  const int first = GroupFirstBin(s.view, GroupAtColumn(s.view, s.view.cursorX));
  ASSERT_EQ(s.view.frequencyCompression, 1);
  double group = 0, above = 0;
  for (int k = first; k <= 128; ++k) {
    const double power = double(s.halfSpectrum[std::size_t(k)].re) * s.halfSpectrum[std::size_t(k)].re +
                         double(s.halfSpectrum[std::size_t(k)].im) * s.halfSpectrum[std::size_t(k)].im;
    (k == first ? group : above) += k == 128 ? power / 4 : power;
  }
  ASSERT_GT(group, 0);
  ASSERT_GT(above, 0);
  for (bool db : {false, true}) {
    SCOPED_TRACE(db ? "dB" : "percent");
    p().spectrum.state.view.dbReadout = db;
    char expected[64];
    if (db)
      std::snprintf(expected, sizeof expected, "%g DB", 10 * std::log10(above / group));
    else
      std::snprintf(expected, sizeof expected, "%g %%", 100 * above / group);
    host.scriptDialog(Script("AVGPWRBOX", {"Cancel"}));
    DoMenuCommand(p(), window, kCmdAveragePower);
    Pump();
    EXPECT_EQ(host.dialogs().back().final.at(2805).text, expected);
  }
}

TEST_F(SpectrumCommands, RefusalsLeaveThePaneAsItWas) {
  WriteParameterFile();
  Fixture f = SineFixture();
  WriteFixture("SINE.KVR", f);
  ASSERT_NE(Start({"SINE.KVR"}), 0u);
  Pump();
  // Strip 1 shows no channel of the file.
  p().display.strips.slotChannel[0] = 5;
  DoMenuCommand(p(), window, kCmdDft);
  EXPECT_EQ(LastBox(), "Strip 1 must be assigned a channel with data to transform.");
  EXPECT_FALSE(SpectrumShown(p()));
  EXPECT_EQ(p().display.layout.paneSixteenths, 0);
  // A window too low for a pane of two rows.
  p().display.strips.slotChannel[0] = 0;
  ui::SetWindowPos(window, 0, 0, 0, 600, 20 + p().metrics.captionHeight, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  Pump();
  DoMenuCommand(p(), window, kCmdDft);
  EXPECT_EQ(LastBox(), "Vertical window dimension is too small for transform.");
  EXPECT_FALSE(SpectrumShown(p()));
  EXPECT_EQ(p().display.layout.paneSixteenths, 0);
}

TEST_F(SpectrumCommands, OutputFrqDataWritesTheFrequencyFileNamedInTheSaveDialog) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  host.answerFileDialog("SINE.FRQ");
  host.scriptDialog(Script("FRQTYPBOX", {Pick(kSpectrumTypeList, 0), "OK"}));
  DoMenuCommand(p(), window, kCmdOutputFrqData);
  Pump();
  const std::vector<std::string> lines = FrqLines("SINE.FRQ");
  ASSERT_GT(lines.size(), 12u) << LastBox();
  EXPECT_EQ(lines[0], "FILE = SINE.KVR");
  EXPECT_EQ(lines[1], "CHANNEL = 1");
  EXPECT_EQ(lines[9], "POINTS = 256");
  // Heading, then bins 0 .. 128.
  ASSERT_EQ(lines.size(), 11u + 129u);
  const std::string& peak = lines[11 + 256 / kPeriod];
  const auto comma = peak.find(',');
  ASSERT_NE(comma, std::string::npos);
  EXPECT_NEAR(std::stod(peak.substr(0, comma)), (256.0 / kPeriod) / (256 * 0.1), 0.005);
  const auto second = peak.find(',', comma + 1);
  EXPECT_NEAR(std::stod(peak.substr(comma + 1, second - comma - 1)), 20 * std::log10(4.0 * kAmplitude), 0.05) << peak;
  EXPECT_NEAR(std::stod(peak.substr(second + 1)), kAmplitude * 20.0 / 32768.0, 1e-3 * kAmplitude * 20.0 / 32768.0) << peak;

  // Cancel in the type dialog writes nothing.
  host.answerFileDialog("OTHER.FRQ");
  host.scriptDialog(Script("FRQTYPBOX", {"Cancel"}));
  DoMenuCommand(p(), window, kCmdOutputFrqData);
  Pump();
  EXPECT_TRUE(FileBytes("OTHER.FRQ").empty());
}

// Under every display time setting the file's points lie at the times of scans 0, 128 and 255 in
// the unit the status line states for the time from the beginning (seconds beside minutes and
// seconds, even with milliseconds chosen).
TEST_F(SpectrumCommands, TheFrequencyFilesTimesAreInTheUnitTheStatusLineStates) {
  for (const std::uint8_t options : {0x00, 0x04, 0x10, 0x14}) {
    SCOPED_TRACE(int(options));
    Open(options);
    const std::string label = StatusLineFor(p()).substr(16, 8);
    ASSERT_TRUE(label == "SEC(TBF)" || label == "MS(TBF) ") << label;
    const double unit = label == "MS(TBF) " ? 1000 : 1;
    DftOf256();
    const std::string name = "TIMES" + std::to_string(options) + ".FRQ";
    host.answerFileDialog(name);
    host.scriptDialog(Script("FRQTYPBOX", {Pick(kSpectrumTypeList, 1), "OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
    const std::vector<std::string> lines = FrqLines(name);
    ASSERT_GT(lines.size(), 5u) << LastBox();
    const struct {
      std::size_t line;
      const char* text;
      double seconds;
    } points[] = {{2, "TBF OF LEFT POINT = ", 0.0}, {3, "TBF OF CENTER POINT = ", 12.8}, {4, "TBF OF RIGHT POINT = ", 25.5}};
    for (const auto& point : points) {
      const std::string& line = lines[point.line];
      ASSERT_EQ(line.rfind(point.text, 0), 0u) << line;
      EXPECT_NEAR(std::stod(line.substr(std::strlen(point.text))) / unit, point.seconds, 1e-9) << line;
    }
  }
}

// The dialog offers the frequency file's extension the parameter file remembers; an existing file
// is replaced on Yes and gets the new rows at its end on No, or without a question when byte 951
// bit 4 says so (bit 3 makes No the default answer).
// A data file another playback window shows (held for shared reading, as a window holds its
// file) is never cut or added to by a frequency file given its name: Yes (replace), No (append)
// and the option that appends without asking are each refused with "Cannot open", the file
// byte for byte as it was.
TEST_F(SpectrumCommands, OutputFrqDataNeverWritesOverAFileAnotherWindowShows) {
  const auto bytes = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  Open();
  WriteFixture("OTHER.KVR", SineFixture());
  const std::string before = bytes("OTHER.KVR");
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  plat::File other = plat::File::Open("OTHER.KVR", plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                      plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(other.isOpen());
  const struct {
    const char* what;
    std::uint8_t options;  // byte 951
    int answer;            // to the question (0: none asked)
  } cases[] = {{"Yes, replace", 0x80, ui::IDYES}, {"No, append", 0x80, ui::IDNO}, {"append without asking", 0x90, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    p().parameters.playbackOptions = c.options;
    if (c.answer) host.answerBox(c.answer);
    host.answerFileDialog("OTHER.KVR");
    host.scriptDialog(Script("FRQTYPBOX", {"OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
    EXPECT_EQ(LastBox().rfind("Cannot open ", 0), 0u) << LastBox();
    EXPECT_TRUE(bytes("OTHER.KVR") == before) << "the other window's file was changed";
  }
  // Once the other window lets it go, the name is taken.
  other.close();
  p().parameters.playbackOptions = 0x80;
  host.answerBox(ui::IDYES);
  host.answerFileDialog("OTHER.KVR");
  host.scriptDialog(Script("FRQTYPBOX", {"OK"}));
  DoMenuCommand(p(), window, kCmdOutputFrqData);
  Pump();
  EXPECT_EQ(FrqLines("OTHER.KVR").size(), 11u + 129u) << LastBox();
}

TEST_F(SpectrumCommands, OutputFrqDataAppendsOnNoAndOffersTheRememberedExtension) {
  WriteParameterFile();
  ASSERT_EQ(writeParameterPatches("DIZERARO.BIN", {{910 + 4 * 4, {'D', 'A', 'T', 0}}}), ParameterFileError::none);
  WriteFixture("SINE.KVR", SineFixture());
  ASSERT_NE(Start({"SINE.KVR"}), 0u);
  Pump();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const auto output = [&] {
    host.answerFileDialog("SINE.FRQ");
    host.scriptDialog(Script("FRQTYPBOX", {"OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
  };
  output();
  const std::size_t one = FrqLines("SINE.FRQ").size();
  ASSERT_EQ(one, 11u + 129u) << LastBox();
  ASSERT_GE(host.fileDialogs().back().request.filters.size(), 2u);
  EXPECT_EQ(host.fileDialogs().back().request.filters[1].first, "Frequency Files (*.DAT)");
  const struct {
    std::uint8_t options;  // byte 951
    int answer;            // to the question (0: none asked)
    std::size_t copies;    // of the rows in the file afterwards
  } cases[] = {
      {0x80, ui::IDNO, 2},
      {0x88, ui::IDNO, 3},
      {0x80, ui::IDYES, 1},
      {0x90, 0, 2},
      {0x98, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    p().parameters.playbackOptions = c.options;
    const std::size_t boxes = host.boxes().size();
    if (c.answer) host.answerBox(c.answer);
    output();
    EXPECT_EQ(FrqLines("SINE.FRQ").size(), c.copies * one);
    ASSERT_EQ(host.boxes().size(), boxes + (c.answer ? 1 : 0));
    if (!c.answer) continue;
    EXPECT_EQ(LastBox(), "File already exists! Is it OK to destroy?\nClick Yes to overwrite, No to append.");
    EXPECT_EQ(host.boxes().back().request.type & ui::MB_DEFMASK, (c.options & 0x08) ? ui::MB_DEFBUTTON2 : 0u);
  }
}

// Rows added to a frequency file keep what it held and start a line of their own, whatever its last
// line ended with: a line left without its end (a full disk, a program killed while writing, an
// editor) is ended, a lone CR gets its LF, and whole lines are followed directly.
TEST_F(SpectrumCommands, FrequencyRowsAddedToAFileStartALineOfTheirOwn) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const auto output = [&](const char* name) {
    host.answerFileDialog(name);
    host.scriptDialog(Script("FRQTYPBOX", {"OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
  };
  output("FRESH.FRQ");
  const std::vector<std::string> fresh = FrqLines("FRESH.FRQ");
  ASSERT_EQ(fresh.size(), 11u + 129u) << LastBox();
  ASSERT_EQ(fresh[0], "FILE = SINE.KVR");

  const struct {
    const char* what;
    std::string before;
    std::vector<std::string> earlierLines;
  } cases[] = {
      {"a last line without its end", "0.0390,-3.1", {"0.0390,-3.1"}},
      {"a last line ended by CR alone", "FRQ     DB\r", {"FRQ     DB"}},
      {"whole lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"an empty file", "", {}},
  };
  p().parameters.playbackOptions = 0x90;  // an existing file is appended to without a question
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("ADDED.FRQ", std::ios::binary | std::ios::trunc) << c.before;
    output("ADDED.FRQ");
    const std::string bytes = FileBytes("ADDED.FRQ");
    EXPECT_EQ(bytes.substr(0, c.before.size()), c.before) << "the earlier text stays as it was";
    std::vector<std::string> expected = c.earlierLines;
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(FrqLines("ADDED.FRQ"), expected) << LastBox();
  }
}

TEST_F(SpectrumCommands, ScaleDbPutsTheLevelLineAtTheTopAsZeroDbAndTheBottomRowResets) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  SpectrumView& v = p().spectrum.state.view;
  ASSERT_GT(v.levelRow, 0);  // the peak lies inside the pane
  p().spectrum.state.view.dbReadout = true;
  DoMenuCommand(p(), window, kCmdScaleDb);
  Pump();
  EXPECT_LT(v.topLevel, kDefaultTopLevel);
  const std::string line = WithSpectrumReadouts(p(), StatusLineFor(p()));
  EXPECT_NEAR(std::stod(line.substr(24, 11)), 0.0, 0.05) << line;
  EXPECT_EQ(p().spectrum.levels.back(), static_cast<std::uint32_t>(v.topLevel));
  // The level line on the bottom row resets the levels.
  v.levelRow = SpectrumPaneSizeOf(p()).rows - 1;
  DoMenuCommand(p(), window, kCmdScaleDb);
  EXPECT_EQ(v.topLevel, kDefaultTopLevel);
  EXPECT_EQ(v.referenceLevel, 1.0);
}

TEST_F(SpectrumCommands, ThePanesScrollBarShowsWhenTheGroupsOverflowAndScrollsTheBins) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const SpectrumView& v = p().spectrum.state.view;
  EXPECT_FALSE(v.scrollBarShown);
  EXPECT_FALSE(ui::IsWindowVisible(p().paneScrollBar));
  const int rowsWithout = SpectrumPaneSizeOf(p()).rows;
  // Zoom 4: four pixels a bin and more bins than the pane shows.
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumZoomEdit, "4"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  ASSERT_EQ(v.zoomFactor, 4);
  ASSERT_GT(v.scrollMax, 0);
  EXPECT_TRUE(v.scrollBarShown);
  EXPECT_TRUE(ui::IsWindowVisible(p().paneScrollBar));
  EXPECT_EQ(SpectrumPaneSizeOf(p()).rows, rowsWithout - (p().metrics.scrollHeight - 1));
  struct Case {
    ui::WPARAM code;
    int expectedBin;  // -1: only that it moved right
  } cases[] = {{ui::SB_BOTTOM, v.scrollMax}, {ui::SB_TOP, -v.scrollMax}, {ui::SB_PAGEDOWN, -1}};
  for (const Case& c : cases) {
    const int before = v.scrollBin;
    ui::SendMessage(window, ui::WM_HSCROLL, c.code, static_cast<ui::LPARAM>(p().paneScrollBar));
    if (c.expectedBin == -1) {
      EXPECT_GT(v.scrollBin, before) << c.code;
    } else {
      EXPECT_EQ(v.scrollBin, std::clamp(c.expectedBin, 1 - v.frequencyCompression, v.scrollMax)) << c.code;
    }
    EXPECT_EQ(ui::GetScrollPos(p().paneScrollBar, ui::SB_CTL), std::max(0, v.scrollBin)) << c.code;
  }
}

// The dB margin left of the pane is cleared down to the window's bottom: when the scroll bar
// takes the pane's last rows, no piece of the old bottom label stays beside the bar.
TEST_F(SpectrumCommands, TheDbMarginBesideTheScrollBarKeepsNoPieceOfAnOldLabel) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const int oldBottom = SpectrumPaneRect(p()).bottom;
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumZoomEdit, "4"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  ASSERT_TRUE(state().view.scrollBarShown);
  const ui::Rect pane = SpectrumPaneRect(p());
  ASSERT_LT(pane.bottom, oldBottom);
  const std::uint32_t background = ui::xrgbFromColorRef(IndexColour(p().display.modes.background));
  int w = 0, h = 0;
  const std::vector<std::uint32_t> pixels = ClientPixels(window, w, h);
  int stray = 0;
  for (int y = pane.bottom; y < std::min(h, p().display.layout.clientHeight); ++y)
    for (int x = 0; x < pane.left; ++x)
      stray += (pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) != background;
  EXPECT_EQ(stray, 0);
}

// Limit & Frequency Display brings the frequency labels along the pane's top and takes them away.
TEST_F(SpectrumCommands, LimitAndFrequencyDisplayShowsAndClearsThePanesFrequencyLabels) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  ASSERT_FALSE(p().display.grid.grid);
  const std::uint32_t labelColour = ui::xrgbFromColorRef(IndexColour(p().display.modes.grid));
  const auto labelPixels = [&] {
    const ui::Rect pane = SpectrumPaneRect(p());
    const SpectrumView& v = state().view;
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ClientPixels(window, w, h);
    int n = 0;
    for (int y = pane.top; y < pane.top + 12 && y < pane.bottom; ++y)
      for (int x = pane.left; x < pane.right; ++x)
        if (std::abs(x - pane.left - v.cursorX) > 1 && y - pane.top != v.levelRow)
          n += (pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) == labelColour;
    return n;
  };
  const int before = labelPixels();
  for (bool on : {true, false}) {
    DoMenuCommand(p(), window, kCmdLimitFrequencyDisplay);
    Pump();
    if (on) {
      EXPECT_GT(labelPixels(), before + 20);
    } else {
      EXPECT_EQ(labelPixels(), before);
    }
  }
}

// Exit/Enter XY over a spectrum hides the pane as Exit/Enter Split does (the spectrum kept, its
// readouts gone with the pane: the status line shows the cursor's own again, on the screen too);
// the next one ends the hidden spectrum and shows the XY pane; the third hides it.
TEST_F(SpectrumCommands, ExitEnterXyHidesTheSpectrumThenEndsItForTheXyPane) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  EXPECT_FALSE(XyPaneActive(p())) << "the pane shows the spectrum, not XY";
  EXPECT_TRUE(IsItemUnavailable(p(), 802)) << "no XY measurement over a spectrum";
  ASSERT_EQ(ShownStatusLine(p()).substr(16, 3), "Hz ");
  DoMenuCommand(p(), window, kCmdExitEnterXy);
  Pump();
  EXPECT_EQ(p().display.layout.paneSixteenths, 0);
  EXPECT_TRUE(SpectrumShown(p())) << "hidden with its pane, not ended";
  EXPECT_EQ(ShownStatusLine(p()), StatusLineFor(p())) << "no spectrum readouts without the pane";
  int w = 0, h = 0;
  const std::vector<std::uint32_t> screen = ClientPixels(window, w, h);
  DrawStatusText(p(), window);
  EXPECT_EQ(ClientPixels(window, w, h), screen) << "the status line on the screen is the one shown";
  DoMenuCommand(p(), window, kCmdExitEnterXy);
  Pump();
  EXPECT_FALSE(SpectrumShown(p()));
  EXPECT_TRUE(XyPaneActive(p()));
  EXPECT_FALSE(IsItemUnavailable(p(), 802));
  DoMenuCommand(p(), window, kCmdExitEnterXy);
  Pump();
  EXPECT_FALSE(XyPaneActive(p()));
  EXPECT_EQ(p().display.layout.paneSixteenths, 0);
}

TEST_F(SpectrumCommands, OpeningAnotherFileLeavesTheSpectrum) {
  Open();
  WriteFixture("OTHER.KVR", SineFixture());
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  host.answerFileDialog("OTHER.KVR");
  host.scriptDialog(Script("SWFILEBOX", {ui::test::Click(kNoSave)}));
  ui::SendMessage(window, ui::WM_COMMAND, kCmdOpen, 0);
  Pump();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  EXPECT_NE(p().currentName.find("OTHER.KVR"), std::string::npos);
  EXPECT_FALSE(SpectrumShown(p()));
  EXPECT_TRUE(p().spectrum.storage.work.empty());
  EXPECT_TRUE(IsItemUnavailable(p(), 703));
}

TEST_F(SpectrumCommands, InverseTransformShowsTheSignalInStrip2UntilTheSpectrumIsLeft) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const PlaybackDisplay& d = p().display;
  const unsigned N = p().file.N, R = p().file.R;
  const int strip2 = p().header().waveformChannels[1];
  DoMenuCommand(p(), window, kCmdInverseTransform);
  Pump();
  ASSERT_EQ(p().header().waveformChannels[1], R + 1) << LastBox();
  ASSERT_TRUE(d.strips.transformInSlot1);
  ASSERT_EQ(d.rings.channels, int(N) + 1);
  // Inside the span (the 256 columns from the cursor) the pseudo channel repeats channel 0
  // within a count or two; outside it has no data.
  const auto ring = [&](int column) { return d.rings.wrap(std::int64_t{d.rings.ringLeft} + d.layout.halfW + column); };
  for (int c = 0; c < 256; ++c) {
    EXPECT_NEAR(d.rings.maxOf(int(N))[ring(c)], d.rings.maxOf(0)[ring(c)], 8) << c;
  }
  EXPECT_EQ(d.rings.maxOf(int(N))[ring(-5)], -32768);
  EXPECT_EQ(d.rings.maxOf(int(N))[ring(300)], -32768);
  // The pseudo channel's record is the transformed channel's.
  EXPECT_EQ(p().records()[N].calSlope, p().records()[0].calSlope);
  // Save As of the visible channels writes strip 2's transform beside strip 1's channel: over
  // the span the two columns agree as the strips do.
  {
    const SavedView view = CurrentSavedView(p());
    ExportJob job = ViewExportJob(p(), view);
    job.format = kFormatAscii;
    job.outputPath = "inverse.TXT";
    job.visibleChannelsOnly = true;
    job.compression = 1;
    job.cursorSample = p().spectrum.inverse.startPosition;
    job.markerSample = job.cursorSample + 255 * std::int64_t{N};
    const std::vector<unsigned> exported = ExportChannels(p().file, job);
    ASSERT_GE(exported.size(), 2u);
    ASSERT_EQ(exported[1], N);
    ASSERT_EQ(ConvertDataFile(p().file, job), 0) << LastBox();
    std::ifstream in("inverse.TXT", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> cells;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t comma = text.find(',', at);
      if (comma == std::string::npos) break;
      cells.push_back(std::atof(text.substr(at, comma - at).c_str()));
      at = comma + 1;
    }
    const std::size_t M = exported.size();
    ASSERT_EQ(cells.size(), 256 * M);
    const double count = p().records()[0].calSlope;
    for (std::size_t row = 0; row < 256; ++row)
      EXPECT_NEAR(cells[row * M + 1], cells[row * M], 8 * std::fabs(count)) << row;
  }

  // A high-pass at the peak's group and a second inverse: the signal is gone.
  DoMenuCommand(p(), window, kCmdLowPassFilter);  // low-pass above the cursor's group: the peak stays
  DoMenuCommand(p(), window, kCmdHighPassFilter);  // high-pass below it: only the peak's group is left
  DoMenuCommand(p(), window, kCmdEraseFrequency);  // and erased
  DoMenuCommand(p(), window, kCmdInverseTransform);
  Pump();
  for (int c = 0; c < 256; c += 17) EXPECT_NEAR(d.rings.maxOf(int(N))[ring(c)], 0, 8) << c;

  // Leaving the spectrum gives strip 2 its channel back.
  LeaveSpectrum(p(), window);
  Pump();
  EXPECT_EQ(p().header().waveformChannels[1], strip2);
  EXPECT_FALSE(d.strips.transformInSlot1);
  EXPECT_EQ(d.rings.channels, int(N));
  EXPECT_EQ(p().display.layout.paneSixteenths, 0);
  EXPECT_EQ(d.strips.slotChannel[1], strip2);
}

TEST_F(SpectrumCommands, InverseTransformNeedsTwoStrips) {
  Open();
  DoMenuCommand(p(), window, kCmdFormat1);  // one waveform
  Pump();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  DoMenuCommand(p(), window, kCmdInverseTransform);
  EXPECT_EQ(LastBox(), "Screen format must have at least 2 strips to do inverse.");
  EXPECT_FALSE(p().display.strips.transformInSlot1);
}

TEST_F(SpectrumCommands, ANarrowerWindowLaysTheGroupsOutAgainOnTheSameBin) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const SpectrumView& v = state().view;
  const int wide = v.pixelsPerGroup;
  ui::SetWindowPos(window, 0, 0, 0, 400, 600, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
  Pump();
  const int width = SpectrumPaneSizeOf(p()).width;
  ASSERT_LT(width, 400);
  EXPECT_LT(v.pixelsPerGroup, wide);
  EXPECT_LT(v.lastPixel, width);
  EXPECT_EQ(BinAtColumn(v, v.cursorX), 256 / kPeriod);
}

TEST_F(SpectrumCommands, ArrowKeysStepTheFrequencyCursorByABinOnlyWhileThePaneHasTheFocus) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  ASSERT_TRUE(p().dataCursor);
  const int bin = 256 / kPeriod;
  ASSERT_EQ(CursorBin(), bin);
  ASSERT_FALSE(state().view.scrollBarShown);  // all 128 bins fit the pane

  // Without the pane focus the arrows move the data cursor, not the frequency cursor.
  const int column = p().display.cursor.cursorColumn;
  Key(ui::VK_RIGHT);
  EXPECT_EQ(CursorBin(), bin);
  EXPECT_EQ(p().display.cursor.cursorColumn, column + 1);

  DoMenuCommand(p(), window, kCmdTogglePane);
  ASSERT_TRUE(p().spectrum.paneFocus);
  const struct {
    ui::UINT key;
    int presses, bin;
  } steps[] = {
      {ui::VK_RIGHT, 1, bin + 1}, {ui::VK_LEFT, 3, bin - 2}, {ui::VK_LEFT, 20, 0}, {ui::VK_RIGHT, 200, 128},
  };
  for (const auto& s : steps) {
    for (int i = 0; i < s.presses; ++i) Key(s.key);
    EXPECT_EQ(CursorBin(), s.bin);
    // The readout says so, and the level line rides on the trace at the cursor.
    EXPECT_NEAR(FrequencyShown(), s.bin / (256 * 0.1), 0.005) << s.bin;
    EXPECT_EQ(state().view.levelRow, std::max(0, TraceRowAtCursor())) << s.bin;
  }
  EXPECT_EQ(p().display.cursor.cursorColumn, column + 1);  // the data cursor stayed
}

TEST_F(SpectrumCommands, TheLinesTakeTheKeysBackWhenThePaneLosesTheFocus) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const ui::Rect pane = SpectrumPaneRect(p());
  const Strip& strip = p().display.strips.strip[1];
  const struct {
    const char* what;
    std::function<void()> act;
  } losses[] = {
      {"Toggle Pane", [&] { DoMenuCommand(p(), window, kCmdTogglePane); }},
      {"Left Limit", [&] { DoMenuCommand(p(), window, kCmdLeftLimit); }},
      {"Data Cursor", [&] { DoMenuCommand(p(), window, kCmdDataCursor); }},
      {"a click in a strip's label margin", [&] { Click(2, (strip.top + strip.bottom) / 2); }},
  };
  for (const auto& loss : losses) {
    Click(pane.left + ColumnOfBin(state().view, 20) + 1, pane.top + 5);
    ASSERT_TRUE(p().spectrum.paneFocus) << loss.what;
    loss.act();
    EXPECT_FALSE(p().spectrum.paneFocus) << loss.what;
    p().dataCursor = true;
    p().mouse.activeLine = 0;
    const int column = p().display.cursor.cursorColumn;
    Key(ui::VK_RIGHT);
    EXPECT_EQ(CursorBin(), 20) << loss.what;
    EXPECT_EQ(p().display.cursor.cursorColumn, column + 1) << loss.what;
  }
}

TEST_F(SpectrumCommands, WithTheScrollBarTheKeysScrollThePaneOrStepTheCursorIntoTheHiddenBins) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  // Zoom 4: the groups no longer fit and the pane's scroll bar shows.
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumZoomEdit, "4"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  const SpectrumView& v = state().view;
  ASSERT_TRUE(v.scrollBarShown);
  ASSERT_GT(v.scrollMax, 0);
  const ui::Rect pane0 = SpectrumPaneRect(p());
  DoMenuCommand(p(), window, kCmdTogglePane);

  // Data Cursor on, Scroll Lock off: the cursor steps bin by bin, the view following it past
  // the pane's right edge.
  const int from = CursorBin();
  const int last = BinAtColumn(v, v.lastPixel);
  for (int i = 1; i <= last - from + 3; ++i) {
    Key(ui::VK_RIGHT);
    ASSERT_EQ(CursorBin(), from + i);
  }
  EXPECT_GT(v.scrollBin, 0);
  EXPECT_LE(v.cursorX, v.lastPixel);
  EXPECT_NEAR(FrequencyShown(), CursorBin() / (256 * 0.1), 0.005);

  // Home and End scroll the pane to its ends.
  Key(ui::VK_END);
  EXPECT_EQ(v.scrollBin, v.scrollMax);
  Key(ui::VK_HOME);
  EXPECT_EQ(v.scrollBin, 0);
  // Page Down pages the pane's view, not the waveforms.
  const std::int64_t cursorSample = p().display.cursor.cursorSample;
  Key(ui::VK_NEXT);
  EXPECT_GT(v.scrollBin, 0);
  EXPECT_EQ(p().display.cursor.cursorSample, cursorSample);
  Key(ui::VK_HOME);
  // The wheel scrolls the pane while a spectrum is shown.
  host.wheel(window, -120, pane0.left + 10, pane0.top + 10);
  Pump();
  EXPECT_TRUE(v.scrollBin > 0 || v.firstPixel < 0);
  EXPECT_EQ(p().display.cursor.cursorSample, cursorSample);
  Key(ui::VK_HOME);

  // Data Cursor off: the arrows scroll the picture by pixels and the cursor stays in its column.
  p().dataCursor = false;
  const int x = v.cursorX;
  Key(ui::VK_RIGHT);
  EXPECT_EQ(v.cursorX, x);
  EXPECT_TRUE(v.scrollBin > 0 || v.firstPixel < 0);
  EXPECT_NE(CursorBin(), from);
}

TEST_F(SpectrumCommands, ClicksAndDragsInThePanePlaceTheCursorAndTheLevelLine) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  ASSERT_TRUE(p().dataCursor);
  const SpectrumView& v = state().view;
  const ui::Rect pane = SpectrumPaneRect(p());
  const int rows = pane.height();

  // A click on bin 20's group: the cursor on that bin, the level line on the trace there, the
  // pane focus on, the readout on bin 20.
  const int x20 = pane.left + ColumnOfBin(v, 20) + 1;
  Click(x20, pane.top + 5);
  EXPECT_EQ(CursorBin(), 20);
  EXPECT_EQ(v.levelRow, std::max(0, TraceRowAtCursor()));
  EXPECT_TRUE(p().spectrum.paneFocus);
  EXPECT_NEAR(FrequencyShown(), 20 / (256 * 0.1), 0.005);
  EXPECT_TRUE(p().dataCursor);
  // A click that moves nothing switches the Data Cursor off; the next one on again.
  Click(x20, pane.top + 5);
  EXPECT_FALSE(p().dataCursor);
  Click(x20, pane.top + 5);
  EXPECT_TRUE(p().dataCursor);

  // Beyond the last group the cursor stops on the last pixel that holds one.
  Click(pane.right + 40, pane.top + 5);
  EXPECT_EQ(v.cursorX, v.lastPixel);

  // A drag from the peak to bin 12: the cursor and the level follow the pointer.
  const int peak = pane.left + ColumnOfBin(v, 256 / kPeriod) + 1;
  host.mouse(window, ui::WM_LBUTTONDOWN, peak, pane.top + 5);
  Pump();
  EXPECT_EQ(CursorBin(), 256 / kPeriod);
  host.mouse(window, ui::WM_MOUSEMOVE, pane.left + ColumnOfBin(v, 12) + 1, pane.top + 5);
  Pump();
  EXPECT_EQ(CursorBin(), 12);
  host.mouse(window, ui::WM_LBUTTONUP, pane.left + ColumnOfBin(v, 12) + 1, pane.top + 5);
  Pump();

  // Back on the peak, the level line dragged down in the dB margin by 20 rows reads 20 rows of
  // the log scale less: (10 log10 topLevel - 10 log10 0.25) / (rows - 1) dB each.
  Click(peak, pane.top + 5);
  DoMenuCommand(p(), window, kCmdMagEngrUnits);  // the dB readout
  ASSERT_TRUE(v.dbReadout);
  const int traceRow = TraceRowAtCursor();
  ASSERT_LT(traceRow + 20, rows);
  const int cursorX = v.cursorX;
  const double atTrace = ValueShown();
  host.mouse(window, ui::WM_LBUTTONDOWN, 2, pane.top + traceRow);
  host.mouse(window, ui::WM_MOUSEMOVE, 2, pane.top + traceRow + 20);
  Pump();
  EXPECT_EQ(v.levelRow, traceRow + 20);
  EXPECT_EQ(v.cursorX, cursorX);  // the margin moves the level line alone
  const double step = (10 * std::log10(v.topLevel) - 10 * std::log10(0.25)) / (rows - 1);
  EXPECT_NEAR(ValueShown() - atTrace, -20 * step, 0.02);
  // Dragged out of the pane, the line stays on its last row.
  host.mouse(window, ui::WM_MOUSEMOVE, 2, pane.bottom + 50);
  host.mouse(window, ui::WM_LBUTTONUP, 2, pane.bottom + 50);
  Pump();
  EXPECT_EQ(v.levelRow, rows - 1);
  EXPECT_EQ(p().spectrum.paneDrag, 0);
}

TEST_F(SpectrumCommands, ThePaneDrawsItsGridUnderTheTraceWhileGridsAreOn) {
  WriteParameterFile();
  Fixture f = SineFixture();
  f.displayOptions2 = 0x01;  // Grids
  WriteFixture("SINE.KVR", f);
  ASSERT_NE(Start({"SINE.KVR"}), 0u);
  Pump();
  ASSERT_TRUE(p().display.grid.grid);
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const ui::Rect pane = SpectrumPaneRect(p());
  const SpectrumView& v = state().view;
  const ui::Surface tile = BuildPaneTile(pane.height(), false, true);
  const std::uint32_t background = ui::xrgbFromColorRef(IndexColour(p().display.modes.background));
  const std::uint32_t grid = ui::xrgbFromColorRef(IndexColour(p().display.modes.grid));
  ASSERT_NE(background, grid);

  // Above the trace, away from the cursor and the level line, every pixel is the tile's: grid
  // where its bit is 0, background where it is 1.
  const auto checkPane = [&](bool gridShown) {
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = ClientPixels(window, w, h);
    int gridPixels = 0;
    for (int x = 0; x < pane.width(); ++x) {
      // The trace's segments reach up to the higher of the neighbouring columns' rows.
      const auto& traceRows = p().spectrum.columnRows;
      int trace = traceRows[std::size_t(x + 1)];
      if (x > 0) trace = std::min<int>(trace, traceRows[std::size_t(x)]);
      if (x + 2 < static_cast<int>(traceRows.size())) trace = std::min<int>(trace, traceRows[std::size_t(x + 2)]);
      if (std::abs(x - v.cursorX) < 2) continue;
      for (int y = 0; y + 2 < trace; ++y) {
        if (y == v.levelRow) continue;
        const std::uint32_t at = pixels[std::size_t(pane.top + y) * std::size_t(w) + std::size_t(pane.left + x)] & 0xFFFFFF;
        const bool gridBit = gridShown && !tile.bit(x % 400, y);
        ASSERT_EQ(at, gridBit ? grid : background) << x << "," << y;
        gridPixels += gridBit;
      }
    }
    if (gridShown) {
      EXPECT_GT(gridPixels, 100);
    }
  };
  checkPane(true);
  // Grids off: the pane is background again.
  DoMenuCommand(p(), window, kCmdGrids);
  Pump();
  ASSERT_FALSE(p().display.grid.grid);
  checkPane(false);
}

TEST_F(SpectrumCommands, ATransformGivesTheCursorAndTheMouseBackAndClearsItsProgressLetter) {
  Open();
  ui::SetCursor(ui::LoadCursor(ui::IDC_ARROW));
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  EXPECT_EQ(ui::CursorName(ui::GetCursor()), "arrow");
  EXPECT_EQ(ui::GetCapture(), 0u);
}

TEST_F(SpectrumCommands, AWindowedSpectrumClosedWithTheFileIsShownAgainWithItsSettings) {
  Open();
  // Blackman over the screen's points, in a pane of 6 sixteenths.
  host.scriptDialog(
      Script("FFTSIZEBOX", {Pick(kFftWindowList, 3), Pick(kFftCountList, 0), Type(kFftAveragingEdit, "1"), "OK"}));
  DoMenuCommand(p(), window, kCmdWindowedFft);
  Pump();
  ASSERT_TRUE(SpectrumShown(p())) << LastBox();
  p().display.layout.paneSixteenths = 6;
  ResizeView(p(), window);
  Pump();
  // Smoothing width 4, zoom 3 scrolled to bin 40, the readout kind switched.
  host.scriptDialog(Script("AVGPWRBOX", {Pick(kPowerWidthList, 3), "OK"}));
  DoMenuCommand(p(), window, kCmdAveragePower);
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumZoomEdit, "3"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  ASSERT_TRUE(state().view.scrollBarShown);
  ScrollSpectrumPane(p(), window, ui::SB_THUMBPOSITION, 40);
  const bool db = state().view.dbReadout;
  DoMenuCommand(p(), window, kCmdMagEngrUnits);
  ASSERT_NE(state().view.dbReadout, db);
  const SpectrumState before = state();
  ASSERT_EQ(before.view.scrollBin, 40);
  ASSERT_EQ(before.view.zoomFactor, 3);
  ASSERT_EQ(before.view.smoothingIndex, 4);

  CloseSavingAndStartAgain();
  ASSERT_TRUE(SpectrumShown(p())) << LastBox();
  EXPECT_EQ(p().display.layout.paneSixteenths, 6);
  EXPECT_TRUE(state().windowed);
  EXPECT_EQ(state().windowType, kBlackman);
  EXPECT_EQ(state().points, before.points);
  EXPECT_EQ(state().view.smoothingIndex, 4);
  EXPECT_EQ(state().view.zoomFactor, 3);
  EXPECT_EQ(state().view.frequencyCompression, 1);
  EXPECT_EQ(state().view.scrollBin, 40);
  EXPECT_TRUE(state().view.scrollBarShown);
  EXPECT_EQ(state().view.dbReadout, before.view.dbReadout);
  EXPECT_EQ(MagnitudeChecked(), !before.view.dbReadout);
  EXPECT_EQ(state().power, before.power) << "the same span transformed again";
}

TEST_F(SpectrumCommands, ASpectrumWhoseSpanMovedBeforeTheCloseComesBackAtTheWidestView) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  host.scriptDialog(Script("FRQCMPBOX", {Type(kSpectrumZoomEdit, "2"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompressFrq);
  Pump();
  ASSERT_EQ(state().view.zoomFactor, 2);
  // The right limit line moved: the limits now span 301 columns of data, not the spectrum's 256.
  p().display.cursor.rightLimit = 300;

  CloseSavingAndStartAgain();
  ASSERT_TRUE(SpectrumShown(p())) << LastBox();
  EXPECT_FALSE(state().windowed);
  EXPECT_EQ(state().points, 301);
  EXPECT_EQ(state().view.zoomFactor, 1);
  EXPECT_EQ(state().view.frequencyCompression, MaxFrequencyCompression(301, SpectrumPaneSizeOf(p()).width));
  EXPECT_EQ(state().view.scrollBin, 0);
}

TEST_F(SpectrumCommands, AFileOpensWithASpectrumOnlyWhenItsHeaderKeepsOneWithItsPane) {
  WriteParameterFile();
  struct Case {
    const char* what;
    std::uint16_t word100, word102, word104, word108;
    bool spectrum;
    std::uint8_t strip1 = 0;  // the channel of strip 1
  };
  const Case cases[] = {
      {"display words 0", 0, 0, 0, 0, false},
      // The acquisition program's bits: Free Run and the trigger channel, Oscilloscope mode,
      // Erase Bar, the falling slope, remote modes.
      {"a recording of the acquisition program", 0x01F0, 0, 0xDF00, 0x3000, false},
      {"a view code without a smoothing index", 0, 0x3FFF, 0x000F, 6, false},
      {"an XY pane without a spectrum", 0, 0x2000, 0x5F0A, 6, false},
      {"spectrum bits without a lower pane", 0, 0, 0x0033, 0, false},
      {"a DFT at zoom 1 with smoothing 3 in a pane of 6", 0x8000, 0x4000, 0x5F33, 6, true},
      {"a spectrum of strip 1 when strip 1 shows no channel", 0x8000, 0x4000, 0x5F33, 6, false, 5},
  };
  for (const Case& c : cases) {
    std::string bytes = FixtureBytes(SineFixture());
    PutLe<std::uint16_t>(bytes, 100, c.word100);
    PutLe<std::uint16_t>(bytes, 102, c.word102);
    PutLe<std::uint16_t>(bytes, 104, c.word104);
    PutLe<std::uint16_t>(bytes, 108, c.word108);
    PutLe<std::int16_t>(bytes, 60, 0);  // the limit lines a DFT transforms between
    PutLe<std::int16_t>(bytes, 62, 255);
    PutLe<std::uint8_t>(bytes, 68, c.strip1);
    const std::size_t boxes = BoxTexts().size();
    WriteBytes("SINE.KVR", bytes);
    ASSERT_NE(Start({"SINE.KVR"}), 0u) << c.what;
    Pump();
    ASSERT_TRUE(p().fileOpen) << c.what;
    EXPECT_EQ(SpectrumShown(p()), c.spectrum) << c.what << " " << LastBox();
    EXPECT_EQ(BoxTexts().size(), boxes) << c.what << ": " << LastBox();
    EXPECT_EQ(p().display.layout.paneSixteenths, c.word108 & 0x3F) << c.what;
    EXPECT_EQ(state().view.dbReadout, (c.word100 & 0x8000) == 0) << c.what;
    EXPECT_EQ(MagnitudeChecked(), (c.word100 & 0x8000) != 0) << c.what;
    EXPECT_EQ(state().windowType, ((c.word102 >> 14) & 3) + 1) << c.what;
    if (c.spectrum) {
      EXPECT_FALSE(state().windowed);
      EXPECT_EQ(state().view.smoothingIndex, 3);
      EXPECT_EQ(state().view.zoomFactor, 1);
      EXPECT_EQ(state().view.frequencyCompression, 1);
      EXPECT_EQ(state().points, 256);
    }
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// A frequency file written over an earlier one (Yes) or added to it (No, or without a question)
// on a disk that fills up at its Nth write or sync (N = 1, 2, ... until it gets through): each
// failure is told and leaves the earlier file byte for byte with nothing beside it; the write
// that gets through leaves the new file, or the earlier text followed by the new rows.

// The faults of the test below, counted on the writes and syncs of the frequency file only (the
// window writes other files meanwhile).
WriteFaults* gFrequencyFaults = nullptr;

bool FrequencyFileFailsNow(int fd) {
  std::error_code error;
  const std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
  if (path.find("KEPT.FRQ") == std::string::npos) return false;
  return ++gFrequencyFaults->seen == gFrequencyFaults->failAt;
}

plat::Syscalls FailingFrequencyFileWrites(WriteFaults& plan) {
  gFrequencyFaults = &plan;
  plat::Syscalls calls = plat::realSyscalls();
  calls.write = [](int fd, const void* b, size_t n) -> long {
    return FrequencyFileFailsNow(fd) ? (errno = ENOSPC, -1) : plat::realSyscalls().write(fd, b, n);
  };
  calls.pwrite = [](int fd, const void* b, size_t n, int64_t o) -> long {
    return FrequencyFileFailsNow(fd) ? (errno = ENOSPC, -1) : plat::realSyscalls().pwrite(fd, b, n, o);
  };
  calls.fsync = [](int fd) -> int {
    return FrequencyFileFailsNow(fd) ? (errno = EIO, -1) : plat::realSyscalls().fsync(fd);
  };
  return calls;
}

TEST_F(SpectrumCommands, AFrequencyFileOntoAFullDiskLeavesTheEarlierFileWhole) {
  Open();
  DftOf256();
  ASSERT_TRUE(SpectrumShown(p()));
  const auto output = [&](int answer) {
    if (answer) host.answerBox(answer);
    host.answerFileDialog("KEPT.FRQ");
    host.scriptDialog(Script("FRQTYPBOX", {"OK"}));
    DoMenuCommand(p(), window, kCmdOutputFrqData);
    Pump();
  };
  std::filesystem::remove("KEPT.FRQ");
  output(0);
  const std::string rows = FileBytes("KEPT.FRQ");
  ASSERT_EQ(FrqLines("KEPT.FRQ").size(), 11u + 129u) << LastBox();
  const std::string earlier = "FILE = EARLIER.KVR\r\nkept text\r\n";
  const struct {
    const char* what;
    std::uint8_t options;  // byte 951
    int answer;
    std::string after;  // the file once the write got through
  } cases[] = {{"Yes, replace", 0x80, ui::IDYES, rows},
               {"No, append", 0x80, ui::IDNO, earlier + rows},
               {"append without asking", 0x90, 0, earlier + rows}};
  for (const auto& c : cases) {
    bool through = false;
    for (long n = 1; n < 100 && !through; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(n));
      std::ofstream("KEPT.FRQ", std::ios::binary | std::ios::trunc) << earlier;
      p().parameters.playbackOptions = c.options;
      WriteFaults plan{n};
      {
        plat::ScopedSyscalls faults(FailingFrequencyFileWrites(plan));
        output(c.answer);
      }
      through = plan.seen < n;
      EXPECT_EQ(FileBytes("KEPT.FRQ"), through ? c.after : earlier);
      EXPECT_FALSE(std::filesystem::exists("KEPT.FRQ.new"));
      if (!through) EXPECT_EQ(LastBox().rfind("Cannot ", 0), 0u) << "the user is told: " << LastBox();
    }
    EXPECT_TRUE(through);
  }
}

}  // namespace
}  // namespace kx::pb::test
