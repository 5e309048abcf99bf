// Serial build: launcher of the serial acquisition server and the comm semaphores through which
// the acquisition program hands it commands.
#include "driver/core/driver_exports.h"
#include "driver/core/handshake.h"
#include "driver/core/helper_launch.h"
#include "platform/process.h"

namespace kx::drv {
namespace {

// Sets up the two comm semaphores and the ring mutex, then starts the helper process with the
// caller's argument. The first step that fails ends the launch with its error code, so the process
// is started only once all three objects are there. The semaphore handles go into the shared
// block, where the wait and release exports pick them up on each call.
plat::DWORD ExecKXComm32(const char* argument, const char* sem1Name, const char* sem2Name,
                         const char* mutexName) {
  auto& block = Block();
  if (auto error = CreateLauncherSemaphore(sem1Name, &block.commSem1Handle)) return error;
  if (auto error = CreateLauncherSemaphore(sem2Name, &block.commSem2Handle)) return error;
  if (auto error = CreateRingMutex(mutexName)) return error;
  plat::ProcessRef server;
  auto error = StartHelper(
      {kServerTemplate, plat::PriorityClass::RealTime, kSlotServerOrScanHelper, true}, argument,
      &server);
  // kx_sopen refuses to run while this id is not positive, and takes the descriptor straight from
  // this process when the endpoint gives none.
  if (error == plat::ERROR_SUCCESS) block.openerProcessId = server.pid;
  return error;
}

plat::DWORD WaitForKXCommSem1() { return WaitForObject(Block().commSem1Handle); }
plat::DWORD WaitForKXCommSem2() { return WaitForObject(Block().commSem2Handle); }
plat::BOOL ReleaseKXCommSem1() { return ReleaseHandshakeSemaphore(Block().commSem1Handle); }
plat::BOOL ReleaseKXCommSem2() { return ReleaseHandshakeSemaphore(Block().commSem2Handle); }

KX_DRIVER_EXPORT_DECORATED(ExecKXComm32, 16)
KX_DRIVER_EXPORT_DECORATED(WaitForKXCommSem1, 0)
KX_DRIVER_EXPORT_DECORATED(WaitForKXCommSem2, 0)
KX_DRIVER_EXPORT_DECORATED(ReleaseKXCommSem1, 0)
KX_DRIVER_EXPORT_DECORATED(ReleaseKXCommSem2, 0)

}  // namespace
}  // namespace kx::drv
