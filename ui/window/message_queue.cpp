// Message retrieval, posting, sending and dispatching for the per-thread queues, modal loops and
// the standard main loop.
#include "ui/window/message_queue.h"

#include <chrono>

#include "ui/window/accelerator.h"
#include "ui/window/dialog.h"
#include "ui/window/host.h"
#include "ui/window/input_state.h"
#include "ui/bus/message_bus.h"
#include "ui/bus/message_bus_internal.h"
#include "ui/window/modal_owner.h"
#include "ui/window/session_end.h"
#include "ui/window/thread_queue.h"
#include "ui/window/window_registry.h"

namespace ui {

// Moves messages between threads and windows through one queue per thread, whose lock guards the
// posted and sent messages, the timers and the quit flag. Whoever adds work signals the queue's
// condition variable or the host so that a sleeping thread looks again. NextMessage is the
// retrieval step shared by GetMessage, PeekMessage, WaitMessage and the modal loop: it runs sent
// messages first, then looks for a posted message, a quit, a paint and a timer, in that order.
// Window procedures and timer callbacks run without the queue lock, so they may post, send or set
// timers themselves.
bool ThreadQueue::post(const MSG& msg) {
  {
    std::lock_guard guard(lock);
    if (posted.size() >= kMaxPosted) return false;
    posted.push_back(msg);
  }
  arrived.notify_all();
  CurrentHost().wake();
  return true;
}

// Made on a thread's first call. Shared ownership lets a window record or another thread keep
// using the queue even after its thread has ended.
std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
  thread_local std::shared_ptr<ThreadQueue> queue = [] {
    auto q = std::make_shared<ThreadQueue>();
    q->owner = std::this_thread::get_id();
    return q;
  }();
  return queue;
}

namespace {

ThreadQueue& Q() {
  thread_local ThreadQueue* q = CurrentThreadQueue().get();
  return *q;
}

bool IsDescendantOrSelf(HWND hwnd, HWND ancestor) {
  for (HWND h = hwnd; h; h = GetParent(h)) {
    if (h == ancestor) return true;
    auto w = FindWindowRecord(h);
    // A window without a parent in its record ends the climb, whatever GetParent would return for
    // it.
    if (!w || !w->parent) break;
  }
  return false;
}

bool PassesFilter(const MSG& m, HWND filter, UINT first, UINT last) {
  // A window filter also lets through messages for its children, but not thread messages, whose
  // hwnd is 0.
  if (filter && !IsDescendantOrSelf(m.hwnd, filter)) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;  // a copy: the procedure may subclass or destroy its window
  auto& q = Q();
  ++q.dispatchDepth;
  // Restores the depth even when the procedure throws.
  struct Leave {
    ThreadQueue& q;
    ~Leave() { --q.dispatchDepth; }
  } leave{q};
  return CallWindowProc(proc, hwnd, msg, wParam, lParam);
}

void RunSentMessages() {
  auto& q = Q();
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard guard(q.lock);
      if (q.sent.empty()) return;
      s = q.sent.front();
      // Taken off the queue one at a time and run unlocked, because the procedure may send or
      // retrieve messages and so re-enter this function.
      q.sent.pop_front();
    }
    try {
      s->result.set_value(CallProc(s->hwnd, s->msg, s->wParam, s->lParam));
    } catch (...) {
      // The exception travels to the sender, whose get() rethrows it; without a value or an
      // exception the sender would go on waiting.
      s->result.set_exception(std::current_exception());
    }
  }
}

std::optional<MSG> TakePosted(HWND filter, UINT first, UINT last, bool remove) {
  auto& q = Q();
  std::lock_guard guard(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!PassesFilter(*it, filter, first, last)) continue;
    MSG m = *it;
    if (remove) q.posted.erase(it);
    return m;
  }
  return std::nullopt;
}

