// The partner process a helper serves (the process that started it) and the semaphore the
// partner wakes it with. A helper whose partner has ended without telling it stops waiting for
// wake-ups that never come: its waits end, and a loop that runs on its own can ask whether the
// partner is still there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace plat {

class PartnerWatch {
 public:
  PartnerWatch() = default;
  ~PartnerWatch();
  PartnerWatch(const PartnerWatch&) = delete;
  PartnerWatch& operator=(const PartnerWatch&) = delete;

  // Watches the process pid (as recorded by the partner; 0, -1 or this process's own id: the
  // partner ended before this process looked) and opens the semaphore it releases by name.
  // Without a call to watch, nothing is watched: waits use the fallback wait alone.
  void watch(int32_t pid, const std::string& semaphoreName);
  bool watching() const { return watching_; }
  // The partner process, when one was found.
  const std::optional<ProcessRef>& partner() const { return partner_; }
  // True once the partner has ended; looked at every 100 ms at most, so that a loop may ask
  // each turn. nowMs: the caller's GetTickCount64() of this turn.
  bool ended() const;
  bool ended(uint64_t nowMs) const;
  // Waits for the partner's release of the semaphore: false when the partner ended first. The
  // fallback wait serves when nothing is watched or the semaphore could not be opened.
  bool wait(const std::function<void()>& fallbackWait) const;

 private:
  bool watching_ = false;
  std::optional<ProcessRef> partner_;
  uint32_t semaphore_ = 0;
  mutable uint64_t lastLook_ = 0;
  mutable bool ended_ = false;
  mutable int endDescriptor_ = -1;  // ready once the partner has ended (opened at the first look)
  mutable bool endLooked_ = false;
};

}  // namespace plat
