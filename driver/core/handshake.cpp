// Hand-shake objects: waits, releases and the ring mutex, and their exports.
#include "driver/core/handshake.h"

#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "platform/last_error.h"
#include "platform/sync_objects.h"

namespace kx::drv {

// Waits on and releases the objects that the driver and its helpers use to hand work to each
// other. The exports are thin wrappers: most take a handle from the shared block and pass it to
// WaitForObject or ReleaseHandshakeSemaphore. The ring mutex differs, since each process keeps its
// own handle, which RingMutex() finds or opens by the name stored in the block. RingMutexLock uses
// the same handle for scoped locking. A failed wait yields a nonzero code even if no system error
// was set, so it cannot pass for WAIT_OBJECT_0, which is 0.
plat::DWORD WaitForObject(HANDLE32 object) {
  plat::DWORD result = plat::WaitForSingleObject(object, plat::INFINITE);
  if (result != plat::WAIT_FAILED) return result;
  plat::DWORD error = plat::GetLastError();
  return error ? error : plat::ERROR_INVALID_HANDLE;
}

plat::BOOL ReleaseHandshakeSemaphore(HANDLE32 semaphore) {
  return plat::ReleaseSemaphore(semaphore, 1, nullptr) ? plat::TRUE : plat::FALSE;
}

HANDLE32 RingMutex() {
  auto& process = Process();
  // Opens the mutex at most once while the handle stays valid. A failed open leaves kNoHandle, so
  // the next call tries again; an empty name means that no mutex has been recorded yet.
  if (process.circularMutex == kNoHandle && process.block && Block().circularMutexName[0]) {
    process.circularMutex = plat::OpenMutex(Block().circularMutexName);
  }
  return process.circularMutex;
}

RingMutexLock::RingMutexLock() {
  HANDLE32 mutex = RingMutex();
  if (mutex == kNoHandle) return;
  plat::DWORD result = plat::WaitForSingleObject(mutex, plat::INFINITE);
  // An abandoned wait also gives ownership, left over from a thread that ended while holding the
  // mutex, so it has to be released too. After any other result held_ stays kNoHandle and the
  // destructor releases nothing.
  if (result == plat::WAIT_OBJECT_0 || result == plat::WAIT_ABANDONED) held_ = mutex;
}

RingMutexLock::~RingMutexLock() {
  if (held_ != kNoHandle) plat::ReleaseMutex(held_);
}

namespace {

plat::DWORD WaitForKivrelSem() { return WaitForObject(Block().kivrelSemHandle); }
plat::BOOL ReleaseKivrelSem() { return ReleaseHandshakeSemaphore(Block().kivrelSemHandle); }
plat::DWORD WaitForKivrelMutex() { return WaitForObject(Block().kivrelMutexHandle); }
plat::BOOL ReleaseKivrelMutex() {
  return plat::ReleaseMutex(Block().kivrelMutexHandle) ? plat::TRUE : plat::FALSE;
}

plat::DWORD WaitForKXCmprSem1() { return WaitForObject(Block().cmprSem1Handle); }
plat::DWORD WaitForKXCmprSem2() { return WaitForObject(Block().cmprSem2Handle); }
plat::BOOL ReleaseKXCmprSem1() { return ReleaseHandshakeSemaphore(Block().cmprSem1Handle); }
plat::BOOL ReleaseKXCmprSem2() { return ReleaseHandshakeSemaphore(Block().cmprSem2Handle); }

plat::DWORD WaitForKXDevSem1() { return WaitForObject(Block().devSem1Handle); }
plat::DWORD WaitForKXDevSem2() { return WaitForObject(Block().devSem2Handle); }
plat::BOOL ReleaseKXDevSem1() { return ReleaseHandshakeSemaphore(Block().devSem1Handle); }
plat::BOOL ReleaseKXDevSem2() { return ReleaseHandshakeSemaphore(Block().devSem2Handle); }

// Goes through RingMutex() on each call, so a mutex created after this process attached is still
// found.
plat::DWORD WaitForCirchdMutex() { return WaitForObject(RingMutex()); }
// TRUE when released, FALSE when the release failed (this thread does not own the mutex, or
// there is none); never an error code that a caller would read as success.
plat::BOOL ReleaseCirchdMutex() {
  return plat::ReleaseMutex(RingMutex()) ? plat::TRUE : plat::FALSE;
}

KX_DRIVER_EXPORT_LINK(WaitForKivrelSem, 0)
KX_DRIVER_EXPORT_LINK(ReleaseKivrelSem, 0)
KX_DRIVER_EXPORT_LINK(WaitForKivrelMutex, 0)
KX_DRIVER_EXPORT_LINK(ReleaseKivrelMutex, 0)
KX_DRIVER_EXPORT(WaitForKXCmprSem1, 0)
KX_DRIVER_EXPORT(WaitForKXCmprSem2, 0)
KX_DRIVER_EXPORT(ReleaseKXCmprSem1, 0)
KX_DRIVER_EXPORT(ReleaseKXCmprSem2, 0)
KX_DRIVER_EXPORT_LINK(WaitForKXDevSem1, 0)
KX_DRIVER_EXPORT_LINK(WaitForKXDevSem2, 0)
KX_DRIVER_EXPORT_LINK(ReleaseKXDevSem1, 0)
KX_DRIVER_EXPORT_LINK(ReleaseKXDevSem2, 0)
KX_DRIVER_EXPORT_LINK(WaitForCirchdMutex, 0)
KX_DRIVER_EXPORT_LINK(ReleaseCirchdMutex, 0)

}  // namespace
}  // namespace kx::drv
