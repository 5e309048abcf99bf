// Window timers with the usual semantics: one timer per window and id, re-arming with SetTimer
// replaces it, WM_TIMER is made up only when the queue is otherwise empty and at most one is
// pending per timer (a slow handler never finds a backlog), the next one is due one interval
// after the previous was delivered.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

using TIMERPROC = std::function<void(HWND, UINT, uintptr_t, DWORD)>;

// With hwnd 0 a new id is chosen and returned. Returns 0 on failure.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc = {});
BOOL KillTimer(HWND hwnd, uintptr_t id);

// The timers of one thread; used by that thread's queue.
class TimerTable {
 public:
  uintptr_t set(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc, DWORD now);
  bool kill(HWND hwnd, uintptr_t id);
  void killWindow(HWND hwnd);
  // Ticks from `now` to the earliest due timer; nullopt when there is none.
  std::optional<DWORD> untilNext(DWORD now) const;
  struct Due {
    HWND hwnd;
    uintptr_t id;
    TIMERPROC proc;
  };
  // Takes the first due timer whose window passes `accept`, re-arming it one interval later.
  std::optional<Due> take(DWORD now, const std::function<bool(HWND)>& accept);
  // The procedure of a timer (for DispatchMessage of a WM_TIMER with lParam set).
  TIMERPROC procOf(HWND hwnd, uintptr_t id) const;

 private:
  struct Entry {
    HWND hwnd;
    uintptr_t id;
    UINT interval;
    DWORD due;
    TIMERPROC proc;
  };
  std::vector<Entry> entries_;
  uintptr_t nextThreadId_ = 0x7FF0;
};

void KillTimersOfWindow(HWND hwnd);

}  // namespace ui
