// kxacqdouble <status file> <instance folder> <COM port> <family> <baud> <go file> <end file>:
// the acquisition program's part of one acquisition as a process of its own, for the
// crash-recovery tests and the soak benchmark. In a prepared instance folder it binds the
// driver, creates the disk buffer, starts a server, takes its set-up answer, starts the scan and
// waits for scans; once the go file exists it stops the scan and quits the server. Once the end
// file exists it gives up what it waits for (scans that do not come) and ends as after a failure.
//
// Every step it reaches is one line appended to the status file: "server <pid> <start time>",
// "answered", "started", "streaming", "stop-sent", "stopped" (the families stopped with a stop
// command), "quit-sent", "ended". A step that fails writes "failed <step>"; the program then
// quits the server if it still runs and ends with 1. Exit code 0: the whole acquisition worked
// at the first try; 2: wrong command line.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "testing/server/acquisition_double.h"
#include "common/command_byte.h"
#include "common/device_codes.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/ticks.h"

namespace {

namespace CommandByte = kx::CommandByte;
using kx::testing::AcquisitionDouble;

constexpr uint32_t kAnswerMs = 30000;
constexpr uint32_t kGoMs = 120000;
// Samples that show the scans stream (ten scans of the two channels): what follows needs a running
// stream, not a count, and each scan more is time at the instrument's scan rate.
constexpr uint32_t kSamples = 20;

class StatusFile {
 public:
  explicit StatusFile(std::string path) : path_(std::move(path)) {}
  void line(const std::string& text) const {
    if (std::FILE* f = std::fopen(path_.c_str(), "a")) {
      std::fprintf(f, "%s\n", text.c_str());
      std::fclose(f);
    }
  }

 private:
  std::string path_;
};

// The acquisition program stops a scan with the stop command only for the instruments outside
// the T0 and 91x families; those are stopped by the quit's own stop exchange ("T0").
bool StopsWithACommand(char family) { return !kx::stopsWithT0Exchange(static_cast<uint8_t>(family)); }

bool Exists(const std::string& path) { return plat::GetFileAttributes(path) != plat::INVALID_FILE_ATTRIBUTES; }

struct Signals {
  std::string go, end;
};

// Waits until done holds; false after timeoutMs, once the server has ended (nothing the
// acquisition waits for comes then) or once the end file exists.
bool WaitFor(const AcquisitionDouble& acq, const Signals& signals, uint32_t timeoutMs,
             const std::function<bool()>& done) {
  kx::testing::WaitUntil(timeoutMs, [&] { return done() || acq.serverEnded() || Exists(signals.end); });
  return done() && !acq.serverEnded();
}

// The acquisition after the server answered its set-up: start, scans, stop, quit.
std::string Acquire(AcquisitionDouble& acq, char family, const StatusFile& status, const Signals& signals) {
  if (!acq.start(kAnswerMs) || (acq.cb().commandByte & CommandByte::FAILED)) return "start";
  status.line("started");
  if (!WaitFor(acq, signals, kAnswerMs, [&] { return acq.cb().writeIndex >= kSamples || acq.cb().wrapCount > 0; })) {
    return "scans";
  }
  status.line("streaming");
  if (!WaitFor(acq, signals, kGoMs, [&] { return Exists(signals.go); })) return "go";
  if (StopsWithACommand(family)) {
    status.line("stop-sent");
    if (!acq.command(CommandByte::stopCommand(acq.cb().commandByte, false), kAnswerMs) ||
        (acq.cb().commandByte & CommandByte::FAILED)) {
      return "stop";
    }
    status.line("stopped");
  }
  const plat::ProcessRef server = acq.serverProcess();
  status.line("quit-sent");
  if (!acq.command(CommandByte::quitCommand(acq.cb().commandByte), kAnswerMs)) return "quit";
  if (plat::WaitForProcess(server, kAnswerMs) != plat::WAIT_OBJECT_0) return "server end";
  return "";
}

std::string Run(AcquisitionDouble& acq, const kx::testing::AcquisitionParams& params, const StatusFile& status,
                const Signals& signals) {
  if (!acq.open(params)) return "open";
  if (!acq.createDiskBuffer()) return "disk buffer";
  if (acq.startServer() != 0) return "server start";
  const plat::ProcessRef server = acq.serverProcess();
  status.line("server " + std::to_string(server.pid) + " " + std::to_string(server.startTime));
  acq.releaseServer();
  if (!acq.waitPortOpen(kAnswerMs) || !acq.waitAnswer(kAnswerMs)) return "set-up";
  if (acq.cb().commandByte & CommandByte::FAILED) return "set-up answer";
  status.line("answered");
  acq.releaseServer();  // the server takes the disk buffer
  return Acquire(acq, static_cast<char>(params.deviceCode), status, signals);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr,
                 "usage: kxacqdouble <status file> <instance folder> <COM port> <family> <baud> <go file> <end file>\n");
    return 2;
  }
  const StatusFile status(argv[1]);
  kx::testing::AcquisitionParams params;
  params.comPort = std::atoi(argv[3]);
  params.deviceCode = static_cast<uint8_t>(argv[4][0]);
  params.baud = std::atoi(argv[5]);
  params.channels = {{0x0000, 0}, {0x0001, 0}};
  AcquisitionDouble acq(kx::testing::UseInstanceFolder(argv[2], params.comPort), false);
  const std::string failed = Run(acq, params, status, Signals{argv[6], argv[7]});
  if (failed.empty()) {
    status.line("ended");
    return 0;
  }
  status.line("failed " + failed);
  std::fprintf(stderr, "kxacqdouble: %s failed\n", failed.c_str());
  // What was started goes: a server that still runs is quit, or killed when it does not go.
  const plat::ProcessRef server = acq.serverProcess();
  if (server.pid > 0 && plat::IsProcessAlive(server)) {
    if (acq.diskBufferExists()) acq.command(CommandByte::quitCommand(acq.cb().commandByte), kAnswerMs);
    if (plat::WaitForProcess(server, kAnswerMs) != plat::WAIT_OBJECT_0) plat::TerminateProcessChecked(server);
  }
  return 1;
}
