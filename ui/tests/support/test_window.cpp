// Test support: the handler-driven test window class.
#include "test_window.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ui/window/message_queue.h"
#include "ui/window/process_messages.h"

namespace ui::test {
namespace {

// Gives each test window its own handler although all share one window procedure. Messages arrive
// before CreateWindowEx has returned the handle, so CreateTestWindow parks the handler in Pending,
// and TestProc files it under the new handle at WM_NCCREATE and erases it at WM_NCDESTROY.
std::map<HWND, Handler>& Handlers() {
  static auto* h = new std::map<HWND, Handler>;
  return *h;
}

Handler& Pending() {
  static auto* p = new Handler;
  return *p;
}

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& handlers = Handlers();
  if (msg == WM_NCCREATE) handlers[hwnd] = Pending();
  // Works on a copy, so the handler still receives WM_NCDESTROY after its entry is erased, and may
  // destroy its own window while it runs.
  Handler h = handlers.count(hwnd) ? handlers[hwnd] : Handler{};
  if (msg == WM_NCDESTROY) handlers.erase(hwnd);
  LRESULT r = h ? h(hwnd, msg, wParam, lParam) : kDefault;
  return r == kDefault ? DefWindowProc(hwnd, msg, wParam, lParam) : r;
}

}  // namespace

HWND CreateTestWindow(Handler handler, const std::string& title, DWORD style, HWND owner, HMENU menu) {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpszClassName = "TestWindow";
    wc.lpfnWndProc = TestProc;
    wc.style = CS_DBLCLKS;
    return RegisterClass(wc) != 0;
  }();
  (void)registered;
  Pending() = std::move(handler);
  HWND h = CreateWindowEx(0, "TestWindow", title, style, 10, 10, 400, 300, owner, menu);
  Pending() = nullptr;
  return h;
}

bool MessageLog::contains(UINT m) const { return count(m) > 0; }

int MessageLog::count(UINT m) const {
  return static_cast<int>(std::count(messages.begin(), messages.end(), m));
}

void DrainMessages() { ProcessMessages(); }

}  // namespace ui::test
