// The menu-less sync view.
#include "playback/window/program/sync_view.h"

#include "playback/window/program/view_calls.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

void Relayout(PlaybackProgram& p, ui::HWND window) {
  ResizeView(p, window);
  ui::InvalidateRect(window, nullptr, true);
  // Paints now rather than when the message loop gets to WM_PAINT.
  ui::UpdateWindow(window);
}

}  // namespace

void EnterSyncView(PlaybackProgram& p, ui::HWND window) {
  // Saved before the menu is detached, because LeaveSyncView needs the handle to put it back.
  if (p.menuBar == 0) p.menuBar = ui::GetMenu(window);
  // With compactState set but a menu attached again, the removal runs once more.
  if (ui::GetMenu(window) == 0 && p.display.layout.compactState) return;
  ui::SetMenu(window, 0);
  if (p.scrollBar) ui::ShowWindow(p.scrollBar, ui::SW_HIDE);
  p.metrics.menuHeight = 0;
  p.metrics.scrollHeight = 0;
  p.display.layout.scrollBarEnabled = false;
  p.display.layout.compactState = true;
  // A state of 1 becomes -1, which LeaveSyncView turns back into 1.
  if (p.syncState > 0) p.syncState -= 2;
  Relayout(p, window);
}

void LeaveSyncView(PlaybackProgram& p, ui::HWND window, bool end) {
  // Done ahead of the early return, so it takes effect even when compactState is not set.
  if (end) p.syncHidden = false;
  if (!p.display.layout.compactState) return;
  if (p.menuBar != 0) ui::SetMenu(window, p.menuBar);
  p.metrics.menuHeight = p.metrics.normalMenuHeight;
  p.metrics.scrollHeight = p.metrics.normalScrollHeight;
  p.display.layout.scrollBarEnabled = true;
  p.display.layout.compactState = false;
  if (p.syncState < 0) p.syncState += 2;
  Relayout(p, window);
}

}  // namespace kx::pb
