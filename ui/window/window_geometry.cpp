// Window geometry and placement: rectangles, coordinate conversion, moving and sizing,
// showing, minimising, maximising, restoring, topmost, enabling; WM_MOVE and WM_SIZE.
#include <algorithm>

#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window_registry.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

// Screen position of a window's outer top-left corner.
POINT OuterOrigin(const WindowRecord& w) {
  // A child's rect is relative to its parent's client area, so the parent's client origin is
  // added. ClientToScreen calls back into this function for the parent, which climbs the chain
  // until a top-level window ends it. With a parent at (100,50), client offset (4,24) and a child
  // at (10,10), the result is (114,84).
  POINT p{w.rect.left, w.rect.top};
  if (!IsTopLevel(w)) {
    POINT parentClient{0, 0};
    ClientToScreen(w.parent, &parentClient);
    p.x += parentClient.x;
    p.y += parentClient.y;
  }
  return p;
}

SIZE ClientSize(const WindowRecord& w) {
  POINT off = ClientOffset(w);
  // The horizontal client offset doubles as the frame thickness on the left, right and bottom;
  // only the top uses off.y. A 200x100 window with offset (4,24) and no scroll bars has a 192x72
  // client. Windows smaller than their frame get 0, not a negative size.
  int frame = off.x;
  const SIZE bars = ScrollBarRoom(w);
  return SIZE{std::max(0, w.rect.width() - 2 * frame - bars.cx), std::max(0, w.rect.height() - off.y - frame - bars.cy)};
}

WPARAM SizeKind(const WindowRecord& w) {
  if (w.showState == SW_SHOWMINIMIZED) return SIZE_MINIMIZED;
  if (w.showState == SW_SHOWMAXIMIZED) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

void SetOuterRect(HWND hwnd, const RECT& r) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  bool sized = r.width() != w->rect.width() || r.height() != w->rect.height();
  // Stored before anyone is told, because NotifyGeometry and the handlers it reaches read the
  // rectangle back from the record. The old values must be compared first.
  w->rect = r;
  if (moved || sized) {
    CurrentHost().windowChanged(hwnd);
    NotifyGeometry(hwnd, moved, sized);
  }
}

RECT MaximizedRect() {
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work);
  int fx = GetSystemMetrics(SM_CXFRAME);
  int fy = GetSystemMetrics(SM_CYFRAME);
  // Grown by the frame on each side, so the frame falls outside the work area: a 1920x1040 area at
  // the origin with a frame of 4 gives (-4,-4,1924,1044).
  return RECT{work.left - fx, work.top - fy, work.right + fx, work.bottom + fy};
}

}  // namespace

void NotifyGeometry(HWND hwnd, bool moved, bool sized) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  if (sized) {
    SIZE s = ClientSize(*w);
    // Only the message reports 0x0 for a minimised window; the store is sized through
    // GetClientRect, which still works from the record's rectangle.
    if (w->showState == SW_SHOWMINIMIZED) s = SIZE{0, 0};
    ResizeWindowSurface(hwnd);  // the store has the new size when WM_SIZE arrives
    SendMessage(hwnd, WM_SIZE, SizeKind(*w), MAKELPARAM(s.cx, s.cy));
  }
  if (moved) {
    // WM_MOVE carries the client origin, not the outer corner, in the same coordinates as the
    // record: screen for top-level windows, parent client for children. The rectangle is read
    // after WM_SIZE was handled, so a move made by that handler is included.
    POINT p = ClientOffset(*w);
    p.x += w->rect.left;
    p.y += w->rect.top;
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
  }
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !out) return FALSE;
  POINT o = OuterOrigin(*w);
  *out = RECT{o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !out) return FALSE;
  SIZE s = ClientSize(*w);
  *out = RECT{0, 0, s.cx, s.cy};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = OuterOrigin(*w);
  POINT off = ClientOffset(*w);
  pt->x += o.x + off.x;
  pt->y += o.y + off.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  POINT origin{0, 0};
  // Converting (0,0) gives the client origin on screen; subtracting it reverses ClientToScreen.
  if (!ClientToScreen(hwnd, &origin)) return FALSE;
  pt->x -= origin.x;
  pt->y -= origin.y;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  RECT r{x, y, x + width, y + height};
  // While minimised or maximised, the restore rectangle is left alone, so a move in that state
  // does not change where the window returns to.
  if (w->showState == SW_SHOWNORMAL) w->normalRect = r;
  SetOuterRect(hwnd, r);
  if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  UINT flags) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) r = RECT{x, y, x + r.width(), y + r.height()};
  // Must follow the move: right and bottom are measured from the left and top just chosen.
  if (!(flags & SWP_NOSIZE)) r.right = r.left + cx, r.bottom = r.top + cy;
  if (w->showState == SW_SHOWNORMAL) w->normalRect = r;
  SetOuterRect(hwnd, r);
  // SW_SHOWNA matches no case in ShowWindow's switch, so a minimised or maximised window keeps its
  // state.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // SetOuterRect reports only a changed rectangle; this call also covers a change of the topmost
  // style alone.
  CurrentHost().windowChanged(hwnd);
  return TRUE;
}

