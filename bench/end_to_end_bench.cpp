// End-to-end acquisition throughput: the simulated instrument streams on a pseudo-terminal COM
// port, the serial acquisition server decodes the stream into the disk buffer's ring, and this
// process follows the ring as a reader does and checks every stored scan against the scans the
// instrument sent. Each stream family runs at the fastest rate its instrument allows (the
// family's maximum aggregate rate at its fastest port speed).
//
// Counters per family:
//   samples_per_second  samples stored in the ring per second of the window
//   nominal_sps         the instrument's maximum aggregate rate (samples per second)
//   sent_sps            what the simulator sent over the window, counted (it caps its scan
//                       rate and paces its bytes to the port's speed, as a line would)
//   asked_sps           the rate asked of the simulator
//   server_cpu          the server's CPU seconds per second over the window (all its threads)
//   bare_reader_cpu     the same for a bare reader of as many bytes per second at the server's
//                       10 ms cadence (bare_reader.h), running beside it over the same window
//   server_over_bare    their ratio
//   server_wakeups_per_s  the server's wake-ups per second
//   server_other_thread_wakeups_per_s  of those, the wake-ups of threads other than its main one
//   server_us_per_wakeup, bare_us_per_wakeup  CPU microseconds per wake-up (per turn) of each
//   gaps                sequence breaks in the ring: a stored scan that is not the next one sent
//   lost_scans          scans sent that never reached the ring
//   corrupt_scans       stored scans that match no scan sent
//   server_gaps         the server's own gap count over the window (it counts gaps only while
//                       recording; the road runs idle, as the live display does, so the check
//                       against the signal is what finds lost scans)
//   verified_scans      stored scans checked to be the next scan sent
//   reader_lapped       times this reader fell a whole ring behind (a slow host, not a gap)
//
// Options (before the benchmark library's own):
//   --kx_seconds=N  measuring window per family (default 10, long enough for a loaded machine;
//                   a long run: e.g. --kx_seconds=600)
//   --kx_ceiling    also run every family at the simulator's highest scan rate
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/acquisition_road.h"
#include "driver/link/sample_rate.h"
#include "platform/process.h"

namespace {

using kx::bench::AcquisitionRoad;
using kx::bench::FamilyRun;
using kx::link::RateFamily;

struct FamilyCase {
  FamilyRun run;
  RateFamily rateFamily;  // the driver's rate rules for the family
  uint8_t secondLetter;
};

// T0 and 91x run at the fastest speed of the port's table; the text family's limit does not
// depend on the speed; codes 4/5 stream at their fixed 9600 and 'F' at the 19200 the server sets;
// '-' and 'Z' choose their channels without a list (up to 8 and 2) at the 9600 they ask for.
const FamilyCase kFamilies[] = {
    {{"t0_colon", ':', 8, 921600}, RateFamily::t0, ':'},
    {{"91x_G", 'G', 8, 921600}, RateFamily::series91x, 'G'},
    {{"text_1", '1', 8, 9600}, RateFamily::text, '1'},
    {{"code4", 4, 8, 9600}, RateFamily::other, 4},
    {{"code5", 5, 8, 9600}, RateFamily::other, 5},
    {{"f_family", 'F', 8, 19200}, RateFamily::other, 'F'},
    {{"base_dash", '-', 8, 9600}, RateFamily::other, 'Z'},
    {{"plain_Z", 'Z', 2, 9600}, RateFamily::other, 'Z'},
};

constexpr double kSimulatorCeiling = 1e9;  // any rate above the simulator's own cap

double NominalSamplesPerSecond(const FamilyCase& f) {
  return kx::link::rateLimitsFor(f.rateFamily, f.secondLetter, f.run.baud, false).maxRate;
}

double MicrosecondsPerWakeUp(const kx::bench::UsageRate& u) {
  return u.wakeUpsPerS > 0 ? u.cpuShare / u.wakeUpsPerS * 1e6 : 0;
}

void EndToEnd(benchmark::State& state, FamilyCase f, int port, double seconds, bool ceiling) {
  const double nominal = NominalSamplesPerSecond(f);
  const double scanRate = ceiling ? kSimulatorCeiling : nominal / f.run.channels;
  AcquisitionRoad road(f.run, port, scanRate);
  if (!road.error().empty()) {
    state.SkipWithError(road.error().c_str());
    return;
  }
  auto check = road.sequenceCheck();
  kx::bench::RoadMeasurement m;
  for (auto _ : state) {
    m = road.measure(seconds, *check);
    state.SetIterationTime(m.seconds > 0 ? m.seconds : 1e-9);
  }
  if (m.seconds <= 0) {
    state.SkipWithError("no scans reached the ring");
    return;
  }
  if (check->gaveUp()) state.SkipWithError("the stored scans do not follow the instrument's signal");
  state.counters["samples_per_second"] = static_cast<double>(m.samples) / m.seconds;
  state.counters["nominal_sps"] = nominal;
  state.counters["sent_sps"] = static_cast<double>(m.scansSent) / m.seconds * f.run.channels;
  state.counters["asked_sps"] = road.sentScansPerSecond() * f.run.channels;
  const kx::bench::UsageRate& bare = m.bare;
  state.counters["server_cpu"] = m.server.cpuShare;
  state.counters["bare_reader_cpu"] = bare.cpuShare;
  state.counters["server_over_bare"] = bare.cpuShare > 0 ? m.server.cpuShare / bare.cpuShare : 0;
  state.counters["server_wakeups_per_s"] = m.server.wakeUpsPerS;
  state.counters["server_other_thread_wakeups_per_s"] = m.serverOtherThreadWakeUpsPerS;
  state.counters["server_us_per_wakeup"] = MicrosecondsPerWakeUp(m.server);
  state.counters["bare_us_per_wakeup"] = MicrosecondsPerWakeUp(bare);
  state.counters["gaps"] = static_cast<double>(check->breaks());
  state.counters["lost_scans"] = static_cast<double>(check->lost());
  state.counters["corrupt_scans"] = static_cast<double>(check->corrupted());
  state.counters["server_gaps"] = m.serverGaps;
  state.counters["verified_scans"] = static_cast<double>(check->verified());
  state.counters["reader_lapped"] = static_cast<double>(m.readerLapped);
}

struct Options {
  double seconds = 10;
  bool ceiling = false;
};

// Takes this benchmark's own options out of argv, leaving the library's.
Options TakeOptions(int* argc, char** argv) {
  Options o;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--kx_seconds=", 13) == 0) {
      o.seconds = std::max(0.1, std::atof(a + 13));
    } else if (std::strcmp(a, "--kx_ceiling") == 0) {
      o.ceiling = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  return o;
}

void Register(const Options& o) {
  // COM ports 10..39, apart from those of the tests (40..89) and the demo (90..99).
  const int base = plat::GetCurrentProcessId();
  int index = 0;
  for (bool ceiling : {false, true}) {
    if (ceiling && !o.ceiling) continue;
    for (const FamilyCase& f : kFamilies) {
      const int port = 10 + (base + index++) % 30;
      const std::string name = std::string("EndToEnd/") + f.run.name + (ceiling ? "/ceiling" : "/nominal");
      benchmark::RegisterBenchmark(name.c_str(), EndToEnd, f, port, o.seconds, ceiling)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = TakeOptions(&argc, argv);
  Register(options);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
