// Program entry and message loop.
#include "acquisition/window/program_entry.h"

#include "acquisition/view/window_fit.h"
#include "acquisition/window/help_setup.h"
#include "acquisition/window/main_window.h"
#include "acquisition/window/window_layout.h"
#include "ui/window/accelerator.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {

namespace {

void Dispatch(ui::HWND window, ui::HACCEL accel, const ui::MSG& msg) {
  if (msg.hwnd == window && accel && ui::TranslateAccelerator(window, accel, &msg)) return;
  ui::TranslateMessage(&msg);
  ui::DispatchMessage(&msg);
}

// The loop polls (and runs a display step on every idle turn) only with an update interval of 0
// while an acquisition is open and its display is not paused for want of a file (the data file's
// name as it is now, not the command line's); otherwise it waits for each message. The mode is
// chosen again after every message.
bool Polls(const ProgramState& s) {
  if (s.settings.updateInterval != 0 || !s.acquisitionOpen) return false;
  const bool fileSet = s.fileSizeBytes != 0 && !s.recording.dataFileName.empty();
  return !(s.graphicsPaused && !fileSet);
}

}  // namespace

int RunProgramLoop(ProgramState& s, ui::HWND window, ui::HACCEL accel) {
  ui::MSG msg;
  for (;;) {
    if (!Polls(s)) {
      if (!ui::GetMessage(&msg)) return static_cast<int>(msg.wParam);
      Dispatch(window, accel, msg);
      continue;
    }
    if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) return static_cast<int>(msg.wParam);
      Dispatch(window, accel, msg);
      continue;
    }
    if (s.mouse.captureState() == 0 && !s.mouse.overlayShown()) ui::SendMessage(window, ui::WM_USER, 0, 0);
  }
}

int RunAcquisitionProgram(const std::vector<std::string>& arguments, int showCommand,
                          const StartupHooks& hooks) {
  ProgramState& s = NewProgram();
  s.arguments = arguments;
  s.hooks = hooks;
  if (RegisterWindowClasses() != 0) return 0;
  const ui::HWND window = ui::CreateWindow(kMainWindowClass, kMainWindowTitle, ui::WS_OVERLAPPEDWINDOW,
                                           ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT,
                                           ui::CW_USEDEFAULT, 0, 0);
  if (window == 0) {
    // The shutdown posted its quit; take it so that it does not end a later loop.
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    return static_cast<int>(s.exitCode);
  }
  SetUpHelp(Help(), s.parameterFile.block.deviceTypeCode);
  ui::ShowWindow(window, showCommand);
  FitWindowToHeader(s, window);
  PlaceMainWindow(s, window, showCommand);
  return RunProgramLoop(s, window, ui::LoadAccelerators("KX361AC"));
}

}  // namespace kx::acq
