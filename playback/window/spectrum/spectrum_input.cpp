// The spectrum pane under keys and mouse (see spectrum_input.h).
#include "playback/window/spectrum/spectrum_input.h"

#include <algorithm>

#include "playback/spectrum/frequency_cursor.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Turns keys and mouse events into moves of the frequency cursor and the level line, then redraws
// the pane. Keys act only while SpectrumFocused holds, and those that scroll post WM_HSCROLL to
// the window, so keys and the bar itself share one path. A drag is held together by paneDrag: the
// press sets it and captures the mouse, moves place the lines, and the release compares them with
// the positions saved at the press before it sets paneDrag back to 0.
bool ScrollLockOn() { return (ui::GetKeyState(ui::VK_SCROLL) & 1) != 0; }

// A command for the pane's scroll bar, as the bar itself would send it.
void PostPaneScroll(PlaybackProgram& p, ui::HWND window, int code) {
  ui::PostMessage(window, ui::WM_HSCROLL, static_cast<ui::WPARAM>(code), static_cast<ui::LPARAM>(p.paneScrollBar));
}

// The cursor and level line for a pointer in the pane or its dB margin.
void PlaceAtPointer(PlaybackProgram& p, int x, int y) {
  SpectrumPane& pane = p.spectrum;
  SpectrumView& v = pane.state.view;
  const ui::Rect r = SpectrumPaneRect(p);
  if (pane.paneDrag == 2) {
    // In a pane of 200 rows the line stays within 0 .. 199, so a pointer 50 rows below the pane
    // gives 199. The inner max keeps the clamp's bounds in order when the pane has no rows.
    v.levelRow = std::clamp(y - r.top, 0, std::max(0, r.height() - 1));
    return;
  }
  v.cursorX = FrequencyCursorColumn(v, r.width(), x - r.left);
  PutLevelOnTrace(p);
}

}  // namespace

bool SpectrumKeyDown(PlaybackProgram& p, ui::HWND window, ui::WPARAM key) {
  SpectrumPane& pane = p.spectrum;
  SpectrumView& v = pane.state.view;
  if (!SpectrumFocused(p)) return false;
  switch (key) {
    case ui::VK_PRIOR:
    case ui::VK_NEXT:
      if (!v.scrollBarShown) return false;  // the main view pages
      PostPaneScroll(p, window, key == ui::VK_PRIOR ? ui::SB_PAGEUP : ui::SB_PAGEDOWN);
      return true;
    case ui::VK_HOME:
    case ui::VK_END:
      if (MoveFrequencyCursor(v, pane.state.points, SpectrumPaneSizeOf(p).width,
                              key == ui::VK_HOME ? -v.scrollMax : v.scrollMax, ScrollLockOn())) {
        PutLevelOnTrace(p);
        RedrawSpectrum(p, window);
      }
      return true;
    case ui::VK_LEFT:
    case ui::VK_RIGHT:
      // With the bar shown, the arrows scroll if the Data Cursor is off or Scroll Lock is on; with
      // the Data Cursor on and Scroll Lock off they step the cursor. Without a bar they step it in
      // either case.
      if (v.scrollBarShown && (!p.dataCursor || ScrollLockOn())) {
        PostPaneScroll(p, window, key == ui::VK_LEFT ? ui::SB_LINEUP : ui::SB_LINEDOWN);
      } else if (StepFrequencyCursor(v, pane.state.points, SpectrumPaneSizeOf(p).width, key == ui::VK_LEFT ? -1 : 1)) {
        PutLevelOnTrace(p);
        RedrawSpectrum(p, window);
      }
      return true;
    default:
      return false;
  }
}

void StepLevelLine(PlaybackProgram& p, ui::HWND window, int rows) {
  SpectrumView& v = p.spectrum.state.view;
  if (!SpectrumFocused(p) || v.levelRow == kNoPosition) return;
  const int row = std::clamp(v.levelRow + rows, 0, std::max(0, SpectrumPaneRect(p).height() - 1));
  if (row == v.levelRow) return;
  v.levelRow = row;
  RedrawSpectrum(p, window);
}

bool OnSpectrumPanePress(PlaybackProgram& p, ui::HWND window, int x, int y) {
  SpectrumPane& pane = p.spectrum;
  const ui::Rect r = SpectrumPaneRect(p);
  if (!SpectrumShown(p) || r.height() < 2 || y < r.top || y >= r.bottom || x < 0) return false;
  // Noted before the Data Cursor is switched on below: the release switches it off only if it was
  // on already, so the click that turns it on does not turn it off again.
  pane.dataCursorBefore = p.dataCursor;
  if (!p.dataCursor) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    p.dataCursor = true;
    ToggleCursorLines(p, window, 7);
  }
  ui::SetCapture(window);
  pane.paneDrag = x < r.left ? 2 : 1;  // the dB margin holds the level line
  // Both positions are saved before PlaceAtPointer moves them, and paneDrag is set before that
  // call because it decides which line moves.
  pane.pressCursorX = pane.state.view.cursorX;
  pane.pressLevelRow = pane.state.view.levelRow;
  PlaceAtPointer(p, x, y);
  pane.paneFocus = true;
  RedrawSpectrum(p, window);
  return true;
}

bool OnSpectrumPaneMove(PlaybackProgram& p, ui::HWND window, int x, int y) {
  if (p.spectrum.paneDrag == 0) return false;
  if (SpectrumShown(p)) {
    PlaceAtPointer(p, x, y);
    RedrawSpectrum(p, window);
  }
  return true;
}

bool OnSpectrumPaneRelease(PlaybackProgram& p, ui::HWND window, int x, int y) {
  SpectrumPane& pane = p.spectrum;
  if (pane.paneDrag == 0) return false;
  ui::ReleaseCapture();
  if (SpectrumShown(p)) PlaceAtPointer(p, x, y);
  const SpectrumView& v = pane.state.view;
  // Only the dragged line's own coordinate counts, and it must be compared while paneDrag still
  // tells which one that is.
  const bool unchanged = pane.paneDrag == 2 ? v.levelRow == pane.pressLevelRow : v.cursorX == pane.pressCursorX;
  pane.paneDrag = 0;
  // A plain click with the Data Cursor on switches it off.
  if (pane.dataCursorBefore && unchanged) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    p.dataCursor = false;
    ToggleCursorLines(p, window, 7);
  }
  if (SpectrumShown(p)) RedrawSpectrum(p, window);
  RefreshTitleAndMenus(p);
  return true;
}

}  // namespace kx::pb