bool IsTopmost(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

namespace {

// The system command that does a show command to a window of another process.
BOOL ShowRemoteWindow(HWND hwnd, int command) {
  static constexpr std::pair<int, WPARAM> kCommands[] = {
      {SW_MINIMIZE, SC_MINIMIZE}, {SW_SHOWMINIMIZED, SC_MINIMIZE}, {SW_SHOWMINNOACTIVE, SC_MINIMIZE},
      {SW_MAXIMIZE, SC_MAXIMIZE}, {SW_RESTORE, SC_RESTORE},         {SW_SHOWNORMAL, SC_RESTORE}};
  // A handle of this process without a record has nothing to show. For other processes the command
  // is posted, so the previous visibility is unknown and the result is FALSE even when a command
  // was sent.
  if (ProcessSlotOfWindow(hwnd) == LocalProcessSlot()) return FALSE;
  for (const auto& [show, sc] : kCommands) {
    if (show == command) PostMessage(hwnd, WM_SYSCOMMAND, sc, 0);
  }
  return FALSE;
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int command) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return ShowRemoteWindow(hwnd, command);
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (command == SW_HIDE) {
    if (wasVisible) {
      w->style &= ~WS_VISIBLE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      CurrentHost().windowChanged(hwnd);
    }
    return wasVisible;
  }
  if (!wasVisible) {
    w->style |= WS_VISIBLE;
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Commands not listed below keep the current state and affect visibility only.
  int target = w->showState;
  switch (command) {
    case SW_SHOWMINIMIZED: case SW_MINIMIZE: case SW_SHOWMINNOACTIVE: target = SW_SHOWMINIMIZED; break;
    case SW_SHOWMAXIMIZED: target = SW_SHOWMAXIMIZED; break;
    case SW_SHOWNORMAL: case SW_RESTORE: target = SW_SHOWNORMAL; break;
    default: break;
  }
  if (target != w->showState) {
    // Saved only when leaving the normal state; going from minimised to maximised must not
    // overwrite the restore rectangle.
    if (w->showState == SW_SHOWNORMAL) w->normalRect = w->rect;
    w->showState = target;
    RECT r = target == SW_SHOWMAXIMIZED ? MaximizedRect() : w->normalRect;
    bool moved = r.left != w->rect.left || r.top != w->rect.top;
    w->rect = r;
    CurrentHost().windowChanged(hwnd);
    // Passed as sized even if the dimensions are equal, since WM_SIZE also tells the window its
    // new state. Minimising from normal keeps the rectangle, for example.
    NotifyGeometry(hwnd, moved, true);
  } else {
    CurrentHost().windowChanged(hwnd);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !(w->style & WS_VISIBLE)) return FALSE;
  // A child counts as visible only if its whole parent chain is.
  return w->parent ? IsWindowVisible(w->parent) : TRUE;
}

BOOL IsIconic(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && w->showState == SW_SHOWMINIMIZED ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && w->showState == SW_SHOWMAXIMIZED ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !out) return FALSE;
  out->showCmd = static_cast<UINT>(w->showState);
  out->rcNormalPosition = w->showState == SW_SHOWNORMAL ? w->rect : w->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT& wp) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  w->normalRect = wp.rcNormalPosition;
  // Needed before ShowWindow, which does not move a window already in the normal state and, when
  // leaving that state, copies the current rectangle over normalRect.
  if (w->showState == SW_SHOWNORMAL) SetOuterRect(hwnd, wp.rcNormalPosition);
  ShowWindow(hwnd, static_cast<int>(wp.showCmd));
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // TRUE for an enabled window or FALSE for a disabled one sends no WM_ENABLE. The result is the
  // earlier disabled state, not success.
  if (enable == !wasDisabled) return wasDisabled;
  if (enable) w->style &= ~WS_DISABLED;
  else w->style |= WS_DISABLED;
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  CurrentHost().windowChanged(hwnd);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetRect(RECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL PtInRect(const RECT& r, POINT pt) {
  // Right and bottom are exclusive: (0,0,10,10) contains (9,9) but not (10,10).
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom ? TRUE : FALSE;
}

BOOL IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Disjoint inputs give crossed edges, such as left 20 and right 10; these become an all-zero
  // rectangle.
  if (r.empty()) r = RECT{};
  // Written last from a local, so out may be one of the inputs, as ScrollWindow does.
  if (out) *out = r;
  return r.empty() ? FALSE : TRUE;
}

BOOL UnionRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r;
  // An empty input is skipped; otherwise a zero rectangle would stretch the union to the origin.
  // InvalidateRect relies on this for its first invalid area.
  if (a.empty()) r = b;
  else if (b.empty()) r = a;
  else r = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  if (out) *out = r;
  return r.empty() ? FALSE : TRUE;
}

BOOL OffsetRect(RECT* r, int32_t dx, int32_t dy) {
  if (!r) return FALSE;
  r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
  return TRUE;
}

}  // namespace ui
