// The link thread of a simulated device on a pseudo-terminal.
#include "sim/port_runner.h"

#include <chrono>

#include "platform/sim_port_settings.h"

namespace kx::sim {
namespace {

// Plays a protocol engine on a pseudo-terminal from one link thread. Until stop() is called, run()
// repeats a turn: pump() reads the host's bytes and works on the engine under mutex_, then run()
// writes the collected output and sets DSR. Reading and writing stay outside the lock, so a slow
// host does not hold off others who need the engine.
constexpr plat::DWORD kPollMs = 2;

HostPortSettings toHostSettings(const plat::PtyLineSettings& s) {
  HostPortSettings h;
  h.baud = s.baud;
  h.dataBits = s.byteSize;
  h.parity = s.parity;
  h.stopBits = s.stopBits;
  h.ctsOutFlow = s.hardwareFlow;
  h.rtsHandshake = s.hardwareFlow;
  return h;
}

}  // namespace

PtyLink::PtyLink(int portNumber, LinkEngine& engine)
    : engine_(engine), port_(plat::CreateSimulatedPort(portNumber)) {
  // No thread starts without a port, so stop() then finds nothing to join.
  if (!port_.valid()) return;
  port_.setCts(true);
  port_.setDsr(engine_.dsr());
  thread_ = std::thread([this] { run(); });
}

PtyLink::~PtyLink() { stop(); }

void PtyLink::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

bool PtyLink::pump(std::vector<uint8_t>& out) {
  uint8_t buffer[4096];
  long got = port_.read(buffer, sizeof buffer, kPollMs);
  std::lock_guard<std::mutex> lock(mutex_);
  // Time first: output already due goes into out ahead of the answers to the bytes just read.
  clock_.advanceToNow(engine_, out);
  engine_.hostLines(port_.dtr(), port_.rts(), port_.breakOn());
  plat::PtyLineSettings settings;
  if (plat::ReadPtyLineSettings(port_.masterFd(), &settings)) engine_.hostPortSettings(toHostSettings(settings));
  if (got > 0) engine_.receive({buffer, static_cast<size_t>(got)}, out);
  return engine_.dsr();
}

void PtyLink::run() {
  RunAsTheInstrumentsHardware();
  std::vector<uint8_t> out;
  while (!stop_) {
    out.clear();
    const bool dsr = pump(out);
    // Lines change only after the bytes that came before them have been written.
    size_t done = 0;
    // Testing stop_ here keeps stop() from waiting forever on a host that no longer reads.
    while (done < out.size() && !stop_) {
      long n = port_.write(out.data() + done, out.size() - done);
      if (n < 0) break;
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      done += static_cast<size_t>(n);
    }
    port_.setDsr(dsr);
  }
}

}  // namespace kx::sim
