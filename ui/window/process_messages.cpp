// Dispatching what the queue holds now.
#include "ui/window/process_messages.h"

#include "ui/window/message_queue.h"

namespace ui {

void ProcessMessages() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

}  // namespace ui
