// The crash-recovery rig: participants as processes, the kill, the survivors' end, the fresh
// acquisition and the check for leftovers.
#include "testing/server/crash_recovery.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/object_names.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::testing {
namespace {

// Kills one process of a running acquisition, then checks that the others end and that a new
// acquisition works on the same port and instance folder. Files steer the runs: the rig touches a
// go and an end file, and the acquisition reports its steps line by line in a status file, from
// which the rig also learns the server's pid. crashAt kills at a reported step, crashAfter at a
// given time; both hand the first run to recover, which ends with leftovers. When the constructor
// sets error_, these runs return at once without starting anything.
constexpr uint32_t kStepMs = 60000;      // an acquisition reaches each step within this
constexpr uint32_t kOwnEndMs = 30000;    // a survivor ends by itself within this
constexpr uint32_t kFreshRunMs = 120000; // the whole fresh acquisition

// A file that does not exist yet gives no lines, so a status file can be polled before the
// acquisition has made it.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Joins all the lines, not just the last ones, for a failure message: "server 12 34" and
// "streaming" become "[server 12 34, streaming]".
std::string Tail(const std::string& path) {
  std::string text;
  for (const std::string& line : Lines(path)) text += (text.empty() ? "" : ", ") + line;
  return "[" + text + "]";
}

void Touch(const std::string& path) { std::ofstream(path).put('\n'); }

// Ends a process the rig is done with: killed when it still runs, reaped when it is our child.
void EndProcess(const plat::ProcessRef& process) {
  if (process.pid <= 0) return;
  if (plat::IsProcessAlive(process)) {
    plat::TerminateProcessChecked(process);
    plat::WaitForProcess(process, kOwnEndMs);
  }
  plat::GetExitCodeProcess(process);
}

// Waits until the acquisition wrote the step; false when it failed or ended first.
bool WaitStep(const std::string& status, const std::string& step, const plat::ProcessRef& acquisition,
              uint32_t timeoutMs) {
  // Three things end the wait but one alone is success, so the file is read again afterwards. That
  // second look also finds a step written right before the process ended.
  return WaitUntil(timeoutMs, [&] {
    return HasStep(status, step) || HasStep(status, "failed") || !plat::IsProcessAlive(acquisition);
  }) && HasStep(status, step);
}

// SetUp shares its "server" line with serverOf, so once that step is seen the server's pid can be
// looked up in the same file.
const char* StepOf(Moment moment) {
  switch (moment) {
    case Moment::SetUp: return "server";
    case Moment::MidStream: return "streaming";
    case Moment::Stop: return "stop-sent";
    case Moment::Quit: return "quit-sent";
  }
  return "";
}

}  // namespace

const char* VictimName(Victim victim) {
  switch (victim) {
    case Victim::Server: return "server";
    case Victim::Acquisition: return "acquisition";
    case Victim::Instrument: return "instrument";
  }
  return "";
}

const char* MomentName(Moment moment) {
  switch (moment) {
    case Moment::SetUp: return "set-up";
    case Moment::MidStream: return "mid-stream";
    case Moment::Stop: return "stop";
    case Moment::Quit: return "quit";
  }
  return "";
}

bool HasStep(const std::string& statusFile, const std::string& step) {
  for (const std::string& line : Lines(statusFile)) {
    // Compares the start of the line because a step may carry values: "server" finds "server 812
    // 90411". A step whose word begins with another step's word would be taken for that one too.
    if (line.rfind(step, 0) == 0) return true;
  }
  return false;
}

CrashRig::CrashRig(int firstPort, int portCount, const RigSetup& setup) : setup_(setup) {
  folder_ = plat::TempFolder() + "kxcrash-" + std::to_string(plat::GetCurrentProcessId()) + "-" +
            std::to_string(firstPort) + "/";
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  plat::CreateFolders(folder_);
  // With firstPort 40, portCount 5 and pid 1003 the ports are tried in the order 43, 44, 40, 41,
  // 42. The max avoids a division by zero; a count of 0 then skips the loop and ends in error_.
  const int from = plat::GetCurrentProcessId() % std::max(portCount, 1);
  for (int i = 0; i < portCount && port_ == 0; ++i) {
    // Set before the try because startInstrument reads the port from port_. Going back to 0, which
    // stands for no port, keeps the loop running.
    port_ = firstPort + (from + i) % portCount;
    if (!startInstrument()) port_ = 0;
  }
  if (port_ == 0) {
    error_ = "no free COM port for the instrument";
    return;
  }
  instance_ = PrepareInstance(port_, false);
}

