// kxdemo [family] [seconds]: a real acquisition road in one command. It starts the simulated
// instrument of a family on a COM port, starts the serial acquisition server through the
// driver library as the acquisition program does, prints the samples of each channel as they
// arrive in the disk buffer's ring (read through the driver's reader cursor), and stops
// everything after the given seconds. Families: the letters of the binary stream families that
// the simulator plays (':' by default).
//
// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the run early the same way: the server is asked to
// quit (and killed, identity-checked, when it does not end in time), reaped, the simulated
// instrument stops and the instance copies go; then the demo ends by the signal it got.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/process.h"
#include "platform/termination_signals.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"

namespace {

constexpr uint32_t kAnswerMs = 30000;
// On a signal the user waits: the server gets this long to answer quit and this long to end.
constexpr uint32_t kQuitOnSignalMs = 400;
constexpr uint32_t kSliceMs = 50;
constexpr uint16_t kLapped = 0xFFFF;

// The signal that asked the demo to end, 0 while none came.
std::atomic<int> gSignal{0};

bool Interrupted() { return gSignal.load() != 0; }

// Polls tryFor(kSliceMs) until it holds, a signal came or timeoutMs passed.
template <typename F>
bool Await(uint32_t timeoutMs, F tryFor) {
  const uint64_t end = plat::GetTickCount64() + timeoutMs;
  while (!Interrupted()) {
    if (tryFor(kSliceMs)) return true;
    if (plat::GetTickCount64() >= end) return false;
  }
  return false;
}

// The server this demo started, ended when the demo ends however it ends: the quit command of
// its family, then (when it stays) identity-checked termination; either way it is reaped.
class StartedServer {
 public:
  explicit StartedServer(kx::testing::AcquisitionDouble& acq) : acq_(acq) {}
  ~StartedServer() { end(); }
  StartedServer(const StartedServer&) = delete;
  StartedServer& operator=(const StartedServer&) = delete;

  void started(const plat::ProcessRef& server) { server_ = server; }
  const plat::ProcessRef& process() const { return server_; }

  // True when the server answered quit and ended by itself.
  bool end() {
    if (server_.pid <= 0) return true;
    const uint32_t boundMs = Interrupted() ? kQuitOnSignalMs : kAnswerMs;
    const bool answered = acq_.command(kx::CommandByte::quitCommand(acq_.cb().commandByte), boundMs);
    const bool ended = plat::WaitForProcess(server_, boundMs) == plat::WAIT_OBJECT_0;
    if (!ended && plat::TerminateProcessChecked(server_)) plat::WaitForProcess(server_, kAnswerMs);
    plat::GetExitCodeProcess(server_);  // reaps it
    server_ = {};
    return answered && ended;
  }

