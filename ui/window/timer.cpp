// The per-thread timer table. Due times are 32-bit tick values; comparisons use the signed
// difference so that timers keep working across the wrap of the tick count.
#include "ui/window/timer.h"

#include <algorithm>

namespace ui {
namespace {

// Keeps one thread's timers in an unsorted list that set, kill, take and untilNext scan from the
// front, with window and id together as the key. Callers pass in the current tick, so nothing here
// reads a clock. untilNext gives the time to wait, and take hands out one due timer and re-arms it
// in the same call. The signed difference holds across the wrap: due 5 against now 0xFFFFFFFB
// gives 10 ticks to go.
int32_t Diff(DWORD a, DWORD b) { return static_cast<int32_t>(a - b); }

}  // namespace

uintptr_t TimerTable::set(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc, DWORD now) {
  if (elapseMs == 0) elapseMs = 1;
  if (hwnd == 0 && id == 0) id = ++nextThreadId_;
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.hwnd == hwnd && e.id == id; });
  Entry e{hwnd, id, elapseMs, now + elapseMs, std::move(proc)};
  if (it != entries_.end()) *it = std::move(e);
  else entries_.push_back(std::move(e));
  return id;
}

bool TimerTable::kill(HWND hwnd, uintptr_t id) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.hwnd == hwnd && e.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void TimerTable::killWindow(HWND hwnd) {
  std::erase_if(entries_, [&](const Entry& e) { return e.hwnd == hwnd; });
}

std::optional<DWORD> TimerTable::untilNext(DWORD now) const {
  std::optional<DWORD> best;
  for (const auto& e : entries_) {
    int32_t d = Diff(e.due, now);
    DWORD wait = d <= 0 ? 0 : static_cast<DWORD>(d);
    if (!best || wait < *best) best = wait;
  }
  return best;
}

std::optional<TimerTable::Due> TimerTable::take(DWORD now, const std::function<bool(HWND)>& accept) {
  Entry* chosen = nullptr;
  for (auto& e : entries_) {
    if (Diff(e.due, now) > 0 || !accept(e.hwnd)) continue;
    if (!chosen || Diff(e.due, chosen->due) < 0) chosen = &e;
  }
  if (!chosen) return std::nullopt;
  // Counted from now, not from the old due time, so missed intervals are dropped: interval 100,
  // due at 1000 and taken at 1350, is next due at 1450.
  chosen->due = now + chosen->interval;
  return Due{chosen->hwnd, chosen->id, chosen->proc};
}

TIMERPROC TimerTable::procOf(HWND hwnd, uintptr_t id) const {
  for (const auto& e : entries_) {
    if (e.hwnd == hwnd && e.id == id) return e.proc;
  }
  return {};
}

}  // namespace ui
