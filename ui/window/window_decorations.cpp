// Window scroll bars and tool tips (see window_decorations.h): the bars a window of the
// program's own class gets from WS_HSCROLL and WS_VSCROLL take room from its client area.
#include "ui/window/window_decorations.h"

#include "ui/window/controls.h"
#include "ui/window/host.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window_registry.h"

namespace ui {

bool HasWindowScrollBar(const WindowRecord& w, int bar) {
  const DWORD style = bar == SB_HORZ ? DWORD{WS_HSCROLL} : DWORD{WS_VSCROLL};
  // The built-in controls that scroll (list boxes, edit fields) draw their own bars.
  return (w.style & style) && KindOfControl(w.hwnd) == ControlKind::None;
}

SIZE ScrollBarRoom(const WindowRecord& w) {
  return SIZE{HasWindowScrollBar(w, SB_VERT) ? GetSystemMetrics(SM_CXVSCROLL) : 0,
              HasWindowScrollBar(w, SB_HORZ) ? GetSystemMetrics(SM_CYHSCROLL) : 0};
}

bool GetWindowScrollBarRect(HWND hwnd, int bar, RECT* out) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !out || (bar != SB_HORZ && bar != SB_VERT) || !HasWindowScrollBar(*w, bar)) return false;
  RECT client;
  GetClientRect(hwnd, &client);
  *out = bar == SB_HORZ ? RECT{0, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)}
                        : RECT{client.right, 0, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  return true;
}

void SetWindowToolTip(HWND hwnd, const std::string& tip) {
  auto w = FindWindowRecord(hwnd);
  if (!w || w->toolTip == tip) return;
  w->toolTip = tip;
  CurrentHost().windowChanged(hwnd);
}

std::string GetWindowToolTip(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w ? w->toolTip : std::string();
}

}  // namespace ui
