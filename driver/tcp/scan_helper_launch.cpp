// TCP build: launcher of the scan helper, which reads the instrument's TCP link and fills the
// ring; it creates the device semaphores and the ring mutex of the instance.
#include "driver/core/driver_exports.h"
#include "driver/core/helper_launch.h"
#include "platform/process.h"

namespace kx::drv {
namespace {

plat::DWORD ExecKXScan80(const char* argument, const char* sem1Name, const char* sem2Name,
                         const char* mutexName) {
  auto& block = Block();
  if (auto error = CreateHandshakeSemaphore(sem1Name, &block.devSem1Handle)) return error;
  if (auto error = CreateHandshakeSemaphore(sem2Name, &block.devSem2Handle)) return error;
  if (auto error = CreateRingMutex(mutexName)) return error;
  plat::ProcessRef helper;
  auto error = StartHelper(
      {kTcpScanHelperTemplate, plat::PriorityClass::RealTime, kSlotServerOrScanHelper, true},
      argument, &helper);
  if (error == plat::ERROR_SUCCESS) RecordScanHelperProcess(block, helper.pid);
  return error;
}

KX_DRIVER_EXPORT(ExecKXScan80, 16)

}  // namespace
}  // namespace kx::drv
