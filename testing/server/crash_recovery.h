// Crash recovery of the acquisition road, for the process tests and the soak benchmark. An
// acquisition runs with every participant a process of its own: the acquisition program's part
// (kxacqdouble), the server it starts through the driver, and the simulated instrument (kxsim).
// One participant is killed at a chosen point or after a chosen delay; the survivors are left to
// end by themselves; then a fresh acquisition in the same instance folder must work at the
// first try and leave no process or kernel object of the instance behind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "testing/server/acquisition_double.h"
#include "platform/process.h"

namespace kx::testing {

enum class Victim { Server, Acquisition, Instrument };
// Where the acquisition is when the victim is killed.
enum class Moment { SetUp, MidStream, Stop, Quit };

const char* VictimName(Victim victim);
const char* MomentName(Moment moment);

struct RigSetup {
  char family = ':';
  int32_t baud = 38400;
  double scanRate = 200;  // the instrument's scans per second
  // Time the acquisition streams before it stops, when the rig kills after a delay.
  uint32_t streamMs = 1200;
};

// What one crash and its recovery came to.
struct RecoveryReport {
  bool killed = false;  // the victim was running and was killed
  std::string failure;  // empty when the fresh acquisition worked at once and left nothing
};

class CrashRig {
 public:
  // The instrument on a free COM port of firstPort ... firstPort + portCount - 1 (tried from a
  // place that depends on this process, so that rigs of parallel processes rarely meet), and a
  // fresh instance folder for it.
  CrashRig(int firstPort, int portCount, const RigSetup& setup);
  ~CrashRig();
  CrashRig(const CrashRig&) = delete;
  CrashRig& operator=(const CrashRig&) = delete;

  // Empty when the rig is ready.
  const std::string& error() const { return error_; }
  int port() const { return port_; }

  // Runs one whole acquisition without a kill (streaming for setup.streamMs): its time from start
  // to end in ms, 0 when it did not work.
  uint32_t timeAcquisition();
  // Kills the victim when the acquisition reaches the moment, then recovers.
  RecoveryReport crashAt(Victim victim, Moment moment);
  // Kills the victim delayMs after the acquisition started (when it runs by then), then
  // recovers.
  RecoveryReport crashAfter(Victim victim, uint32_t delayMs);

 private:
  struct Acquisition {
    plat::ProcessRef process;
    std::string status;
    std::string go;   // stop and quit once streaming
    std::string end;  // give up and end
  };
  bool startInstrument();
  Acquisition startAcquisition(bool goAtOnce);
  // The server the acquisition reported, once it did (waiting up to timeoutMs).
  std::optional<plat::ProcessRef> serverOf(const Acquisition& acquisition, uint32_t timeoutMs);
  void kill(Victim victim, const Acquisition& first, bool* killed);
  std::string recover(const Acquisition& first, Victim victim);
  std::string leftovers();

  RigSetup setup_;
  std::string error_;
  std::string folder_;  // status files and logs; ends in "/"
  InstanceFolder instance_;
  int port_ = 0;
  int runs_ = 0;
  plat::ProcessRef instrument_;
};

// The lines of a status file written by kxacqdouble, and whether one starts with step.
bool HasStep(const std::string& statusFile, const std::string& step);

}  // namespace kx::testing
