// Throughput of the compressor's reduction of the disk buffer's ring to display columns, in
// samples per second, for a few channel counts and compressions, free running and with a
// trigger channel. The ring is the full disk-buffer ring, reduced round and round as in a long
// acquisition; the screen ring is that of a 1920-pixel screen.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/control_block.h"
#include "helpers/compressor/column_reduction.h"

namespace {

using namespace kx;
using namespace kx::cmpr;

void BM_ReduceRing(benchmark::State& st) {
  ReductionSettings s;
  s.channels = static_cast<std::uint32_t>(st.range(0));
  s.scansPerColumn = static_cast<std::uint32_t>(st.range(1));
  s.ringColumns = 3 * 1920;
  if (st.range(2) != 0) {
    s.triggerSlope = 1;
    s.triggerSlot = 0;
    s.triggerHoldOff = 1000;
  }
  const std::size_t ringSamples = (DISK_RING_SAMPLES / s.channels) * s.channels;
  std::vector<std::int16_t> ring(ringSamples);
  std::mt19937 random(1);
  std::uniform_int_distribution<int> word(-32768, 32767);
  for (auto& w : ring) w = static_cast<std::int16_t>(word(random));
  std::vector<ScreenCell> screen(std::size_t{s.ringColumns} * s.channels);
  ReductionState state;
  state.restart(0, s);
  for (auto _ : st) {
    ReduceSamples(ring, state.position + ringSamples, s, state, screen);
    benchmark::DoNotOptimize(screen.data());
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * ringSamples));
  st.counters["columns"] = state.columns;
}

// channels, scans per column, trigger
BENCHMARK(BM_ReduceRing)
    ->Args({1, 1, 0})
    ->Args({4, 16, 0})
    ->Args({16, 16, 0})
    ->Args({16, 256, 0})
    ->Args({4, 16, 1});

}  // namespace

BENCHMARK_MAIN();
