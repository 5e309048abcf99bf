// Scan control of both builds: driver-run scans (the scan helper fills the input buffer) and
// application scans (the helper owns the link); the sequences themselves and the hand-over of
// the link are the build's (device_link.h).
//
// The scan helper learns what to do from the block (the hand-over itself is silent on it): it is
// woken on KXDevSem1 and runs while scanningState is 2 and, for a driver-run scan, while the
// input buffer takes part; it answers on KXDevSem2 when it stopped. So scanningState is set
// before KXDevSem1 is released, and cleared before the answer is awaited. Every wake-up's
// answer is taken by the stop that belongs to it (scan_helper_handshake.h).
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/core/scan_helper_handshake.h"
#include "driver/link/device_link.h"
#include "platform/interlocked.h"
#include "platform/sync_objects.h"

namespace kx::link {
namespace {

int32_t kx_stop_scan() {
  auto& b = drv::Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  b.inputBufferInUse = 0;
  b.outputBufferInUse = 0;
  // The helper the start woke answers when it stopped, with or without a buffer to fill; its
  // answer is taken here and not left for the next wait.
  if (plat::InterlockedExchange(&b.scanHelperWoken, 0)) {
    b.scanningState = 0;
    drv::AwaitScanHelper(b);
  }
  if (!b.inputScanActive) return KX_NO_ERROR;
  b.inputScanActive = 0;
  drv::RingMutexLock lock;
  b.scanningState = 0;
  return StopScanOnLink(b) == kOk ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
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
  if (outputs) {
    b.outputScanActive = 1;
    if (b.outputMapping != drv::kNoHandle) {
      b.outputBufferInUse = b.outputBufferSamples;
      anyBuffer = true;
    }
  }
  if (anyBuffer) {
    b.inputFillIndex = 0;
    b.inputWrapCount = 0;
    b.outputIndex = 0;
    if (!b.appScanActive) HandLinkToScanHelper(b);
  }
  drv::Process().cursor = {};
  int result;
  {
    drv::RingMutexLock lock;
    b.scanningState = 2;
    if (!b.appScanActive && drv::WakeScanHelper(b)) plat::InterlockedWrite(&b.scanHelperWoken, 1);
    result = StartScanOnLink(b, '1');
  }
  if (result < 0) return KX_RESET_ERROR;
  return result == kOk ? KX_NO_ERROR : KX_COMMUNICATION_ERROR;
}

int32_t start_app_scan(int32_t, int32_t, uint8_t rateMultiplier, int32_t, int32_t) {
  auto& b = drv::Block();
  if (b.appScanActive) return 1;
  b.scanningState = 2;
  b.rateMultiplier = rateMultiplier;
  HandLinkToScanHelper(b);
  plat::BOOL released = drv::WakeScanHelper(b);
  b.appScanActive = 1;
  return released;
}

int32_t stop_app_scan() {
  auto& b = drv::Block();
  if (!b.appScanActive) return 0;
  b.scanningState = 0;
  plat::DWORD result = drv::AwaitScanHelper(b);
  b.appScanActive = 0;
  return static_cast<int32_t>(result);
}

KX_DRIVER_EXPORT(kx_start_scan, 0)
KX_DRIVER_EXPORT(kx_stop_scan, 0)
KX_DRIVER_EXPORT(start_app_scan, 20)
KX_DRIVER_EXPORT(stop_app_scan, 0)

}  // namespace
}  // namespace kx::link