std::optional<MSG> TakeQuit(UINT first, UINT last, bool remove) {
  auto& q = Q();
  std::lock_guard guard(q.lock);
  if (!q.quit) return std::nullopt;
  // Quit is a flag rather than a queued message, so it shows up only once no matching posted
  // message is left. A range that excludes WM_QUIT hides it, but a window filter does not.
  if (!(first == 0 && last == 0) && !(WM_QUIT >= first && WM_QUIT <= last)) return std::nullopt;
  MSG m;
  m.message = WM_QUIT;
  m.wParam = static_cast<WPARAM>(q.quitCode);
  if (remove) q.quit = false;
  return m;
}

std::optional<MSG> TakePaint(HWND filter, UINT first, UINT last) {
  auto me = std::this_thread::get_id();
  for (const auto& w : AllWindowRecords()) {
    // WM_PAINT is made up from the window's pending state, not stored. Retrieving it does not
    // clear that state, so the window keeps yielding WM_PAINT until it is validated.
    if (w->thread != me || w->destroyed || !w->invalidPending || !IsWindowVisible(w->hwnd)) continue;
    MSG m;
    m.hwnd = w->hwnd;
    m.message = WM_PAINT;
    if (PassesFilter(m, filter, first, last)) return m;
  }
  return std::nullopt;
}

std::optional<MSG> TakeTimer(HWND filter, UINT first, UINT last, bool remove) {
  auto& q = Q();
  MSG probe;
  probe.message = WM_TIMER;
  DWORD now = GetTickCount();
  auto accept = [&](HWND h) {
    probe.hwnd = h;
    return PassesFilter(probe, filter, first, last);
  };
  std::optional<TimerTable::Due> due;
  {
    std::lock_guard guard(q.lock);
    if (!remove) {
      // Peeking takes from a copy, so the due timer stays due in the real table.
      TimerTable copy = q.timers;
      due = copy.take(now, accept);
    } else {
      due = q.timers.take(now, accept);
    }
  }
  if (!due) return std::nullopt;
  MSG m;
  m.hwnd = due->hwnd;
  m.message = WM_TIMER;
  m.wParam = due->id;
  // Only marks that a callback exists; DispatchMessage looks up the callback itself by window and
  // id.
  m.lParam = due->proc ? 1 : 0;
  return m;
}

class QueueIdleWait : public IdleWait {
 public:
  QueueIdleWait(DWORD timeout, HWND modal) : timeout_(timeout), modal_(modal) {}
  DWORD timeoutMs() const override { return timeout_; }
  HWND modalWindow() const override { return modal_; }
  bool waitForPost(DWORD realMs) override {
    auto& q = Q();
    std::unique_lock guard(q.lock);
    // Checked under the lock before sleeping, so work that arrived just before the wait is not
    // missed. With a time limit, false means it ran out with none of these pending.
    auto ready = [&] {
      return !q.posted.empty() || !q.sent.empty() || q.quit || q.sessionEndRequest != 0;
    };
    if (realMs == INFINITE_WAIT) {
      q.arrived.wait(guard, ready);
      return true;
    }
    return q.arrived.wait_for(guard, std::chrono::milliseconds(realMs), ready);
  }

 private:
  DWORD timeout_;
  HWND modal_;
};

// The window of this thread's innermost modal loop, passed to the host with each idle wait.
thread_local HWND tModalWindow = 0;

// One step of retrieval; with `wait` it blocks until a message can be returned.
// A modal loop passes `stop`: the wait ends without a message once it holds.
bool NextMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove, bool wait,
                 const std::function<bool()>* stop = nullptr) {
  for (;;) {
    // Tested on each pass, because the host poll or a sent message can finish the modal loop
    // without any message being returned.
    if (stop && (*stop)()) return false;
    CurrentHost().poll();
    RunSentMessages();
    RunPendingSessionEnd(Q());
    std::optional<MSG> m = TakePosted(filter, first, last, remove);
    if (!m) m = TakeQuit(first, last, remove);
    if (!m) m = TakePaint(filter, first, last);
    if (!m) m = TakeTimer(filter, first, last, remove);
    if (m) {
      auto& q = Q();
      // Paint, timer and quit messages are built without a time, so they are stamped here.
      if (m->time == 0) m->time = GetTickCount();
      q.lastMessageTime = m->time;
      // Only on removal, so a message peeked first and fetched later is noted once.
      if (remove) NoteInputMessage(*m);
      *out = *m;
      return true;
    }
    if (!wait) return false;
    DWORD timeout = INFINITE_WAIT;
    {
      auto& q = Q();
      std::lock_guard guard(q.lock);
      // Limits the idle wait to the next timer, which nothing would otherwise announce when it
      // falls due.
      if (auto next = q.timers.untilNext(GetTickCount())) timeout = *next;
    }
    QueueIdleWait idle(timeout, tModalWindow);
    CurrentHost().idle(idle);
  }
}

