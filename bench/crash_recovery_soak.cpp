// crash_recovery_soak [--runs N] [--family C] [--seed S]: the crash-recovery soak. Each run
// starts an acquisition (the acquisition program's part, the server and the simulated
// instrument, each a process of its own), kills one participant chosen at random at a random
// moment of it (set-up, streaming, stop or quit), lets the survivors end by themselves, then
// starts a fresh acquisition in the same folders. A run recovers when that fresh acquisition
// works at the first try and leaves no process or kernel object behind. Prints each failure
// and "recoveries: R/N"; exit code 0 when every run recovered.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "testing/server/crash_recovery.h"
#include "platform/ticks.h"

namespace {

struct Options {
  int runs = 100;
  char family = ':';
  unsigned seed = std::random_device{}();
};

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") {
      o->runs = std::atoi(argv[i + 1]);
    } else if (flag == "--family") {
      o->family = argv[i + 1][0];
    } else if (flag == "--seed") {
      o->seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o->runs > 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kx::testing;
  Options options;
  if (!Parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: crash_recovery_soak [--runs N] [--family C] [--seed S]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RigSetup setup;
  setup.family = options.family;
  // The T0 and 91x families run at 38400 baud, the others at 4800.
  const bool fast = std::strchr(":0GI", options.family) != nullptr;
  setup.baud = fast ? 38400 : 4800;
  setup.scanRate = fast ? 200 : 100;
  // COM ports 10 ... 39 belong to the benchmarks.
  CrashRig rig(10, 30, setup);
  if (!rig.error().empty()) {
    std::fprintf(stderr, "crash_recovery_soak: %s\n", rig.error().c_str());
    return 2;
  }
  std::printf("soak: %d runs, family '%c', COM%d, seed %u\n", options.runs, options.family, rig.port(),
              options.seed);
  // The moments are drawn from the time a whole acquisition takes here.
  const uint32_t wholeRunMs = rig.timeAcquisition();
  if (wholeRunMs == 0) {
    std::fprintf(stderr, "crash_recovery_soak: an acquisition without a kill did not work\n");
    return 2;
  }
  std::printf("a whole acquisition takes %u ms\n", wholeRunMs);
  std::mt19937 random(options.seed);
  const Victim victims[] = {Victim::Server, Victim::Acquisition, Victim::Instrument};
  std::uniform_int_distribution<uint32_t> delay(0, wholeRunMs);
  std::uniform_int_distribution<int> pick(0, 2);
  int recoveries = 0, kills = 0;
  for (int run = 1; run <= options.runs; ++run) {
    const Victim victim = victims[pick(random)];
    const uint32_t ms = delay(random);
    const uint64_t began = plat::GetTickCount64();
    const RecoveryReport report = rig.crashAfter(victim, ms);
    kills += report.killed ? 1 : 0;
    if (report.failure.empty()) ++recoveries;
    std::printf("run %d: %s %s after %u ms, %llu ms in all%s%s\n", run, VictimName(victim),
                report.killed ? "killed" : "not running", ms,
                static_cast<unsigned long long>(plat::GetTickCount64() - began), report.failure.empty() ? "" : ": ",
                report.failure.c_str());
  }
  std::printf("recoveries: %d/%d (%d runs killed a participant)\n", recoveries, options.runs, kills);
  return recoveries == options.runs ? 0 : 1;
}
