// The splash window.
#include "acquisition/window/splash_window.h"

#include "acquisition/window/splash_paint.h"
#include "platform/ticks.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::acq {

// Shows a splash over the parent window and blocks the caller until its time is up. ShowSplash
// creates a static child, puts this procedure in front of the static one, forces one paint and
// then sleeps in short steps before destroying the child.
ui::LRESULT SplashWndProc(const ui::WNDPROC& staticProc, ui::HWND window, ui::UINT message,
                          ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message != ui::WM_PAINT) return ui::CallWindowProc(staticProc, window, message, wParam, lParam);
  ui::PAINTSTRUCT ps;
  ui::DC* dc = ui::BeginPaint(window, &ps);
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  if (dc) PaintSplash(*dc, client);
  // Runs even without a DC, since each BeginPaint needs its EndPaint.
  ui::EndPaint(window, &ps);
  return 0;
}

void ShowSplash(ui::HWND parent) {
  const ui::HWND splash = ui::CreateWindow("static", "", ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_WHITERECT,
                                           kSplashX, kSplashY, kSplashWidth, kSplashHeight, parent, 0);
  if (!splash) return;
  // The old procedure is known only once SubclassWindow returns, after the lambda is made; the
  // shared pointer lets it be filled in later and live as long as the lambda.
  auto staticProc = std::make_shared<ui::WNDPROC>();
  *staticProc = ui::SubclassWindow(splash, [staticProc](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) {
    return SplashWndProc(*staticProc, w, m, wp, lp);
  });
  ui::InvalidateRect(splash, nullptr, true);
  // Paints at once: the wait below handles no messages, so a queued paint would come too late.
  ui::UpdateWindow(splash);
  // The real tick count (a test host may drive the window layer's clock).
  const plat::DWORD start = plat::GetTickCount();
  while (plat::GetTickCount() - start < kSplashMs) plat::Sleep(10);
  ui::DestroyWindow(splash);
}

}  // namespace kx::acq
