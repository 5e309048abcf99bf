// Wake-ups of the scan helper and the bounded waits for its answers.
#include "driver/core/scan_helper_handshake.h"

#include <algorithm>

#include "driver/core/attach_bookkeeping.h"
#include "platform/interlocked.h"
#include "platform/sync_objects.h"

namespace kx::drv {
namespace {

// One answer taken: the count due goes down, never below 0.
void AnswerTaken(SharedDriverBlock& b) {
  int32_t due = plat::InterlockedRead(&b.helperAnswersDue);
  while (due > 0 && plat::InterlockedCompareExchange(&b.helperAnswersDue, due - 1, due) != due) {
    due = plat::InterlockedRead(&b.helperAnswersDue);
  }
}

}  // namespace

bool ScanHelperRuns(const SharedDriverBlock& b) { return LiveProcessInSlot(b, kSlotServerOrScanHelper) > 0; }

void ScanHelperStarted(SharedDriverBlock& b) {
  plat::InterlockedWrite(&b.helperAnswersDue, 0);
  plat::InterlockedWrite(&b.scanHelperWoken, 0);
}

plat::BOOL WakeScanHelper(SharedDriverBlock& b) {
  if (b.devSem1Handle == kNoHandle) return plat::FALSE;
  if (b.devSem2Handle != kNoHandle) {
    while (plat::InterlockedRead(&b.helperAnswersDue) > 0 && ScanHelperRuns(b) &&
           plat::WaitForSingleObject(b.devSem2Handle, kScanHelperAnswerMs) == plat::WAIT_OBJECT_0) {
      AnswerTaken(b);
    }
    plat::InterlockedWrite(&b.helperAnswersDue, 0);
    while (plat::WaitForSingleObject(b.devSem2Handle, 0) == plat::WAIT_OBJECT_0) {
    }
  }
  if (!plat::ReleaseSemaphore(b.devSem1Handle, 1, nullptr)) return plat::FALSE;
  plat::InterlockedIncrement(&b.helperAnswersDue);
  return plat::TRUE;
}

plat::DWORD AwaitScanHelper(SharedDriverBlock& b) {
  if (b.devSem2Handle == kNoHandle) return plat::WAIT_FAILED;
  // In slices: a helper that has ended never answers, and its answer is not waited for.
  for (plat::DWORD waited = 0;;) {
    const plat::DWORD slice = std::min(kScanHelperAliveCheckMs, kScanHelperAnswerMs - waited);
    const plat::DWORD result = plat::WaitForSingleObject(b.devSem2Handle, slice);
    if (result == plat::WAIT_OBJECT_0) AnswerTaken(b);
    if (result != plat::WAIT_TIMEOUT) return result;
    waited += slice;
    if (waited >= kScanHelperAnswerMs || !ScanHelperRuns(b)) return result;
  }
}

}  // namespace kx::drv
