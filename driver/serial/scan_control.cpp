// Scan control of the serial build: driver-run scans (the scan helper fills the input buffer),
// application scans (the helper owns the link).
//
// The scan helper learns what to do from the block (the hand-over itself is silent on it): it is
// woken on KXDevSem1 and runs while scanningState is 2 and, for a driver-run scan, while the
// input buffer takes part; it answers on KXDevSem2 when it stopped. stop_app_scan therefore
// clears scanningState before it waits for that answer.
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/serial/device_sequences.h"
#include "driver/serial/serial_process.h"
#include "platform/sync_objects.h"

namespace kx::drv {
namespace {

// Waits for the scan helper's answer; bounded so that a helper that is gone does not hang us.
constexpr plat::DWORD kHelperAnswerTimeoutMs = 5000;

plat::DWORD WaitForHelper(SharedDriverBlock& b) {
  if (b.devSem2Handle == kNoHandle) return plat::WAIT_FAILED;
  return plat::WaitForSingleObject(b.devSem2Handle, kHelperAnswerTimeoutMs);
}

int32_t kx_stop_scan() {
  auto& b = Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (b.inputBufferInUse || b.outputBufferInUse) {
    b.inputBufferInUse = 0;
    b.outputBufferInUse = 0;
    WaitForHelper(b);
  }
  if (!b.inputScanActive) return KX_NO_ERROR;
  b.inputScanActive = 0;
  RingMutexLock lock;
  b.scanningState = 0;
  return serial::StopScanSequence(serial::Serial().exchange, b) == serial::kExchangeOk ? KX_NO_ERROR
                                                                                      : KX_COMMUNICATION_ERROR;
}

int32_t kx_start_scan() {
  auto& b = Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (b.inputScanActive) kx_stop_scan();
  bool inputs = (b.boardCapabilities & 0xFF) > 7;
  bool outputs = b.boardCapabilities >= 0x0800;
  if (!inputs && !outputs) return KX_NO_ERROR;
  bool anyBuffer = false;
  if (inputs) {
    b.inputScanActive = 1;
    if (b.inputMapping != kNoHandle) {
      b.inputBufferInUse = b.appScanActive ? 0 : b.inputBufferSamples;
      anyBuffer = true;
    }
  }
  if (outputs) {
    b.outputScanActive = 1;
    if (b.outputMapping != kNoHandle) {
      b.outputBufferInUse = b.outputBufferSamples;
      anyBuffer = true;
    }
  }
  if (anyBuffer) {
    b.inputFillIndex = 0;
    b.inputWrapCount = 0;
    b.outputIndex = 0;
  }
  Process().cursor = {};
  int result;
  {
    RingMutexLock lock;
    if (!b.appScanActive && b.devSem1Handle != kNoHandle) plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr);
    b.scanningState = 2;
    result = serial::StartScanSequence(serial::Serial().exchange, b, '1');
  }
  if (result < 0) return KX_RESET_ERROR;
  return result == 0 ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

int32_t start_app_scan(int32_t, int32_t, uint8_t rateMultiplier, int32_t, int32_t) {
  auto& b = Block();
  if (b.appScanActive) return 1;
  b.scanningState = 2;
  b.rateMultiplier = rateMultiplier;
  plat::BOOL released = b.devSem1Handle != kNoHandle && plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr);
  b.appScanActive = 1;
  return released;
}

int32_t stop_app_scan() {
  auto& b = Block();
  if (!b.appScanActive) return 0;
  b.scanningState = 0;
  plat::DWORD result = WaitForHelper(b);
  b.appScanActive = 0;
  return static_cast<int32_t>(result);
}

KX_DRIVER_EXPORT(kx_start_scan, 0)
KX_DRIVER_EXPORT(kx_stop_scan, 0)
KX_DRIVER_EXPORT(start_app_scan, 20)
KX_DRIVER_EXPORT(stop_app_scan, 0)

}  // namespace
}  // namespace kx::drv
