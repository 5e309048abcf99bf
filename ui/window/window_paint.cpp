// Invalid regions (kept as one bounding rectangle per window), WM_PAINT and WM_ERASEBKGND,
// and the painter through which hosts obtain a window's pixels.
#include "ui/draw/gdi_handles.h"
#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_registry.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

WindowPainter& Painter() {
  static WindowPainter* painter = new WindowPainter;
  return *painter;
}

}  // namespace

void SetWindowPainter(WindowPainter painter) { Painter() = std::move(painter); }
bool WindowPainterWasSet() { return static_cast<bool>(Painter()); }
const WindowPainter& GetWindowPainter() {
  static const WindowPainter* surfaces = new WindowPainter(PresentWindowSurface);
  return Painter() ? Painter() : *surfaces;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto w = FindWindowRecord(hwnd);
  if (!w || w->destroyed) return FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  RECT r = client;
  if (rect) IntersectRect(&r, *rect, client);
  if (r.empty() && rect) return TRUE;
  UnionRect(&w->invalid, w->invalidPending ? w->invalid : RECT{}, r);
  w->invalidPending = !w->invalid.empty();
  if (erase) w->eraseNeeded = true;
  CurrentHost().windowInvalidated(hwnd);
  CurrentHost().wake();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->invalid = RECT{};
    w->invalidPending = false;
    w->eraseNeeded = false;
    return TRUE;
  }
  // A validated rectangle that covers the whole invalid area clears it; a partial one keeps
  // the bounding rectangle (the region is approximated by its bounds).
  if (rect->left <= w->invalid.left && rect->top <= w->invalid.top &&
      rect->right >= w->invalid.right && rect->bottom >= w->invalid.bottom) {
    w->invalid = RECT{};
    w->invalidPending = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL /*erase*/) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  if (out) *out = w->invalidPending ? w->invalid : RECT{};
  return w->invalidPending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  if (w->invalidPending && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

namespace {

// Takes the invalid area of a window (validating it) and whether it asked for erasing.
RECT TakeInvalid(WindowRecord& w, bool* erase) {
  RECT r = w.invalidPending ? w.invalid : RECT{};
  *erase = w.eraseNeeded;
  w.invalid = RECT{};
  w.invalidPending = false;
  w.eraseNeeded = false;
  return r;
}

}  // namespace

DC* BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = FindWindowRecord(hwnd);
  if (!w || !ps) return nullptr;
  bool erase = false;
  ps->rcPaint = TakeInvalid(*w, &erase);
  ps->hdc = BeginPaintDC(hwnd, ps->rcPaint);
  ps->fErase = FALSE;
  if (erase) {
    ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
  }
  return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) EndPaintDC(hwnd, ps->hdc);
  CurrentHost().windowPainted(hwnd);
}

void DefaultPaint(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return;
  bool erase = false;
  const RECT area = TakeInvalid(*w, &erase);
  if (erase) {
    // A window that has nothing to erase with and has never drawn keeps no store: the host
    // shows its own background.
    DC* dc = (w->classBrush || w->store) ? BeginPaintDC(hwnd, area) : nullptr;
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (dc) EndPaintDC(hwnd, dc);
  }
  CurrentHost().windowPainted(hwnd);
}

LRESULT DefaultEraseBackground(const WindowRecord& w, DC* dc) {
  if (!w.classBrush || !dc) return 0;
  const Rect box = dc->getClipBox();
  const RECT r{box.left, box.top, box.right, box.bottom};
  return FillRect(dc, &r, w.classBrush) ? 1 : 0;
}

}  // namespace ui
