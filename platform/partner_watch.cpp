// The partner process of a helper and the waits that end with it.
#include "platform/partner_watch.h"

#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace plat {
namespace {

constexpr uint64_t kLookMs = 100;

}  // namespace

PartnerWatch::~PartnerWatch() {
  if (semaphore_ != 0) CloseHandle(semaphore_);
  CloseProcessEndDescriptor(endDescriptor_);
}

void PartnerWatch::watch(int32_t pid, const std::string& semaphoreName) {
  watching_ = true;
  CloseProcessEndDescriptor(endDescriptor_);
  endDescriptor_ = -1;
  endLooked_ = false;
  if (pid > 0 && pid != GetCurrentProcessId()) partner_ = ProcessRefFromPid(pid);
  ended_ = !partner_;
  if (semaphore_ == 0) semaphore_ = OpenSemaphore(semaphoreName.c_str());
}

bool PartnerWatch::ended() const { return ended(GetTickCount64()); }

bool PartnerWatch::ended(uint64_t nowMs) const {
  if (!watching_ || ended_) return ended_;
  if (lastLook_ != 0 && nowMs - lastLook_ < kLookMs) return false;
  lastLook_ = nowMs;
  // The first look opens a descriptor of the partner's end; later looks are one poll of it
  // instead of a read of the process table.
  if (!endLooked_) {
    endLooked_ = true;
    endDescriptor_ = OpenProcessEndDescriptor(*partner_);
  }
  ended_ = endDescriptor_ >= 0 ? ProcessEndedOn(endDescriptor_) : !IsProcessAlive(*partner_);
  return ended_;
}

bool PartnerWatch::wait(const std::function<void()>& fallbackWait) const {
  if (!watching_ || semaphore_ == 0) {
    fallbackWait();
    return true;
  }
  if (ended_) return false;
  const DWORD result = WaitForObjectOrProcessEnd(semaphore_, *partner_, INFINITE);
  if (result == WAIT_OBJECT_0 + 1) {
    ended_ = true;
    return false;
  }
  if (result == WAIT_FAILED) fallbackWait();
  return true;
}

}  // namespace plat