 private:
  kx::testing::AcquisitionDouble& acq_;
  plat::ProcessRef server_;
};

int Fail(const std::string& what) {
  std::fprintf(stderr, "kxdemo: %s\n", what.c_str());
  return 1;
}

// Families whose channels the server chooses at the start (scan list or channel selection).
bool BinaryFamily(const kx::sim::FamilyProfile& p) { return p.layout == kx::sim::StreamLayout::Binary; }

std::string FamilyList() {
  std::string list;
  for (uint8_t code : kx::sim::simulatedCodes()) {
    auto p = kx::sim::profileFor(code);
    if (p && BinaryFamily(*p) && code >= 0x20) list += std::string(list.empty() ? "" : " ") + char(code);
  }
  return list;
}

int Run(const std::string& familyName, int seconds) {
  const auto code = kx::sim::codeFromName(familyName);
  const auto profile = code ? kx::sim::profileFor(*code) : std::nullopt;
  if (!profile || !BinaryFamily(*profile)) {
    return Fail("unknown family '" + familyName + "'; choose one of: " + FamilyList());
  }
  // Another run or a test may hold a simulated port: the first free one from this process's own on.
  std::optional<kx::sim::PortRunner> runner;
  const int port = kx::testing::RunOnFreePort(runner, 90 + plat::GetCurrentProcessId() % 10, *profile);
  if (port < 0) return Fail("cannot create a simulated COM port");
  kx::sim::PortRunner& instrument = *runner;
  instrument.with([](kx::sim::Instrument& i) { i.setScanRate(20); });
  std::printf("simulated %s (family '%c') on %s\n", profile->model, *code, instrument.portName().c_str());

  // Declared before the double: the folder goes once the double has unloaded its library copy.
  struct RemovedAtEnd {
    std::string folder;
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  const kx::testing::InstanceFolder instance = kx::testing::PrepareInstance(port, false);
  const RemovedAtEnd removed{instance.folder};
  kx::testing::AcquisitionDouble acq(instance);
  kx::testing::AcquisitionParams params;
  params.comPort = port;
  params.deviceCode = *code;
  params.baud = profile->t0 || profile->series91x ? 38400 : 9600;
  params.channels = {{0x0000, 0}, {0x0001, 0}};
  if (!acq.open(params)) return Fail("cannot bind and open " + acq.instance().libraryPath);
  if (!acq.createDiskBuffer()) return Fail("cannot create the disk buffer");
  StartedServer server(acq);
  if (uint32_t error = acq.startServer()) return Fail("ExecKXComm32 failed with " + std::to_string(error));
  server.started(acq.serverProcess());
  acq.releaseServer();
  if (!Await(kAnswerMs, [&acq](uint32_t ms) { return acq.waitPortOpen(ms); }) ||
      !Await(kAnswerMs, [&acq](uint32_t ms) { return acq.waitAnswer(ms); })) {
    return Interrupted() ? 1 : Fail("the server did not answer");
  }
  if (acq.cb().commandByte & kx::CommandByte::FAILED) {
    return Fail("the server could not set up the instrument (baudOrError " +
                std::to_string(acq.cb().baudOrError) + ")");
  }
  acq.releaseServer();  // the server takes the disk buffer
  std::printf("server KXCOM%s running (pid %d)\n", std::string(acq.instance().code.text()).c_str(),
              server.process().pid);
  if (!acq.start(kAnswerMs) || (acq.cb().commandByte & kx::CommandByte::FAILED)) {
    return Interrupted() ? 1 : Fail("the scan did not start");
  }
  const auto& c = acq.cb();
  std::printf("device code '%c', serial %02X %02X %02X %02X %02X\n", c.deviceCode & 0x7F,
              c.deviceSerial[0], c.deviceSerial[1], c.deviceSerial[2], c.deviceSerial[3], c.deviceSerial[4]);

  auto reset = acq.driver().proc<uint32_t (*)()>("kx_status_reset");
  auto read = acq.driver().proc<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read");
  if (!reset || !read) return Fail("the driver has no reader cursor");
  reset();
  std::printf("%8s %8s %8s %6s\n", "scan", "ch0", "ch1", "flags");
  const size_t channels = params.channels.size();
  std::vector<int16_t> scan(channels);
  const uint64_t begin = plat::GetTickCount64();
  const uint64_t end = begin + static_cast<uint64_t>(seconds) * 1000;
  uint64_t scans = 0;
  const auto produced = [&acq] {
    acq.lockRing();
    const uint64_t total = uint64_t{acq.cb().wrapCount} * acq.cb().ringSamples + acq.cb().writeIndex;
    acq.unlockRing();
    return total;
  };
  uint64_t consumed = produced();
  while (!Interrupted() && plat::GetTickCount64() < end) {
    // The reader cursor waits for samples without a time limit: read only what has arrived.
    if (produced() < consumed + channels) {
      plat::Sleep(5);
      continue;
    }
    consumed += channels;
    if (read(scan.data(), static_cast<uint32_t>(channels)) == kLapped) {
      reset();
      continue;
    }
    // Output that nobody reads any more (a closed pipe) ends the run like a signal.
    if (std::printf("%8llu %8d %8d %6d\n", static_cast<unsigned long long>(scans), scan[0] & ~3,
                    scan[1] & ~3, scan[0] & 3) < 0 ||
        std::fflush(stdout) != 0) {
      break;
    }
    ++scans;
  }
  const double elapsed = static_cast<double>(plat::GetTickCount64() - begin) / 1000.0;
  const uint32_t gaps = acq.cb().gapCount;

  const bool ended = server.end();
  std::printf("%s after %.1f s: %llu scans, %u gaps; server %s\n",
              Interrupted() ? "interrupted" : "stopped", elapsed, static_cast<unsigned long long>(scans),
              gaps, ended ? "ended" : "did not end");
  const auto emitted = instrument.with([](kx::sim::Instrument& i) { return i.scansEmitted(); });
  const auto commands = instrument.with([](kx::sim::Instrument& i) { return i.commands(); });
  if (std::getenv("KXDEMO_VERBOSE")) {
    std::printf("instrument sent %llu scans; commands:", static_cast<unsigned long long>(emitted));
    for (const auto& cmd : commands) std::printf(" [%s]", cmd.c_str());
    std::printf("\n");
  }
  instrument.stop();
  return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::signal(SIGPIPE, SIG_IGN);  // a closed output is seen as a failed write, which ends the run
  plat::WatchTerminationSignals([](plat::TerminationSignal s) { gSignal = static_cast<int>(s); }, true);
  const int result = Run(argc > 1 ? argv[1] : ":", argc > 2 ? std::atoi(argv[2]) : 5);
  // Everything the run started has ended: the demo now ends as the signal asked.
  if (Interrupted()) plat::EndProcessBySignal(static_cast<plat::TerminationSignal>(gSignal.load()));
  return result;
}
