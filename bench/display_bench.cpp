// The live display's cost: plotting throughput in column-waveforms per second for 1, 8 and 32
// waveforms over a whole plot, beside a plain fill of the same pixels; a whole-window SRCCOPY
// beside memcpy of the same bytes; and the CPU seconds per second of live display for 16
// channels with the display timer at 18.2 ticks per second, the columns arriving at what the
// simulator's fastest line carries (7,680 samples per second, as the recording road measures it)
// and at the fastest family's nominal rate (which no line carries: every tick then redraws the
// whole plot). Each live row reports the columns asked per second beside those drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "acquisition/device/device_groups.h"
#include "acquisition/display/live_display.h"
#include "acquisition/display/sample_rate.h"
#include "acquisition/display/vertical_scaling.h"

namespace {

using namespace kx;
using namespace kx::acq;

constexpr int kPlotWidth = 1024;
constexpr int kPlotHeight = 600;
constexpr std::uint32_t kRing = 3 * 1280;

int FormatFor(int waveforms) { return waveforms == 1 ? 0 : waveforms == 8 ? 6 : waveforms == 16 ? 8 : 9; }

ScreenCell Cell(std::uint64_t column, std::uint32_t slot) {
  const int v = static_cast<int>((column * (37 + slot * 11)) % 50000) - 25000;
  return {static_cast<std::int16_t>(v & ~3), static_cast<std::int16_t>((v - 1200) & ~3)};
}

// Display settings for a plot showing `waveforms` waveforms of as many channels.
DisplaySettings SettingsFor(int waveforms, std::uint32_t channels) {
  DisplaySettings s;
  DataFileHeader h{};
  StoreScreenFormat(h, FormatFor(waveforms));
  s.layout = LayoutPlotArea(96 + kPlotWidth + (h.screenFormat == 2 ? 96 : 0), kPlotHeight + 48, 8, 16, 8, h.screenFormat);
  s.waveforms = SetChannelsPerScreen(h, s.layout.plotHeight, 8);
  s.channels.fill(-1);
  for (int k = 0; k < s.waveforms.waveformCount; ++k) s.channels[static_cast<std::size_t>(k)] = k % static_cast<int>(channels);
  s.shown = BuildChannelSets(s.channels, s.waveforms);
  for (std::uint32_t c = 0; c < channels; ++c) {
    s.tables.scanPosition[c] = static_cast<int>(c);
    s.tables.magnification[c] = Magnification(s.waveforms.stripHeight, 1.0f);
  }
  s.colours = DeriveDrawingColours(ApplyPaletteColours(BuiltInPalettes(), 0, false), false, false);
  s.background.grids = true;
  return s;
}

std::vector<ScreenCell> Ring(std::uint32_t channels) {
  std::vector<ScreenCell> cells(std::size_t{kRing} * channels);
  for (std::uint32_t k = 0; k < kRing; ++k)
    for (std::uint32_t c = 0; c < channels; ++c) cells[std::size_t{k} * channels + c] = Cell(k, c);
  return cells;
}

void BM_PlotWholePlot(benchmark::State& st) {
  const int waveforms = static_cast<int>(st.range(0));
  const std::uint32_t channels = static_cast<std::uint32_t>(waveforms);
  DisplaySettings s = SettingsFor(waveforms, channels);
  const std::vector<ScreenCell> cells = Ring(channels);
  ui::Surface plot = ui::Surface::colour(s.layout.plotWidth, s.layout.plotHeight);
  ui::DC dc(plot);
  ColumnPlotter plotter;
  plotter.resize(s.layout.plotHeight);
  const PlotScene scene{{cells, kRing, channels}, &s.waveforms, &s.channels, &s.shown.any, &s.tables, &s.colours, false};
  std::uint64_t first = 0;
  for (auto _ : st) {
    plotter.plot(dc, scene, first, s.layout.plotWidth, s.waveforms.waveformMask, 0);
    first = (first + 97) % kRing;
    benchmark::DoNotOptimize(plot.data32());
  }
  st.counters["column_waveforms_per_s"] = benchmark::Counter(
      static_cast<double>(st.iterations()) * s.layout.plotWidth * s.waveforms.waveformCount, benchmark::Counter::kIsRate);
  st.counters["plot_width"] = s.layout.plotWidth;
}
BENCHMARK(BM_PlotWholePlot)->Arg(1)->Arg(8)->Arg(32);

// The same pixels filled once with a brush: the floor a plot cannot go below.
void BM_PlainFillOfThePlot(benchmark::State& st) {
  ui::Surface plot = ui::Surface::colour(kPlotWidth, kPlotHeight);
  ui::DC dc(plot);
  const ui::Brush brush = ui::Brush::solid(ui::RGB(0x55, 0x55, 0xFF));
  for (auto _ : st) {
    dc.fillRect({0, 0, kPlotWidth, kPlotHeight}, brush);
    benchmark::DoNotOptimize(plot.data32());
  }
  st.counters["columns_per_s"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * kPlotWidth, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFillOfThePlot);

// Live display at 16 channels: the fastest burst family's rate, one sample per column; every
// tick the compressor has produced (rate / 16 / 18.2) new columns. Scroll Limit 64, or 0 (every
// tick shows the whole visible plot again).
void BM_LiveDisplay16Channels(benchmark::State& st) {
  constexpr std::uint32_t kChannels = 16;
  constexpr double kTicksPerSecond = 18.2;
  RateState rate;
  rate.requestedRate = 1e12;  // bounded to the family's maximum
  RateDevice device;
  const DeviceLetters letters = ClassifyDeviceLetter(':');
  device.code = letters.workingLetter;
  device.groups = letters.groups;
  device.channels = kChannels;
  ApplySampleRate(rate, device, true);
  constexpr double kLineSamplesPerSecond = 7680;
  const double columnsPerSecond =
      (st.range(0) == 0 ? kLineSamplesPerSecond : rate.maxThroughput / rate.rateDivisor) / kChannels;
  const double perTickExact = columnsPerSecond / kTicksPerSecond;
  double owed = 0;

  LiveDisplay display;
  display.settings() = SettingsFor(16, kChannels);
  display.settings().scrollLimit = static_cast<std::uint32_t>(st.range(1));
  display.rebuild();
  ui::Surface window = ui::Surface::colour(display.settings().layout.clientRight, display.settings().layout.clientBottom);
  window.setWindowStore(true);
  ui::DC windowDc(window);
  display.clearPlot(windowDc);
  std::vector<ScreenCell> cells = Ring(kChannels);
  std::int64_t produced = 0;
  DisplayFeed feed{{cells, kRing, kChannels}, [&] { return DisplayCounters{static_cast<std::uint32_t>(produced), 0}; }, {}};
  const std::int64_t drawnBefore = display.drawnColumn();
  for (auto _ : st) {
    owed += perTickExact;
    produced += static_cast<std::int64_t>(owed);
    owed -= static_cast<std::int64_t>(owed);
    display.tick(windowDc, feed, false);
  }
  const double displaySeconds = static_cast<double>(st.iterations()) / kTicksPerSecond;
  // Seconds of CPU per second of display: the time of one tick times the ticks per second.
  st.counters["cpu_s_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()) / kTicksPerSecond,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  st.counters["asked_columns_per_s"] = columnsPerSecond;
  st.counters["drawn_columns_per_s"] = static_cast<double>(display.drawnColumn() - drawnBefore) / displaySeconds;
}
BENCHMARK(BM_LiveDisplay16Channels)->ArgNames({"nominal", "scroll_limit"})->Args({0, 64})->Args({1, 64})->Args({0, 0});

// A whole window copied with SRCCOPY from an off-screen bitmap, beside memcpy of the same bytes,
// timed in turns within one run. Counter: the copy's time over memcpy's.
void BM_WindowSrcCopyBesideMemcpy(benchmark::State& st) {
  DisplaySettings s = SettingsFor(16, 16);
  const int w = s.layout.clientRight, h = s.layout.clientBottom;
  ui::Surface from = ui::Surface::colour(w, h), to = ui::Surface::colour(w, h);
  ui::DC fromDc(from), toDc(to);
  fromDc.fillRect({0, 0, w, h}, ui::Brush::solid(ui::RGB(0x12, 0x34, 0x56)));
  std::vector<std::uint32_t> a(std::size_t(w) * h, 7), b(a.size());
  using Clock = std::chrono::steady_clock;
  Clock::duration blit{}, copy{};
  for (auto _ : st) {
    const auto t0 = Clock::now();
    toDc.bitBlt(0, 0, w, h, &fromDc, 0, 0, ui::SRCCOPY);
    const auto t1 = Clock::now();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(to.data32());
    benchmark::DoNotOptimize(b.data());
    blit += t1 - t0;
    copy += t2 - t1;
  }
  st.counters["srccopy_over_memcpy"] = std::chrono::duration<double>(blit) / std::chrono::duration<double>(copy);
  st.counters["window_pixels"] = double(w) * h;
}
BENCHMARK(BM_WindowSrcCopyBesideMemcpy);

}  // namespace

BENCHMARK_MAIN();