CrashRig::~CrashRig() {
  EndProcess(instrument_);
  // The folder name is still empty when the constructor gave up before PrepareInstance.
  if (!instance_.folder.empty()) RemoveInstanceFolder(instance_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool CrashRig::startInstrument() {
  // A new number for each start keeps the search below from finding the ready line of an earlier
  // instrument.
  const std::string log = folder_ + "kxsim-" + std::to_string(++runs_) + ".log";
  plat::SpawnOptions options;
  options.logFile = log;
  const std::string rate = std::to_string(setup_.scanRate);
  auto sim = plat::SpawnProcess({BuildFolder() + "kxsim", std::string(1, setup_.family),
                                 "COM" + std::to_string(port_), "--rate", rate},
                                options);
  if (!sim) return false;
  // Ends on the ready text or on the simulator's death; the check after the wait turns down one
  // that died, and the constructor then tries the next port.
  const bool ready = WaitUntil(kStepMs, [&] {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find(" on COM") != std::string::npos || !plat::IsProcessAlive(*sim);
  }) && plat::IsProcessAlive(*sim);
  if (!ready) {
    EndProcess(*sim);
    return false;
  }
  instrument_ = *sim;
  return true;
}

CrashRig::Acquisition CrashRig::startAcquisition(bool goAtOnce) {
  Acquisition a;
  // Each run has files of its own, so a go or end file left by an earlier run cannot steer this
  // one.
  const std::string n = std::to_string(++runs_);
  a.status = folder_ + "status-" + n;
  a.go = folder_ + "go-" + n;
  a.end = folder_ + "end-" + n;
  // Touched before the process is spawned, so the file is there whenever the acquisition first
  // looks.
  if (goAtOnce) Touch(a.go);
  plat::SpawnOptions options;
  options.logFile = folder_ + "acquisition-" + n + ".log";
  auto process = plat::SpawnProcess({BuildFolder() + "kxacqdouble", a.status, instance_.folder,
                                     std::to_string(port_), std::string(1, setup_.family),
                                     std::to_string(setup_.baud), a.go, a.end},
                                    options);
  if (process) a.process = *process;
  return a;
}

std::optional<plat::ProcessRef> CrashRig::serverOf(const Acquisition& acquisition, uint32_t timeoutMs) {
  // The result is not used, as the lines below decide. With timeoutMs 0 this amounts to reading
  // what was reported so far, even by a process that has ended.
  WaitStep(acquisition.status, "server", acquisition.process, timeoutMs);
  for (const std::string& line : Lines(acquisition.status)) {
    unsigned long long startTime = 0;
    int pid = 0;
    if (std::sscanf(line.c_str(), "server %d %llu", &pid, &startTime) == 2 && pid > 0) {
      return plat::ProcessRef{pid, startTime};
    }
  }
  return std::nullopt;
}

void CrashRig::kill(Victim victim, const Acquisition& first, bool* killed) {
  plat::ProcessRef target;
  if (victim == Victim::Acquisition) target = first.process;
  if (victim == Victim::Instrument) target = instrument_;
  if (victim == Victim::Server) {
    // A server not started yet is killed as soon as it is.
    if (auto server = serverOf(first, kStepMs)) target = *server;
  }
  *killed = target.pid > 0 && plat::TerminateProcessChecked(target);
  // Recovery starts from a victim that is gone, not from one still ending.
  if (*killed) plat::WaitForProcess(target, kOwnEndMs);
}

RecoveryReport CrashRig::crashAt(Victim victim, Moment moment) {
  RecoveryReport report;
  if (!error_.empty()) return {false, error_};
  // To reach its stop or quit, the acquisition goes on without waiting.
  const bool goAtOnce = moment == Moment::Stop || moment == Moment::Quit;
  // For SetUp and MidStream there is no go file yet, so the run is not told to stop before the
  // kill; recover touches the file later.
  const Acquisition first = startAcquisition(goAtOnce);
  if (!WaitStep(first.status, StepOf(moment), first.process, kStepMs)) {
    EndProcess(first.process);
    return {false, std::string("the acquisition did not reach its ") + MomentName(moment) + ": " +
                       Tail(first.status)};
  }
  kill(victim, first, &report.killed);
  report.failure = recover(first, victim);
  return report;
}

uint32_t CrashRig::timeAcquisition() {
  if (!error_.empty()) return 0;
  const uint64_t start = plat::GetTickCount64();
  const Acquisition run = startAcquisition(false);
  bool ended = false;
  while (!ended && plat::GetTickCount64() - start < kFreshRunMs) {
    // Counted from the start of the process, so set-up uses up part of it: with streamMs 1200 and
    // a set-up of 400 ms, about 800 ms of streaming remain.
    if (plat::GetTickCount64() - start >= setup_.streamMs) Touch(run.go);
    ended = !plat::IsProcessAlive(run.process);
    plat::Sleep(1);
  }
  // Taken before the clean-up below, which must not count as acquisition time.
  const uint64_t took = plat::GetTickCount64() - start;
  const bool worked = ended && plat::GetExitCodeProcess(run.process) == 0;
  const std::optional<plat::ProcessRef> server = serverOf(run, 0);
  EndProcess(run.process);
  if (server) EndProcess(*server);
  return worked ? static_cast<uint32_t>(took) : 0;
}

RecoveryReport CrashRig::crashAfter(Victim victim, uint32_t delayMs) {
  RecoveryReport report;
  if (!error_.empty()) return {false, error_};
  const Acquisition first = startAcquisition(false);
  const uint64_t start = plat::GetTickCount64();
  const uint64_t goAt = start + setup_.streamMs;
  const uint64_t killAt = start + delayMs;
  bool gone = false;
  while (!gone) {
    const uint64_t now = plat::GetTickCount64();
    // Looked at before the kill time, so a late kill meets a run already told to stop: with
    // streamMs 1200 and delayMs 1500 the kill comes 300 ms after the go file.
    if (now >= goAt) Touch(first.go);
    if (now >= killAt) break;
    gone = !plat::IsProcessAlive(first.process);
    plat::Sleep(1);
  }
  // An acquisition that ended before the delay leaves killed false, yet recovery still runs and
  // checks a fresh acquisition.
  if (!gone) kill(victim, first, &report.killed);
  report.failure = recover(first, victim);
  return report;
}

// The survivors end by themselves: a server whose acquisition program died, an acquisition whose
// server died (its waits end, it quits what is left). An acquisition whose instrument died is
// told to end, as a user would close it, and must then end with what it started. Then the
// instrument comes back if it was killed, and a fresh acquisition must work at once and leave
// nothing.
std::string CrashRig::recover(const Acquisition& first, Victim victim) {
  Touch(first.go);
  Touch(first.end);
  const std::optional<plat::ProcessRef> firstServer = serverOf(first, 0);
  std::string failure;
  if (firstServer && plat::WaitForProcess(*firstServer, kOwnEndMs) != plat::WAIT_OBJECT_0) {
    failure = "the first server did not end by itself";
  }
  // The wait stands first in the condition so that the acquisition gets its time to end even after
  // the server has failed to; the server's message is then kept.
  if (plat::WaitForProcess(first.process, kStepMs) != plat::WAIT_OBJECT_0 && failure.empty()) {
    failure = "the first acquisition did not end by itself: " + Tail(first.status);
  }
  // Done on failure too, so that no process of this run holds the instance when the rig is used
  // again.
  EndProcess(first.process);
  if (firstServer) EndProcess(*firstServer);
  if (!failure.empty()) return failure;
  // Also covers an instrument that ended without being the victim. It starts again on the same
  // port_, which the instance folder was prepared for.
  if (victim == Victim::Instrument || !plat::IsProcessAlive(instrument_)) {
    EndProcess(instrument_);
    if (!startInstrument()) return "the instrument did not start again";
  }

  const Acquisition fresh = startAcquisition(true);
  if (plat::WaitForProcess(fresh.process, kFreshRunMs) != plat::WAIT_OBJECT_0) {
    failure = "the fresh acquisition did not end: " + Tail(fresh.status);
  } else if (plat::GetExitCodeProcess(fresh.process) != 0) {
    failure = "the fresh acquisition failed: " + Tail(fresh.status);
  }
  const std::optional<plat::ProcessRef> freshServer = serverOf(fresh, 0);
  EndProcess(fresh.process);
  // Unlike the first server, this one gets no time of its own: it must be gone once its
  // acquisition has ended.
  if (freshServer && plat::IsProcessAlive(*freshServer)) {
    if (failure.empty()) failure = "the fresh server still runs";
    EndProcess(*freshServer);
  }
  if (!failure.empty()) return failure;
  return leftovers();
}

// Kernel objects of the instance that a live process still holds (none may be left), and the
// library copy's shared section.
std::string CrashRig::leftovers() {
  // An object that can be opened by name still exists. Each handle is closed at once so that the
  // rig does not keep the object alive itself, and each name brings its own leading space, as in
  // "left behind: a b".
  std::string left;
  for (const std::string_view base : {kCommSem1Name, kCommSem2Name}) {
    const std::string name = objectName(base, instance_.code);
    if (const uint32_t handle = plat::OpenSemaphore(name.c_str())) {
      left += " " + name;
      plat::CloseHandle(handle);
    }
  }
  const std::string mutex = objectName(kCirchdMutexName, instance_.code);
  if (const uint32_t handle = plat::OpenMutex(mutex.c_str())) {
    left += " " + mutex;
    plat::CloseHandle(handle);
  }
  const std::string diskBuffer = objectName(kDiskBufferName, instance_.code);
  if (plat::SharedMapping::openExisting(diskBuffer)) left += " " + diskBuffer;
  if (plat::SharedSection::liveHoldersOfFile(instance_.libraryPath) > 0) left += " the section of the library copy";
  return left.empty() ? "" : "left behind:" + left;
}

}  // namespace kx::testing
