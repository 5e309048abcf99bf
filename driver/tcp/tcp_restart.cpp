// The restart of a dropped TCP link and its stop request.
#include "driver/tcp/tcp_restart.h"

#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/tcp/socket_handover.h"
#include "driver/tcp/tcp_link.h"
#include "driver/tcp/tcp_sequences.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

constexpr uint32_t kKeepSocket = 0x08;
constexpr uint32_t kOwnWinsock = 0x20;
constexpr uint8_t kRestartMark = 0xFF;

bool StopRequested() { return Tcp().restartStop.load(); }

// The running state changes under the wait's mutex, so that a stop request is taken only while a
// restart runs and never outlives it.
void SetRunning(bool running) {
  auto& p = Tcp();
  std::lock_guard<std::mutex> lock(p.waitMutex);
  p.restartRunning = running;
  p.restartStop = false;
}

void CloseLink(drv::SharedDriverBlock& b) {
  WithdrawOffer(b);
  Tcp().socket.close();
  b.openingHandle = -1;
}

// Starts the command line and waits until it ends (or a stop is requested). false when it
// could not be started (beginTickCount then holds the system error code).
bool RunCommandLine(drv::SharedDriverBlock& b, const char* commandLine) {
  plat::SpawnOptions options;
  options.detached = false;
  plat::DWORD error = 0;
  auto child = plat::SpawnProcess(plat::SplitCommandLine(commandLine), options, &error);
  if (!child) {
    b.beginTickCount = error ? error : plat::ERROR_FILE_NOT_FOUND;
    return false;
  }
  while (plat::IsProcessAlive(*child) && PauseUnlessStopped(50)) {
  }
  return true;
}

// Waits for the first stream bytes after the start, at most the low half of ThreshSec seconds.
bool DataArrives(drv::SharedDriverBlock& b) {
  const uint32_t limitMs = uint32_t{b.ThreshSec[0]} * 1000;
  const uint32_t start = plat::GetTickCount();
  while (plat::GetTickCount() - start < limitMs) {
    plat::DWORD queued = 0;
    if (!Tcp().socket.bytesQueued(&queued)) return false;
    if (queued > 0) return true;
    if (!PauseUnlessStopped(10)) return false;
  }
  return false;
}

// One attempt on a fresh connection: hand-over, stop, list and "S3" under the ring mutex, then
// the data check without it.
bool RestartAttempt(drv::SharedDriverBlock& b) {
  LogSent(b, &kRestartMark, 1);
  HandToScanHelper(b);
  b.beginTickCount = 0;
  {
    drv::RingMutexLock lock;
    if (StopSequence(b) != kOk) return false;
    if (ScanListDownload(b) != kOk || SendAndVerify(b, "S3") != kOk) return false;
    b.beginTickCount = plat::GetTickCount();
    b.inputScanActive = 1;  // as after any start: kx_stop_scan stops the instrument again
  }
  return DataArrives(b);
}

void Finish(drv::SharedDriverBlock& b) {
  if (b.devSem1Handle != drv::kNoHandle) plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr);
  SetRunning(false);
}

}  // namespace

uint32_t RestartDevice(const char* commandLine) {
  auto& b = drv::Block();
  SetRunning(true);
  b.dupError = -1;
  b.restarting = 1;
  b.beginTickCount = 0;
  const bool ownWinsock = b.dataMode & kOwnWinsock;
  if (!(b.dataMode & kKeepSocket)) {
    CloseLink(b);
    if (!ownWinsock && b.winsockStarted) plat::WSACleanup();
    if (!ownWinsock) b.winsockStarted = 0;
  }
  if (!ownWinsock && !b.winsockStarted) {
    if (plat::WSAStartup(0x0202) != 0) {
      b.openingHandle = -1;
      b.winsockStarted = 0;
      Finish(b);
      return 0;
    }
    b.winsockStarted = 1;
  }
  if (commandLine && *commandLine && !RunCommandLine(b, commandLine)) {
    CloseLink(b);
    Finish(b);
    return 0;
  }
  while (!StopRequested()) {
    int connected = ConnectDevice(b, PauseUnlessStopped);
    if (connected == 0 && RestartAttempt(b)) {
      b.restarting = 0;
      break;
    }
    if (connected == 1) PauseUnlessStopped(1000);
    if (b.dataMode & kKeepSocket) break;
    CloseLink(b);
  }
  Finish(b);
  return 0;
}

void StopRestartDevice() {
  auto& p = Tcp();
  {
    std::lock_guard<std::mutex> lock(p.waitMutex);
    if (!p.restartRunning) return;  // nothing to stop; a later restart is not stopped by it
    p.restartStop = true;
  }
  p.wake.notify_all();
}

namespace {
KX_DRIVER_EXPORT(RestartDevice, 4)
KX_DRIVER_EXPORT(StopRestartDevice, 0)
}  // namespace

}  // namespace kx::tcp
