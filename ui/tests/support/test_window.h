// Test support: a window class whose procedure is a std::function the test sets, and a
// scripted host per test.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/host/scripted_host.h"
#include "ui/window/window.h"

namespace ui::test {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Registers (once) the class "TestWindow" and creates a top-level window whose messages go to
// `handler` (DefWindowProc when it is empty or answers with kDefault).
inline constexpr LRESULT kDefault = static_cast<LRESULT>(0x7EADBEEF);
HWND CreateTestWindow(Handler handler, const std::string& title = "Test",
                      DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND owner = 0, HMENU menu = 0);

// Records the messages a window receives (in order).
struct MessageLog {
  std::vector<UINT> messages;
  bool contains(UINT m) const;
  int count(UINT m) const;
};

// Runs queued messages until the queue is idle (nothing posted, no paint, no due timer).
void DrainMessages();

}  // namespace ui::test