bool InputForDisabledWindow(const MSG& m) {
  // Only mouse and keyboard input is held back; paints, timers and commands still reach a disabled
  // window.
  if (!IsMouseMessage(m.message) && !IsKeyboardMessage(m.message)) return false;
  if (!m.hwnd) return false;
  return !IsWindowEnabled(TopLevelWindowOf(m.hwnd)) || !IsWindowEnabled(m.hwnd);
}

}  // namespace

BOOL GetMessage(MSG* msg, HWND filter, UINT first, UINT last) {
  NextMessage(msg, filter, first, last, true, true);
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT remove) {
  return NextMessage(msg, filter, first, last, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL WaitMessage() {
  MSG m;
  // Does not remove the message, so the next GetMessage or PeekMessage still finds it.
  NextMessage(&m, 0, 0, 0, false, true);
  return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) return BroadcastPost(msg, wParam, lParam) ? TRUE : FALSE;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  if (hwnd == 0) return Q().post(m) ? TRUE : FALSE;
  auto w = FindWindowRecord(hwnd);
  if (w) {
    if (w->destroyed) return FALSE;
    return w->queue->post(m) ? TRUE : FALSE;
  }
  // An unknown handle from this process's own slot is a window that no longer exists; only handles
  // of other slots go to the bus.
  if (ProcessSlotOfWindow(hwnd) == LocalProcessSlot()) return FALSE;
  return BusPostToWindow(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : GetLocalTopLevelWindows()) SendMessage(h, msg, wParam, lParam);
    BroadcastPostToOthers(msg, wParam, lParam);
    return 0;
  }
  auto w = FindWindowRecord(hwnd);
  if (!w) {
    // A window of another process: the bus carries posts only.
    if (ProcessSlotOfWindow(hwnd) != LocalProcessSlot()) BusPostToWindow(hwnd, msg, wParam, lParam);
    return 0;
  }
  // On the window's own thread this is a plain call that passes ahead of everything posted.
  if (w->thread == std::this_thread::get_id()) return CallProc(hwnd, msg, wParam, lParam);
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wParam = wParam;
  s->lParam = lParam;
  auto result = s->result.get_future();
  {
    std::lock_guard guard(w->queue->lock);
    // The record is shared, since both the sender and the receiving thread use it until the result
    // is set.
    w->queue->sent.push_back(s);
  }
  w->queue->arrived.notify_all();
  CurrentHost().wake();
  // Serve messages sent to this thread meanwhile, so two threads sending to each other do
  // not deadlock.
  while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    RunSentMessages();
  }
  return result.get();
}

void PostQuitMessage(int exitCode) {
  auto& q = Q();
  {
    std::lock_guard guard(q.lock);
    // Calling this again before the quit is retrieved just replaces the exit code.
    q.quit = true;
    q.quitCode = exitCode;
  }
  q.arrived.notify_all();
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (InputForDisabledWindow(*msg)) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC proc;
    {
      auto& q = Q();
      std::lock_guard guard(q.lock);
      // Looked up at dispatch time, as the timer may have been killed since the message was
      // retrieved; with no callback left the message goes to the window procedure. It is called
      // unlocked so that it can set or kill timers.
      proc = q.timers.procOf(msg->hwnd, msg->wParam);
    }
    if (proc) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  uint32_t ch = msg->chr ? msg->chr : CharacterOfKey(static_cast<UINT>(msg->wParam));
  if (ch == 0) return FALSE;
  MSG c = *msg;
  c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  c.wParam = ch;
  c.chr = 0;
  auto& q = Q();
  {
    std::lock_guard guard(q.lock);
    // Put at the front so that the character follows its own key press, ahead of keys already
    // waiting.
    q.posted.push_front(c);
  }
  return TRUE;
}

