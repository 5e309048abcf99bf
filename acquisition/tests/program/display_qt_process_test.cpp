// The live display end to end under the Qt host (offscreen): the program against the simulated
// instrument, the real driver copy, server and compressor, with two strips showing the first two
// channels. Once the display has drawn more columns than the plot is wide, the screen mode changes
// to a wider screen (the screen buffer is rebuilt with the compressor's hand-shake); once the
// display has filled the plot again, the window is saved as a PNG and each strip must hold its
// channel's trace across the plot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "acquisition/messages/program_strings.h"
#include "acquisition/tests/support/instrument_setup.h"
#include "acquisition/view/program_display.h"
#include "acquisition/window/main_window.h"
#include "acquisition/window/program_entry.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "platform/file.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"
#include "ui/qt/qt_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

constexpr std::uint64_t kGiveUpMs = 60000;  // a display that never fills the plot fails the test

// Pixels of the first waveform's colour in each strip's rows of the plot.
std::vector<int> TracePixelsPerStrip(const ui::Surface& window, const DisplaySettings& st) {
  const std::uint32_t trace =
      ui::xrgbFromColorRef(DisplayColourTable()[static_cast<std::size_t>(st.colours.palette.first & 15)]);
  std::vector<int> counts;
  for (int s = 0; s < st.waveforms.strips; ++s) {
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(s)];
    int n = 0;
    for (int y = strip.top; y <= strip.bottom; ++y) {
      for (int x = 0; x < st.layout.plotWidth; ++x) {
        n += window.pixel(st.layout.labelWidth + x, st.layout.plotTop + y) == trace;
      }
    }
    counts.push_back(n);
  }
  return counts;
}

TEST(LiveDisplayQt, EachChannelScrollsInItsStrip) {
  std::optional<sim::PortRunner> runner;
  const int port = kx::testing::RunOnFreePort(runner, kx::testing::SessionPort(10), *sim::profileFor('-'));
  ASSERT_GT(port, 0);
  runner->with([](sim::Instrument& i) {
    // Two plot widths of scans soon: at the set-up's own 120 scans/s they take about 12 s. The
    // checks are on the traces drawn, which need no particular rate.
    i.setScanRate(2000);
    i.setLinePaced(false);
    return 0;
  });
  const kx::testing::InstanceFolder instance = kx::testing::PrepareInstance(port, false);
  const std::string code(instance.code.text());
  // The real compressor fills the screen buffer; the disk writer is a stand-in that ends at once.
  const char* bin = std::getenv("KX_BIN_DIR");
  const std::filesystem::path compressor = std::filesystem::path(bin ? bin : ".") / "KXCMP100";
  ASSERT_TRUE(std::filesystem::exists(compressor)) << compressor;
  std::filesystem::copy_file(compressor, instance.folder + "KXCMP" + code,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file("/bin/true", instance.folder + "KVRDK" + code,
                             std::filesystem::copy_options::overwrite_existing);
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.comPort = static_cast<std::uint8_t>(port);
  setup.updateInterval = 50;
  std::vector<std::uint8_t> file = test::ParameterFileFor(setup);
  file[944] |= 0x10;         // Frame Rate shown
  constexpr std::size_t kImage = 2048;
  file[kImage + 24] = 1;     // one waveform per strip
  file[kImage + 25] = 1;
  file[kImage + 26] = 2;     // two strips
  file[kImage + 64] = 0x03;  // data display with the current data
  file[kImage + 65] = 0x05;  // grids, limit display
  file[kImage + 68] = 0;     // waveform 1: the first record
  file[kImage + 69] = 1;     // waveform 2: the second
  kx::test::writeBytes(work / "DIZERARO.BIN", file);
  char saved[4096];
  ASSERT_TRUE(::getcwd(saved, sizeof saved));
  ASSERT_EQ(::chdir(work.path().c_str()), 0);

  ui::QtHost host;
  RegisterProgramStrings();
  const std::string png = work / "live_display.png";
  bool done = false, savedPng = false, changed = false;
  std::uint32_t widthBefore = 0, widthAfter = 0;
  std::vector<int> traces;
  DisplaySettings shown;
  const std::uint64_t start = plat::GetTickCount64();
  host.setIdleHook([&](ui::HWND modal) {
    ProgramState& s = Program();
    // The only dialog after the close is the exit question: a person answers OK.
    if (modal != 0 && done) ui::PostMessage(modal, ui::WM_COMMAND, ui::IDOK, 0);
    if (modal != 0 || done || s.mainWindow == 0) return;
    const bool filled = s.display && s.display->started &&
                        s.display->display.drawnColumn() > s.display->display.plotColumns() + 16;
    const bool late = plat::GetTickCount64() - start >= kGiveUpMs;
    if (!filled && !late) return;
    if (filled && !changed) {
      // A new screen mode, wider: the screen buffer is rebuilt with the compressor's answer and
      // the display starts again.
      changed = true;
      widthBefore = s.buffers->screenBuffer().screenWidth();
      const int widthNow = static_cast<int>(widthBefore) + 160;
      ui::SetSystemMetric(ui::SM_CXSCREEN, widthNow);
      ui::SendMessage(s.mainWindow, ui::WM_DISPLAYCHANGE, 32,
                      static_cast<ui::LPARAM>(widthNow | (ui::GetSystemMetrics(ui::SM_CYSCREEN) << 16)));
      return;
    }
    done = true;
    if (filled) {
      widthAfter = s.buffers->screenBuffer().screenWidth();
      shown = s.display->display.settings();
      if (const ui::Surface* surface = ui::GetWindowSurface(s.mainWindow, false)) traces = TracePixelsPerStrip(*surface, shown);
      savedPng = host.saveWindowPng(s.mainWindow, png);
      if (const char* keep = std::getenv("KX_KEEP_DISPLAY_PNG")) {
        std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
      }
    }
    ui::PostMessage(s.mainWindow, ui::WM_CLOSE, 0, 0);
  });
  const int exitCode = RunAcquisitionProgram({"-DKX" + code + "NT.DLL"}, ui::SW_SHOWNORMAL);
  host.setIdleHook({});
  ui::ClearStrings();
  (void)::chdir(saved);
  EXPECT_EQ(exitCode, 0);
  ASSERT_TRUE(savedPng) << "the display never drew a whole plot width (after the screen change: " << changed << ")";
  EXPECT_EQ(widthAfter, widthBefore + 160);
  ASSERT_EQ(shown.waveforms.strips, 2);
  ASSERT_EQ(traces.size(), 2u);
  for (int s = 0; s < 2; ++s) {
    // A trace crosses the whole plot: at least one pixel per column.
    EXPECT_GE(traces[static_cast<std::size_t>(s)], shown.layout.plotWidth) << "strip " << s;
  }
}

}  // namespace
}  // namespace kx::acq
