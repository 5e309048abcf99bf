// Dispatching what the queue holds now.
#include "ui/window/process_messages.h"

#include <thread>

#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_registry.h"

namespace ui {

// Drains the current thread's queue without waiting, or paints just its invalid windows.
void ProcessMessages() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Posted again for the outer loop; the return is needed, since another peek would fetch the
      // same WM_QUIT endlessly.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

void PaintWindows() {
  CurrentHost().poll();
  const std::thread::id me = std::this_thread::get_id();
  for (const WindowPtr& w : AllWindowRecords()) {
    if (w->thread != me || w->destroyed || !w->invalidPending) continue;
    UpdateWindow(w->hwnd);  // paints only a visible window
  }
}

}  // namespace ui
