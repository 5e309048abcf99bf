// End-to-end recording: the simulated instrument at a high scan rate, the server, the compressor,
// the disk writer and the acquisition program KX361ANT (script host) recording for a long run;
// the finished file is read back and every scan checked against the ramp the instrument sends.
// Counters say what happened beside what was asked: scans per second the line carried (the
// instrument's own count over the recording) and scans per second stored in the file, beside the
// asked rate; scans lost (breaks in the ramp plus the server's gap count); and the CPU share and
// wake-ups per second of the server, the disk writer, the compressor and the program over the
// recording. The program is closed as a user closes it (the exit question answered); every
// process of the road is ended before its folders are removed. --kx_seconds (default 20) and
// --kx_rate (scans per second asked of the instrument, default 4000) set the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "bench/process_usage.h"
#include "bench/program_road.h"
#include "platform/ticks.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace {

using namespace kx;

int gSeconds = 20;
double gRate = 4000;

std::uint32_t U(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// A process of the road and its usage when the recording began.
struct RoadProcess {
  const char* name;
  std::optional<plat::ProcessRef> ref;
  bench::Usage atStart;
};

void BM_RecordingRoad(benchmark::State& st) {
  for (auto _ : st) {
    bench::ProgramRoad road(11, gRate, true);
    if (!road.ready()) return st.SkipWithError("no simulated port");
    const std::string folder = road.folder();
    const std::string dataFile = road.dataFile();
    // Room for the whole run: the size argument in kilobytes.
    const std::uint64_t kilobytes = static_cast<std::uint64_t>(gRate * gSeconds * 4 * 1.5 / 1024) + 1024;
    std::string error;
    if (!road.start({std::to_string(kilobytes)},
                    {{"KX_UI_HOST", "script"},
                     {"KX_UI_BOX_RECORD", folder + "boxes.txt"},
                     {"KX_UI_DIALOG_ANSWERS", "EXITSVBOX:1"}},  // OK to the exit question
                    error)) {
      return st.SkipWithError(error.c_str());
    }
    AcquisitionControlBlock& cb = road.cb();
    const std::uint32_t window = road.window();
    RoadProcess processes[] = {{"server", road.helper(1), {}}, {"writer", road.helper(3), {}},
                               {"compressor", road.helper(2), {}}, {"program", road.program(), {}}};

    ui::PostMessage(window, ui::WM_COMMAND, 105, 0);
    testing::WaitUntil(30000, [&] { return (atomicControlFlags(cb).load() & 3) == ControlFlag::RECORDING; });
    const std::uint64_t begin = plat::GetTickCount64();
    const std::uint64_t sentAtStart = road.scansSent();
    for (RoadProcess& p : processes) p.atStart = p.ref ? bench::UsageOfProcess(p.ref->pid) : bench::Usage{};
    plat::Sleep(static_cast<std::uint32_t>(gSeconds) * 1000);
    const double recorded = (plat::GetTickCount64() - begin) / 1000.0;
    const std::uint64_t sentDuring = road.scansSent() - sentAtStart;
    for (RoadProcess& p : processes) {
      const bench::UsageRate rate =
          bench::RateBetween(p.atStart, p.ref ? bench::UsageOfProcess(p.ref->pid) : bench::Usage{}, recorded);
      st.counters[std::string(p.name) + "_cpu"] = rate.cpuShare;
      st.counters[std::string(p.name) + "_wakeups_per_s"] = rate.wakeUpsPerS;
    }
    ui::PostMessage(window, ui::WM_COMMAND, 103, 0);
    testing::WaitUntil(60000, [&] { return recordingPathText(cb).empty(); });
    const std::uint32_t gaps = atomicGapCount(cb).load();
    // Closed as a user closes it; the server, compressor and disk writer end with it.
    road.close();

    std::ifstream in(dataFile, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t scans = 0, breaks = 0;
    if (b.size() >= 112) {
      const std::uint32_t headerSize = U(b, 6, 2), dataBytes = U(b, 8, 4);
      const unsigned channels = U(b, 0, 2) & 0x1F;
      scans = channels ? dataBytes / (2 * channels) : 0;
      for (std::uint64_t s = 1; s < scans; ++s) {
        const int before = static_cast<std::int16_t>(U(b, headerSize + (s - 1) * 2 * channels, 2)) & ~3;
        const int now = static_cast<std::int16_t>(U(b, headerSize + s * 2 * channels, 2)) & ~3;
        if (((now - before) % 32768 + 32768) % 32768 != 32) ++breaks;
      }
    }
    st.counters["asked_scans_per_s"] = gRate;
    st.counters["line_scans_per_s"] = sentDuring / recorded;
    st.counters["stored_scans_per_s"] = scans / recorded;
    st.counters["lost_scans"] = static_cast<double>(breaks) + gaps;
    st.counters["breaks"] = static_cast<double>(breaks);
    st.counters["server_gaps"] = gaps;
  }
}
BENCHMARK(BM_RecordingRoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kx_seconds=", 13) == 0) gSeconds = std::atoi(argv[i] + 13);
    if (std::strncmp(argv[i], "--kx_rate=", 10) == 0) gRate = std::atof(argv[i] + 10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