DWORD GetMessageTime() { return Q().lastMessageTime; }

DWORD GetTickCount() { return CurrentHost().tickCount(); }

int GetDispatchDepth() { return Q().dispatchDepth; }

int GetModalDepth() { return Q().modalDepth; }

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue = CurrentThreadQueue();
  if (hwnd) {
    auto w = FindWindowRecord(hwnd);
    if (!w || w->destroyed) return 0;
    // A window's timer lives in the queue of the window's thread, so WM_TIMER arrives there
    // whichever thread sets it.
    queue = w->queue;
  }
  uintptr_t result;
  {
    std::lock_guard guard(queue->lock);
    result = queue->timers.set(hwnd, id, elapseMs, std::move(proc), GetTickCount());
  }
  queue->arrived.notify_all();
  CurrentHost().wake();
  // 0 means failure, so a window timer whose id is 0 reports 1 instead.
  return hwnd ? (result ? result : 1) : result;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
  std::shared_ptr<ThreadQueue> queue = CurrentThreadQueue();
  if (hwnd) {
    auto w = FindWindowRecord(hwnd);
    if (!w) return FALSE;
    queue = w->queue;
  }
  std::lock_guard guard(queue->lock);
  return queue->timers.kill(hwnd, id) ? TRUE : FALSE;
}

void KillTimersOfWindow(HWND hwnd) {
  // The record leads to the queue, so this has to run while the window can still be looked up.
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  std::lock_guard guard(w->queue->lock);
  w->queue->timers.killWindow(hwnd);
}

bool RunModalLoop(HWND modalWindow, const std::function<bool()>& done) {
  auto& q = Q();
  ++q.modalDepth;
  HWND outerModal = tModalWindow;
  tModalWindow = modalWindow;
  // Puts back the outer loop's depth and window on every way out, which lets modal loops nest.
  struct Leave {
    ThreadQueue& q;
    HWND outer;
    ~Leave() {
      --q.modalDepth;
      tModalWindow = outer;
    }
  } leave{q, outerModal};
  while (!done()) {
    MSG m;
    // False means that `done` now holds, so the loop condition ends the loop.
    if (!NextMessage(&m, 0, 0, 0, true, true, &done)) continue;
    if (m.message == WM_QUIT) {
      // Retrieval cleared the quit flag; raising it again with the same code lets the enclosing
      // loops end too.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    if (modalWindow && IsWindow(modalWindow) && IsDialogMessage(modalWindow, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return true;
}

int RunMessageLoop(HWND accelWindow, HACCEL accel, HWND idleWindow) {
  MSG m;
  for (;;) {
    if (idleWindow) {
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        // While the queue is empty the idle window gets WM_USER over and over. Once it is
        // destroyed, clearing the handle switches the loop to the blocking GetMessage.
        if (!IsWindow(idleWindow)) idleWindow = 0;
        else SendMessage(idleWindow, WM_USER, 0, 0);
        continue;
      }
      // PeekMessage returns TRUE for WM_QUIT as well, so this branch has to test for it.
      if (m.message == WM_QUIT) break;
    } else if (!GetMessage(&m)) {
      break;
    }
    // Accelerators come before the modeless dialog and before translation, so a shortcut key
    // produces no WM_CHAR.
    if (accel && TranslateAccelerator(accelWindow, accel, &m)) continue;
    HWND modeless = GetModelessDialog();
    if (modeless && IsDialogMessage(modeless, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return static_cast<int>(m.wParam);
}

}  // namespace ui
