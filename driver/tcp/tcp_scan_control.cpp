// Scan control of the TCP build. Contract with the TCP scan helper (the hand-over itself is
// silent on how the helper learns to stop or to quit; this is our choice):
//   - the helper is woken on KXDevSem1 and then takes the socket with kx_sopen;
//   - when it is woken with a scan running (scanningState 2) it reads the stream until the
//     scan stops (scanningState no longer 2) and answers on KXDevSem2;
//   - when it is woken with no scan running, the wake-up was kx_close's: it answers on
//     KXDevSem2 and ends;
//   - when the link fails under it, it drops its socket and waits on KXDevSem1 for the restart
//     (RestartDevice hands over the new socket before it releases KXDevSem1).
// So scanningState is set before KXDevSem1 is released, and cleared before the answer is awaited.
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/tcp/socket_handover.h"
#include "driver/tcp/tcp_link.h"
#include "driver/tcp/tcp_sequences.h"
#include "platform/sync_objects.h"

namespace kx::tcp {
namespace {

// The helper's answer is awaited a bounded time, so that a helper that is gone does not hang us.
constexpr plat::DWORD kHelperAnswerTimeoutMs = 5000;

plat::DWORD WaitForHelper(drv::SharedDriverBlock& b) {
  if (b.devSem2Handle == drv::kNoHandle) return plat::WAIT_FAILED;
  return plat::WaitForSingleObject(b.devSem2Handle, kHelperAnswerTimeoutMs);
}

void WakeHelper(drv::SharedDriverBlock& b) {
  if (b.devSem1Handle != drv::kNoHandle) plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr);
}

int32_t kx_stop_scan() {
  auto& b = drv::Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (b.inputBufferInUse || b.outputBufferInUse) {
    b.inputBufferInUse = 0;
    b.outputBufferInUse = 0;
    b.scanningState = 0;
    WaitForHelper(b);
  }
  if (!b.inputScanActive) return KX_NO_ERROR;
  b.inputScanActive = 0;
  drv::RingMutexLock lock;
  b.scanningState = 0;
  return StopSequence(b) == kOk ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

int32_t kx_start_scan() {
  auto& b = drv::Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (b.inputScanActive) kx_stop_scan();
  const bool inputs = (b.boardCapabilities & 0xFF) > 7;
  const bool outputs = b.boardCapabilities >= 0x0800;
  if (!inputs && !outputs) return KX_NO_ERROR;
  bool anyBuffer = false;
  if (inputs) {
    b.inputScanActive = 1;
    if (b.inputMapping != drv::kNoHandle) {
      b.inputBufferInUse = b.appScanActive ? 0 : b.inputBufferSamples;
      anyBuffer = true;
    }
  }
  if (outputs && b.outputMapping != drv::kNoHandle) {
    b.outputScanActive = 1;
    b.outputBufferInUse = b.outputBufferSamples;
    anyBuffer = true;
  }
  if (anyBuffer) {
    b.inputFillIndex = 0;
    b.inputWrapCount = 0;
    b.outputIndex = 0;
    if (!b.appScanActive) HandToScanHelper(b);
  }
  drv::Process().cursor = {};
  int result;
  {
    drv::RingMutexLock lock;
    b.scanningState = 2;
    if (!b.appScanActive) WakeHelper(b);
    result = sukx469(b, '1');
  }
  if (result < 0) return KX_RESET_ERROR;
  return result == 0 ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

int32_t start_app_scan(int32_t, int32_t, uint8_t rateMultiplier, int32_t, int32_t) {
  auto& b = drv::Block();
  if (b.appScanActive) return 1;
  b.scanningState = 2;
  b.rateMultiplier = rateMultiplier;
  HandToScanHelper(b);
  plat::BOOL released = b.devSem1Handle != drv::kNoHandle && plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr);
  b.appScanActive = 1;
  return released;
}

int32_t stop_app_scan() {
  auto& b = drv::Block();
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
}  // namespace kx::tcp
