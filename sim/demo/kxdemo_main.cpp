// kxdemo [family] [seconds]: a real acquisition road in one command. It starts the simulated
// instrument of a family on a COM port, starts the serial acquisition server through the
// driver library as the acquisition program does, prints the samples of each channel as they
// arrive in the disk buffer's ring (read through the driver's reader cursor), and stops
// everything after the given seconds. Families: the letters of the binary stream families that
// the simulator plays (':' by default).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commserver/testing/acquisition_double.h"
#include "common/command_byte.h"
#include "platform/process.h"
#include "platform/ticks.h"
#include "sim/family_profile.h"
#include "sim/port_runner.h"

namespace {

constexpr uint32_t kAnswerMs = 30000;
constexpr uint16_t kLapped = 0xFFFF;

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

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string familyName = argc > 1 ? argv[1] : ":";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto code = kx::sim::codeFromName(familyName);
  const auto profile = code ? kx::sim::profileFor(*code) : std::nullopt;
  if (!profile || !BinaryFamily(*profile)) {
    return Fail("unknown family '" + familyName + "'; choose one of: " + FamilyList());
  }
  const int port = 90 + plat::GetCurrentProcessId() % 10;

  kx::sim::PortRunner instrument(port, *profile);
  if (!instrument.ok()) return Fail("cannot create the simulated port COM" + std::to_string(port));
  instrument.with([](kx::sim::Instrument& i) { i.setScanRate(20); });
  std::printf("simulated %s (family '%c') on %s\n", profile->model, *code, instrument.portName().c_str());

  kx::testing::AcquisitionDouble acq(kx::testing::PrepareInstance(port, false));
  kx::testing::AcquisitionParams params;
  params.comPort = port;
  params.deviceCode = *code;
  params.baud = profile->t0 || profile->series91x ? 38400 : 9600;
  params.channels = {{0x0000, 0}, {0x0001, 0}};
  if (!acq.open(params)) return Fail("cannot bind and open " + acq.instance().libraryPath);
  if (!acq.createDiskBuffer()) return Fail("cannot create the disk buffer");
  if (uint32_t error = acq.startServer()) return Fail("ExecKXComm32 failed with " + std::to_string(error));
  acq.releaseServer();
  if (!acq.waitPortOpen(kAnswerMs) || !acq.waitAnswer(kAnswerMs)) return Fail("the server did not answer");
  if (acq.cb().commandByte & kx::CommandByte::FAILED) {
    return Fail("the server could not set up the instrument (baudOrError " +
                std::to_string(acq.cb().baudOrError) + ")");
  }
  const plat::ProcessRef server = acq.serverProcess();
  acq.releaseServer();  // the server takes the disk buffer
  std::printf("server KXCOM%s running (pid %d)\n", std::string(acq.instance().code.text()).c_str(), server.pid);
  if (!acq.start(kAnswerMs) || (acq.cb().commandByte & kx::CommandByte::FAILED)) {
    acq.command(kx::CommandByte::quitCommand(acq.cb().commandByte), kAnswerMs);
    return Fail("the scan did not start");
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
  const uint64_t end = plat::GetTickCount64() + static_cast<uint64_t>(seconds) * 1000;
  uint64_t scans = 0;
  const auto produced = [&acq] {
    acq.lockRing();
    const uint64_t total = uint64_t{acq.cb().wrapCount} * acq.cb().ringSamples + acq.cb().writeIndex;
    acq.unlockRing();
    return total;
  };
  uint64_t consumed = produced();
  while (plat::GetTickCount64() < end) {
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
    std::printf("%8llu %8d %8d %6d\n", static_cast<unsigned long long>(scans), scan[0] & ~3,
                scan[1] & ~3, scan[0] & 3);
    std::fflush(stdout);
    ++scans;
  }

  const bool answered = acq.command(kx::CommandByte::quitCommand(acq.cb().commandByte), kAnswerMs);
  plat::WaitForProcess(server, kAnswerMs);
  const bool ended = !plat::IsProcessAlive(server);
  std::printf("stopped after %d s: %llu scans, %u gaps; server %s\n", seconds,
              static_cast<unsigned long long>(scans), acq.cb().gapCount,
              answered && ended ? "ended" : "did not end");
  const auto emitted = instrument.with([](kx::sim::Instrument& i) { return i.scansEmitted(); });
  const auto commands = instrument.with([](kx::sim::Instrument& i) { return i.commands(); });
  if (std::getenv("KXDEMO_VERBOSE")) {
    std::printf("instrument sent %llu scans; commands:", static_cast<unsigned long long>(emitted));
    for (const auto& cmd : commands) std::printf(" [%s]", cmd.c_str());
    std::printf("\n");
  }
  instrument.stop();
  return answered && ended ? 0 : 1;
}
