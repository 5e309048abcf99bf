// A serial acquisition server at work for process tests: the simulated instrument of a family on
// its own COM port, the acquisition double, and the server started through the driver up to its
// first answer (the port set-up and identification). The session quits the server at its end and
// kills it when it does not go, so no server outlives a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/server/acquisition_double.h"
#include "platform/process.h"
#include "sim/port_runner.h"

namespace kx::testing {

// A COM port number for this test process (slot tells apart the ports of one process).
int SessionPort(int slot);

// A COM port number that names no port, held so for the life of this process: no simulator of
// another test takes it, so the instance named after it is this test's alone.
int MissingPort(int slot);

// Creates a simulated device's runner on the first free COM port from port on (another test
// process may hold one); the port taken, or -1.
template <typename Runner, typename... Args>
int RunOnFreePort(std::optional<Runner>& runner, int port, const Args&... args) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    runner.emplace(port, args...);
    if (runner->ok()) return port;
    runner.reset();
    port = 40 + (port - 40 + 1) % 50;
  }
  return -1;
}

struct SessionSetup {
  uint8_t code = ':';
  int32_t baud = 38400;
  std::vector<ChannelSetup> channels{{0x0000, 0}, {0x0001, 0}};
  bool calcChannel = false;
  uint16_t averageCount = 1;
  uint8_t sampleFlagMask = 3;
  double scanRate = 500;
  // Applied to the instrument before the server starts.
  std::function<void(sim::Instrument&)> instrument;
  // Applied to the control block after it was created, before the server starts.
  std::function<void(AcquisitionControlBlock&)> controlBlock;
  // When set, the program under test makes the disk buffer: it is called after the server was
  // started, creates the buffer and lets the server go itself (empty answer, else what went
  // wrong); the double then opens the buffer by name. With programTakesSetUpAnswer the program
  // has also taken the server's set-up answer and let it go on.
  std::function<std::string(AcquisitionDouble&)> programDiskBuffer;
  bool programTakesSetUpAnswer = false;

  // The default set-up for a family at a requested speed.
  static SessionSetup family(char code, int32_t baud) {
    SessionSetup s;
    s.code = static_cast<uint8_t>(code);
    s.baud = baud;
    return s;
  }
};

class ServerSession {
 public:
  explicit ServerSession(int port) : port_(port) {}
  // Ends the server, unloads the driver and removes the instance folder.
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // Simulator, instance folder, double, server, its first answer (port set-up and
  // identification), then the release that lets the server attach. Empty on success, else what
  // went wrong.
  std::string begin(const SessionSetup& setup);
  // A fresh acquisition in the same instance folder on the same instrument, as after a restart
  // of the acquisition program: the running server is quit (or, when it was killed, forgotten),
  // the double unloads the driver, and a new double starts a new server.
  std::string restart();
  // SIGKILL of the server; waits until it has ended.
  void killServer();
  // commandByte as the server left it with its set-up answer.
  uint8_t setUpAnswer() const { return setUpAnswer_; }
  // Quits the server (quit command of the family), waits for it and kills it if it stays.
  // true when it ended by itself with exit code 0.
  bool end();

  // The COM port in use (the one asked for, or the next free one).
  int port() const { return port_; }
  AcquisitionDouble& acq() { return *acq_; }
  AcquisitionControlBlock& cb() { return acq_->cb(); }
  sim::PortRunner& instrument() { return *runner_; }
  const plat::ProcessRef& server() const { return server_; }
  const InstanceFolder& instanceFolder() const { return instance_; }
  // Forget the server (a test that ended it itself).
  void serverEnded() { server_ = {}; }
  // The simulated instrument goes away: its end of the port closes and the port hangs up under
  // the server. instrument() and sim() are not to be used after this.
  void endInstrument() { runner_.reset(); }
  // Runs fn on the simulated instrument.
  template <typename Fn>
  auto sim(Fn&& fn) {
    return runner_->with(std::forward<Fn>(fn));
  }

  // The words of scan n as the simulator sends them.
  std::vector<uint16_t> scanWords(uint64_t n);
  uint64_t scansEmitted();
  // Copies the ring's samples [0, writeIndex) under the ring mutex (no wrap yet).
  std::vector<int16_t> samplesSoFar();
  // The scan number from which the samples, read as whole scans, equal the simulator's words
  // with their low two bits cleared (flag bits 0), or nothing.
  std::optional<uint64_t> follows(const std::vector<int16_t>& samples, size_t channels);

 private:
  std::string startAcquisition();

  int port_;
  uint8_t code_ = 0;
  SessionSetup setup_;
  InstanceFolder instance_;
  std::optional<sim::PortRunner> runner_;
  std::optional<AcquisitionDouble> acq_;
  plat::ProcessRef server_;
  uint8_t setUpAnswer_ = 0;
};

}  // namespace kx::testing
