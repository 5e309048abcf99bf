// Test support: the program's main window procedure on a real window (no device), with two
// enabled +-10 V channels shown in two strips and the live display laid out by a first paint.
// Mouse messages and commands go through the window procedure; the window's surface can be
// compared before and after.
#pragma once

#include <cstdint>
#include <vector>

#include "acquisition/menu/program_menu.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/view/program_display.h"
#include "acquisition/window/main_window.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq::test {

// The commands (WM_COMMAND) posted to the thread's windows, taken off the queue.
inline std::vector<ui::UINT> TakePostedCommands() {
  std::vector<ui::UINT> commands;
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    if (msg.message == ui::WM_COMMAND) commands.push_back(static_cast<ui::UINT>(msg.wParam & 0xFFFF));
  }
  return commands;
}

// A window of the program's class style and menu whose procedure is the program's for every
// message but the creation (no device to start here).
inline ui::HWND CreateProgramWindow(const char* className, int width, int height) {
  RegisterMenuTemplates();
  ui::WNDCLASS wc;
  wc.style = ui::CS_OWNDC | ui::CS_DBLCLKS;
  wc.lpszClassName = className;
  wc.lpszMenuName = "KX361AC";
  wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
    return m == ui::WM_CREATE ? 0 : MainWindowProc(w, m, wp, lp);
  };
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  return ui::CreateWindow(className, "KX-361 Acquisition", ui::WS_OVERLAPPEDWINDOW, 0, 0, width, height, 0, 0);
}

class LiveWindowRig {
 public:
  LiveWindowRig() {
    s = &NewProgram();
    window = CreateProgramWindow("KX361AC-live", 640, 480);
    s->mainWindow = window;
    s->menu = ui::GetMenu(window);
    for (unsigned c : {0u, 1u}) {
      s->enabled[c] = true;
      s->scanOrder.push_back(c);
      ChannelRecord& r = s->channels[c];
      r.displayScale = 1.0f;
      r.displayOffset = 0.0f;
      r.calSlope = 10.0f / 8192;
      r.calIntercept = 0.0f;
    }
    s->header.screenFormat = 1;
    s->header.slotsAndGrid = 1;
    s->header.stripCount = 2;
    s->header.waveformChannels[0] = 0;
    s->header.waveformChannels[1] = 1;
    s->header.selectedWaveform = 255;
    s->header.compressionSetting = 1;
    s->header.rateDivisor = 1;
    s->calibration.currentChannel = -1;
    ui::ShowWindow(window, ui::SW_SHOW);
    ui::InvalidateRect(window, nullptr, true);
    Paint();
  }
  ~LiveWindowRig() {
    if (ui::IsWindow(window)) ui::DestroyWindow(window);
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    NewProgram();
  }

  // Runs the pending paint (the display lays itself out at its first one).
  void Paint() { ui::UpdateWindow(window); }
  const DisplaySettings& display() const { return s->display->display.settings(); }
  const PlotLayout& layout() const { return display().layout; }
  // Window rows of strip `strip`.
  int top(int strip) const { return layout().plotTop + display().waveforms.strip[strip].top; }
  int middle(int strip) const { return layout().plotTop + display().waveforms.strip[strip].middle; }
  int bottom(int strip) const { return layout().plotTop + display().waveforms.strip[strip].bottom; }
  int plotX(int dx) const { return layout().labelWidth + dx; }

  void Send(ui::UINT message, int x, int y) {
    ui::SendMessage(window, message, 0, static_cast<ui::LPARAM>(((y & 0xFFFF) << 16) | (x & 0xFFFF)));
  }
  // Selects waveform k with a left press on its label (a press on the selected one would zoom
  // it), then paints.
  void Select(int k) {
    if (s->header.selectedWaveform != k) {
      Send(ui::WM_LBUTTONDOWN, 4, middle(k));
      Send(ui::WM_LBUTTONUP, 4, middle(k));
    }
    Paint();
  }
  std::vector<std::uint32_t> Pixels() const {
    const ui::Surface* surface = ui::GetWindowSurface(window, false);
    if (surface == nullptr) return {};
    std::vector<std::uint32_t> out;
    for (int y = 0; y < surface->height(); ++y) {
      const std::uint32_t* row = surface->row32(y);
      out.insert(out.end(), row, row + surface->width());
    }
    return out;
  }
  bool Grayed(ui::UINT command) const {
    return (ui::GetMenuState(s->menu, command, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0;
  }
  bool Checked(ui::UINT command) const {
    return (ui::GetMenuState(s->menu, command, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }
  std::vector<ui::UINT> PostedCommands() { return TakePostedCommands(); }

  MessageRig messages;
  ProgramState* s = nullptr;
  ui::HWND window = 0;
};

}  // namespace kx::acq::test
