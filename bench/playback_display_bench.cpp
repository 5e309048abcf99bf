// The playback display's cost: repainting a full screen (1008 columns, 16 strips) from the
// rings, rebuilding it from a column source, and scrolling it by one page, each beside a memcpy
// of the same pixels (the counter "vs_memcpy" is the time ratio). A page scroll should take well
// under one display frame (16.7 ms) at 16 channels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "playback/display/display_view.h"

namespace {

using namespace kx;
using namespace kx::pb;

// Times the playback display's drawing calls on an off-screen surface fed with computed waves, so
// no recording is read. Each benchmark builds its own Screen, whose constructor lays out the
// display and draws it once before timing starts. Measure then runs one drawing operation per
// iteration and divides its mean time by that of a memcpy of the plot's pixels.
constexpr int kColumns = 1008;
constexpr int kHeight = 16 * 40 + 1;
constexpr int kChannels = 16;

// Triangle waves, one per channel, with a different period each.
class WaveSource : public ColumnSource {
 public:
  bool ReadColumn(std::int64_t scan, int scans, std::span<std::int16_t> max, std::span<std::int16_t> min) override {
    for (std::size_t ch = 0; ch < max.size(); ++ch) {
      const int period = 200 + 37 * static_cast<int>(ch);
      const int phase = static_cast<int>((scan + scans / 2) % period);
      // Rises for half a period and falls for the rest, from -15000 to about 15000: channel 0 has
      // period 200, so phase 50 gives 0 and phase 100 gives 15000. The scan must not be negative,
      // or the remainder would be too.
      const int v = (phase < period / 2 ? phase : period - phase) * 60000 / period - 15000;
      max[ch] = static_cast<std::int16_t>((v + 400) & ~3);
      min[ch] = static_cast<std::int16_t>((v - 400) & ~3);
    }
    return true;
  }
};

struct Screen {
  // The extra 80 by 40 pixels match the readout width and the text and scroll bar heights (16 +
  // 24) set below.
  Screen() : surface(ui::Surface::colour(80 + kColumns, kHeight + 40)) {
    DisplayLayout& l = d.layout;
    l.readoutWidth = 80;
    l.textHeight = 16;
    l.scrollBarHeight = 24;
    l.channels = kChannels;
    l.dataBytes = std::int64_t{2} * kChannels * 10'000'000;
    ComputeClientLayout(l, surface.width(), surface.height());
    UpdateScrollRange(l);
    DataFileHeader h{};
    ApplyScreenFormatIndex(h, 8);
    for (int k = 0; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k);
    ComputeStripLayout(d.strips, h, l.H, 16, kChannels, 29);
    for (int ch = 0; ch < kChannels; ++ch) d.scales.pixelScale[std::size_t(ch)] = static_cast<std::int16_t>(d.strips.stripHeight);
    d.modes = ComputeRasterModes(BuiltInPalettes(), 1, surface.caps(), true);
    // The display points at this object's own member, so a Screen must not be copied or moved.
    d.source = &source;
    AllocDisplay(d);
    // Half of the 10,000,000 scans, counted in samples over all channels (80,000,000 of
    // 160,000,000), leaves room to scroll either way.
    d.cursor.cursorSample = std::int64_t{kChannels} * 5'000'000;
    ui::DC dc(surface);
    // Fills the rings from the source; the repaint benchmark draws from them later.
    RedrawWaveforms(d, dc);
  }
  std::size_t pixelBytes() const { return std::size_t(d.layout.V) * std::size_t(d.layout.H) * 4; }

  PlaybackDisplay d;
  WaveSource source;
  ui::Surface surface;
};

double MemcpySeconds(std::size_t bytes) {
  static std::vector<std::uint8_t> a, b;
  // Writing both buffers before the clock starts keeps first-touch page faults out of the measured
  // copies.
  a.assign(bytes, 1);
  b.assign(bytes, 0);
  const auto start = std::chrono::steady_clock::now();
  constexpr int kRounds = 50;
  for (int i = 0; i < kRounds; ++i) {
    // Changes the source every round so that no copy repeats the last; bytes must be at least
    // kRounds.
    a[std::size_t(i)] = static_cast<std::uint8_t>(i);
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

// Runs the body per iteration and sets the ratio of its time to a memcpy of the screen's pixels.
template <typename Body>
void Measure(benchmark::State& st, const Screen& s, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : st) {
    body();
    benchmark::ClobberMemory();
  }
  // The clock is read before MemcpySeconds runs, so the reference copy is not counted.
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(1, st.iterations()));
  st.counters["vs_memcpy"] = each / MemcpySeconds(s.pixelBytes());
  st.counters["pixels"] = static_cast<double>(s.pixelBytes() / 4);
}

void BM_RepaintFullScreenFromRings(benchmark::State& st) {
  Screen s;
  ui::DC dc(s.surface);
  Measure(st, s, [&] {
    DrawGrid(s.d, dc);
    RepaintStrips(s.d, dc);
  });
}

void BM_RedrawFullScreenFromSource(benchmark::State& st) {
  Screen s;
  ui::DC dc(s.surface);
  Measure(st, s, [&] { RedrawWaveforms(s.d, dc); });
}

void BM_ScrollOnePage(benchmark::State& st) {
  Screen s;
  ui::DC dc(s.surface);
  int direction = 1;
  Measure(st, s, [&] {
    ScrollView(s.d, dc, direction, s.d.layout.V);
    // Turning back each time keeps a long run from drifting towards an end of the data.
    direction = -direction;
  });
}

void BM_ScrollSixteenColumns(benchmark::State& st) {
  Screen s;
  ui::DC dc(s.surface);
  Measure(st, s, [&] { ScrollView(s.d, dc, 1, 16); });
}

// The Screen serves just for its pixel count, and no ratio is set because this copy is the
// reference.
void BM_MemcpyFullScreen(benchmark::State& st) {
  Screen s;
  std::vector<std::uint8_t> a(s.pixelBytes(), 1), b(s.pixelBytes());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  st.counters["pixels"] = static_cast<double>(s.pixelBytes() / 4);
}

BENCHMARK(BM_RepaintFullScreenFromRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawFullScreenFromSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollSixteenColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
