// The end of the session (see session_end.h): the signal watcher hands the request to the main
// thread's queue; message retrieval on that thread asks the windows and ends the process when
// they agree.
#include "ui/window/session_end.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/termination_signals.h"
#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/thread_queue.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

struct MainThread {
  std::mutex lock;
  std::shared_ptr<ThreadQueue> queue;
};

MainThread& Main() {
  static MainThread* m = new MainThread;  // the watcher thread may use it to the very end
  return *m;
}

bool HasTopLevelWindows(const std::shared_ptr<ThreadQueue>& queue) {
  for (const auto& w : AllWindowRecords()) {
    if (IsTopLevel(*w) && !w->destroyed && w->queue == queue) return true;
  }
  return false;
}

LPARAM EndSessionFlags(plat::TerminationSignal signal) {
  return signal == plat::TerminationSignal::HangUp ? ENDSESSION_LOGOFF : 0;
}

// On the watcher thread.
void OnSignal(plat::TerminationSignal signal) {
  std::shared_ptr<ThreadQueue> queue;
  {
    std::lock_guard guard(Main().lock);
    queue = Main().queue;
  }
  if (!queue || !HasTopLevelWindows(queue)) plat::EndProcessBySignal(signal);
  {
    std::lock_guard guard(queue->lock);
    if (queue->sessionEndRunning || queue->sessionEndRequest != 0) return;
    queue->sessionEndRequest = static_cast<int>(signal);
  }
  queue->arrived.notify_all();
  CurrentHost().wake();
}

// On the main thread. A window procedure may open dialogs and boxes while it is asked.
void EndSession(plat::TerminationSignal signal) {
  LPARAM flags = EndSessionFlags(signal);
  std::vector<HWND> asked;
  bool mayEnd = true;
  for (HWND h : GetLocalTopLevelWindows()) {
    if (!IsWindow(h)) continue;
    asked.push_back(h);
    if (!SendMessage(h, WM_QUERYENDSESSION, 0, flags)) {
      mayEnd = false;
      break;
    }
  }
  for (HWND h : asked) {
    if (IsWindow(h)) SendMessage(h, WM_ENDSESSION, mayEnd ? TRUE : FALSE, flags);
  }
  if (mayEnd) plat::EndProcessBySignal(signal);
}

}  // namespace

void WatchSessionEnd() {
  {
    std::lock_guard guard(Main().lock);
    if (Main().queue) return;
    Main().queue = CurrentThreadQueue();
  }
  plat::WatchTerminationSignals(OnSignal);
}

void RunPendingSessionEnd(ThreadQueue& q) {
  int request;
  {
    std::lock_guard guard(q.lock);
    if (q.sessionEndRequest == 0 || q.sessionEndRunning) return;
    request = q.sessionEndRequest;
    q.sessionEndRequest = 0;
    q.sessionEndRunning = true;
  }
  struct Leave {
    ThreadQueue& q;
    ~Leave() {
      std::lock_guard guard(q.lock);
      q.sessionEndRunning = false;
    }
  } leave{q};
  EndSession(static_cast<plat::TerminationSignal>(request));
}

}  // namespace ui
