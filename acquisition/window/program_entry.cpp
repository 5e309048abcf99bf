// Program entry and message loop.
#include "acquisition/window/program_entry.h"

#include "acquisition/window/main_window.h"
#include "ui/window/accelerator.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::acq {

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
  ui::ShowWindow(window, showCommand);
  const ui::HACCEL accel = ui::LoadAccelerators("KX361AC");
  return ui::RunMessageLoop(window, accel, s.settings.updateInterval == 0 ? window : 0);
}

}  // namespace kx::acq
