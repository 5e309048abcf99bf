// Process-test session: simulator, acquisition double and server, ended cleanly.
#include "testing/server/server_session.h"

#include <cstdio>
#include <vector>

#include "common/command_byte.h"
#include "platform/last_error.h"
#include "platform/serial_port.h"
#include "platform/sim_port.h"
#include "sim/family_profile.h"
#include "stream/family_profile.h"

namespace kx::testing {
namespace {

// Runs a simulated instrument, an acquisition double and its server as one session. begin finds a
// port, prepares the instance folder for it and calls startAcquisition, which opens the driver,
// brings server and disk buffer together and records the set-up answer. restart ends the run and
// repeats that last part, keeping port, instrument and folder. server_ marks a running server:
// killServer and end clear it, and end does nothing without it.
constexpr uint32_t kAnswerMs = 30000;
constexpr uint32_t kQuitMs = 10000;

}  // namespace

// Gives 40 to 89, spread by process: pid 1234 and slot 2 make 1236 % 50 = 36, so port 76.
int SessionPort(int slot) { return 40 + (plat::GetCurrentProcessId() + slot) % 50; }

int MissingPort(int slot) {
  // Numbers this process holds missing: each keeps its simulator's record (so no simulator of
  // another test takes the number) without the port's link (so the port cannot be opened).
  static std::vector<plat::SimulatedPort> held;
  int port = SessionPort(slot);
  // Steps through the 50 numbers once, going from 89 back to 40.
  for (int attempt = 0; attempt < 50; ++attempt, port = 40 + (port - 40 + 1) % 50) {
    plat::SimulatedPort claim = plat::CreateSimulatedPort(port);
    if (!claim) continue;
    std::remove((plat::PortFolder() + claim.portName()).c_str());
    plat::SerialPort probe = plat::SerialPort::Open("COM" + std::to_string(port));
    // Any other outcome drops the claim at the end of this turn and gives the number back.
    if (!probe.isOpen() && plat::GetLastError() == plat::ERROR_FILE_NOT_FOUND) {
      held.push_back(std::move(claim));
      return port;
    }
  }
  return port;
}

// The double goes before the folder because it has the driver library in that folder loaded.
ServerSession::~ServerSession() {
  end();
  acq_.reset();
  RemoveInstanceFolder(instance_);
}

std::string ServerSession::begin(const SessionSetup& setup) {
  code_ = setup.code;
  setup_ = setup;
  const auto profile = sim::profileFor(setup.code);
  if (!profile) return "no simulated family";
  port_ = RunOnFreePort(runner_, port_, *profile);
  if (port_ < 0) return "no free simulated port";
  runner_->with([&](sim::Instrument& i) {
    i.setScanRate(setup.scanRate);
    if (setup.instrument) setup.instrument(i);
    return 0;
  });
  instance_ = PrepareInstance(port_, setup.calcChannel);
  return startAcquisition();
}

std::string ServerSession::restart() {
  end();
  acq_.reset();
  return startAcquisition();
}

void ServerSession::killServer() {
  if (server_.pid <= 0) return;
  plat::TerminateProcessChecked(server_);
  plat::WaitForProcess(server_, kQuitMs);
  plat::GetExitCodeProcess(server_);  // reaps it
  server_ = {};
}

std::string ServerSession::startAcquisition() {
  const SessionSetup& setup = setup_;
  // The double must not remove the folder, since restart uses it again; the session's destructor
  // does that.
  acq_.emplace(instance_, false);
  AcquisitionParams p;
  p.comPort = port_;
  p.deviceCode = setup.code;
  p.baud = setup.baud;
  p.channels = setup.channels;
  p.averageCount = setup.averageCount;
  p.sampleFlagMask = setup.sampleFlagMask;
  if (!acq_->open(p)) return "driver open";
  // Here the server starts first and the callback provides the buffer; in the other branch the
  // buffer is filled before the server starts, so the server finds the test's changes in place.
  if (setup.programDiskBuffer) {
    if (acq_->startServer() != 0) return "ExecKXComm32";
    server_ = acq_->serverProcess();
    const std::string failed = setup.programDiskBuffer(*acq_);
    if (!failed.empty()) return failed;
    if (!acq_->attachDiskBuffer()) return "the program's disk buffer by name";
    // The program has already taken the answer from KXCommSem2, so waiting for it below would time
    // out.
    if (setup.programTakesSetUpAnswer) {
      setUpAnswer_ = acq_->cb().commandByte;
      return "";
    }
  } else {
    if (!acq_->createDiskBuffer()) return "disk buffer";
    if (setup.controlBlock) setup.controlBlock(acq_->cb());
    if (acq_->startServer() != 0) return "ExecKXComm32";
    server_ = acq_->serverProcess();
    acq_->releaseServer();
  }
  if (!acq_->waitPortOpen(kAnswerMs)) return "port not opened";
  if (!acq_->waitAnswer(kAnswerMs)) return "no answer to the set-up";
  if (server_.pid <= 0) server_ = acq_->serverProcess();
  // Read before the release, while the server still waits on KXCommSem1.
  setUpAnswer_ = acq_->cb().commandByte;
  // The server now takes the disk buffer and reads the stream.
  acq_->releaseServer();
  return "";
}

bool ServerSession::end() {
  if (!acq_ || server_.pid <= 0) return false;
  bool clean = false;
  if (plat::IsProcessAlive(server_)) {
    // The families that stream on their own are told to quit with command 1.
    const bool streams = stream::ProfileForDeviceCode(code_).streamFamily();
    const uint8_t quit = streams ? 1 : CommandByte::quitCommand(acq_->cb().commandByte);
    if (acq_->diskBufferExists()) acq_->command(quit, kQuitMs);
    // Clean means ended within kQuitMs with exit code 0; a server killed below, or dead before end
    // was called, gives false.
    clean = plat::WaitForProcess(server_, kQuitMs) == plat::WAIT_OBJECT_0 &&
            plat::GetExitCodeProcess(server_) == 0;
    if (plat::IsProcessAlive(server_)) {
      plat::TerminateProcessChecked(server_);
      plat::WaitForProcess(server_, kQuitMs);
      plat::GetExitCodeProcess(server_);  // reaps it
    }
  }
  server_ = {};
  return clean;
}

std::vector<uint16_t> ServerSession::scanWords(uint64_t n) {
  return runner_->with([n](sim::Instrument& i) { return i.scanWords(n); });
}

uint64_t ServerSession::scansEmitted() {
  return runner_->with([](sim::Instrument& i) { return i.scansEmitted(); });
}

std::vector<int16_t> ServerSession::samplesSoFar() {
  // The mutex keeps index and samples in step. The copy starts at the ring's first sample, so it
  // is the whole stream only until the ring wraps.
  acq_->lockRing();
  const uint32_t n = acq_->cb().writeIndex;
  std::vector<int16_t> samples(acq_->ring(), acq_->ring() + n);
  acq_->unlockRing();
  return samples;
}

std::optional<uint64_t> ServerSession::follows(const std::vector<int16_t>& samples,
                                               size_t channels) {
  // A last, incomplete scan is left out: 10 samples of 4 channels make 2 scans.
  const size_t scans = channels ? samples.size() / channels : 0;
  if (scans == 0) return std::nullopt;
  const auto matches = [&](uint64_t n, size_t k) {
    const std::vector<uint16_t> words = scanWords(n);
    if (words.size() < channels) return false;
    for (size_t c = 0; c < channels; ++c) {
      // Samples are compared with the two low bits of the sent word cleared: 0x1237 must be stored
      // as 0x1234.
      if (samples[k * channels + c] != static_cast<int16_t>(words[c] & ~3u)) return false;
    }
    return true;
  };
  const uint64_t emitted = scansEmitted();
  // Tries each sent scan as the start: for three stored scans, first = 5 must match scans 5, 6 and
  // 7 without a gap. The lowest match is returned.
  for (uint64_t first = 0; first <= emitted; ++first) {
    if (!matches(first, 0)) continue;
    bool all = true;
    for (size_t k = 1; all && k < scans; ++k) all = matches(first + k, k);
    if (all) return first;
  }
  return std::nullopt;
}

}  // namespace kx::testing
