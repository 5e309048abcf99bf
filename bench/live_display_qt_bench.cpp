// The live display's cost where the user meets it: the acquisition program KX361ANT under the Qt
// host (offscreen: QT_QPA_PLATFORM=offscreen) scrolling its plot at 480 and at 5000 columns a
// second, beside the same program with its graphics paused (Pause Graphics), in alternated
// rounds within one run of the program; and the same under the process script host (which shows
// nothing), for the part the host adds. The parameter file's Scroll Limit is 0 (every tick copies
// the whole plot into the window, as the program does above that limit) or 64 (a tick of fewer
// new columns scrolls the window's plot and copies only the new strip). Counters: the program's CPU share (% of a core) live and
// paused, min / median / max over the rounds; the display's share (median live - median
// paused); the program's wake-ups per second live and paused (medians: each costs the same
// whatever is drawn); the columns per second the compressor produced while live. The instrument scans two
// channels unpaced at the rate asked; the display's compression is 1, so a scan is a column.
// --kx_seconds (per measurement, default 5) and --kx_rounds (default 3) set the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/ids/command_ids.h"
#include "bench/process_usage.h"
#include "bench/program_road.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace {

using namespace kx;

int gSeconds = 5;
int gRounds = 3;

void SetCounters(benchmark::State& st, const std::string& name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  st.counters[name + "_min_pct"] = 100 * values.front();
  st.counters[name + "_median_pct"] = 100 * values[values.size() / 2];
  st.counters[name + "_max_pct"] = 100 * values.back();
}

// The Scroll Limit word of the parameter file the program reads.
void SetScrollLimit(const std::string& parameterFile, std::uint16_t limit) {
  constexpr std::streamoff kScrollLimitOffset = 938;
  std::fstream file(parameterFile, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(kScrollLimitOffset);
  const char bytes[2] = {static_cast<char>(limit & 0xFF), static_cast<char>(limit >> 8)};
  file.write(bytes, 2);
}

// Args: columns per second, host (1 Qt offscreen, 0 the script host), Scroll Limit.
void BM_LiveDisplayOfTheProgram(benchmark::State& st) {
  const double rate = static_cast<double>(st.range(0));
  const bool qt = st.range(1) != 0;
  for (auto _ : st) {
    bench::ProgramRoad road(12, rate, false);
    if (!road.ready()) return st.SkipWithError("no simulated port");
    SetScrollLimit(road.folder() + "DIZERARO.BIN", static_cast<std::uint16_t>(st.range(2)));
    std::string error;
    // The size word keeps the program from asking for one; nothing is recorded.
    if (!road.start({"100000"},
                    {{"KX_UI_HOST", qt ? "" : "script"},
                     {"QT_QPA_PLATFORM", "offscreen"},
                     {"KX_UI_BOX_RECORD", road.folder() + "boxes.txt"},
                     {"KX_UI_DIALOG_ANSWERS", "EXITSVBOX:1"}},
                    error)) {
      return st.SkipWithError(error.c_str());
    }
    AcquisitionControlBlock& cb = road.cb();
    const int pid = road.program()->pid;
    const auto suspended = [&] { return (atomicControlFlags(cb).load() & ControlFlag::displaySuspended) != 0; };
    const auto togglePause = [&](bool paused) {
      ui::PostMessage(road.window(), ui::WM_COMMAND, acq::kCmdPauseGraphics, 0);
      testing::WaitUntil(30000, [&] { return suspended() == paused; });
      plat::Sleep(1000);  // the display's restart (a whole plot) is not measured
    };
    // One measurement: the program's CPU share over gSeconds, its wake-ups, and the columns
    // produced.
    const auto measure = [&](double* columnsPerSecond, std::vector<double>& wakeUps) {
      const std::uint32_t columnsBefore = cb.columnsProduced;
      const bench::Usage before = bench::UsageOfProcess(pid);
      const std::uint64_t begin = plat::GetTickCount64();
      plat::Sleep(static_cast<std::uint32_t>(gSeconds) * 1000);
      const double seconds = (plat::GetTickCount64() - begin) / 1000.0;
      const bench::UsageRate r = bench::RateBetween(before, bench::UsageOfProcess(pid), seconds);
      if (columnsPerSecond) *columnsPerSecond = static_cast<std::uint32_t>(cb.columnsProduced - columnsBefore) / seconds;
      wakeUps.push_back(r.wakeUpsPerS);
      return r.cpuShare;
    };
    plat::Sleep(2000);  // the start-up's drawing is done
    std::vector<double> live, paused, columns, liveWakeUps, pausedWakeUps;
    for (int round = 0; round < gRounds; ++round) {
      double c = 0;
      live.push_back(measure(&c, liveWakeUps));
      columns.push_back(c);
      togglePause(true);
      paused.push_back(measure(nullptr, pausedWakeUps));
      togglePause(false);
    }
    SetCounters(st, "live", live);
    SetCounters(st, "paused", paused);
    std::sort(live.begin(), live.end());
    std::sort(paused.begin(), paused.end());
    std::sort(columns.begin(), columns.end());
    st.counters["display_pct"] = 100 * (live[live.size() / 2] - paused[paused.size() / 2]);
    st.counters["asked_columns_per_s"] = rate;
    st.counters["columns_per_s"] = columns[columns.size() / 2];
    std::sort(liveWakeUps.begin(), liveWakeUps.end());
    std::sort(pausedWakeUps.begin(), pausedWakeUps.end());
    st.counters["live_wakeups_per_s"] = liveWakeUps[liveWakeUps.size() / 2];
    st.counters["paused_wakeups_per_s"] = pausedWakeUps[pausedWakeUps.size() / 2];
    road.close();
  }
}
BENCHMARK(BM_LiveDisplayOfTheProgram)
    ->ArgNames({"columns_per_s", "qt", "scroll_limit"})
    ->Args({480, 1, 0})
    ->Args({5000, 1, 0})
    ->Args({480, 0, 0})
    ->Args({5000, 0, 0})
    ->Args({480, 1, 64})
    ->Args({5000, 1, 64})
    ->Args({480, 0, 64})
    ->Args({5000, 0, 64})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kx_seconds=", 13) == 0) gSeconds = std::atoi(argv[i] + 13);
    if (std::strncmp(argv[i], "--kx_rounds=", 12) == 0) gRounds = std::max(1, std::atoi(argv[i] + 12));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
