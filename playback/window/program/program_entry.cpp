// Program entry and message loop.
#include "playback/window/program/program_entry.h"

#include "playback/window/program/main_window.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/program/placement.h"
#include "playback/window/program/window_strings.h"
#include "ui/window/accelerator.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// A message goes to the accelerators first (not while the split line is dragged), then to the
// open modeless dialog's keyboard handling (Tab, Enter, Esc), then to its window.
void Dispatch(PlaybackProgram& p, ui::HWND window, ui::HACCEL accel, ui::MSG& msg) {
  if (accel && !p.mouse.splitDrag && ui::IsWindow(window) && ui::TranslateAccelerator(window, accel, &msg)) return;
  if (p.engineeringDialog && ui::IsDialogMessage(p.engineeringDialog, &msg)) return;
  ui::TranslateMessage(&msg);
  ui::DispatchMessage(&msg);
}

}  // namespace

int RunPlaybackLoop(PlaybackProgram& p, ui::HWND window, ui::HACCEL accel) {
  ui::MSG msg;
  for (;;) {
    if (!p.continuousFill) {
      if (!ui::GetMessage(&msg)) return static_cast<int>(msg.wParam);
      Dispatch(p, window, accel, msg);
      continue;
    }
    if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) return static_cast<int>(msg.wParam);
      Dispatch(p, window, accel, msg);
      continue;
    }
    if (!p.busy && ui::IsWindow(window)) ui::SendMessage(window, ui::WM_USER, 0, 0);
  }
}

int RunPlaybackProgram(const std::vector<std::string>& arguments, int showCommand, const ProgramEdition& edition) {
  PlaybackProgram& p = NewPlayback(edition);
  p.arguments = arguments;
  RegisterPlaybackWindowStrings();
  if (edition.registerResources) edition.registerResources();
  RegisterPlaybackMenu(edition);
  if (RegisterPlaybackClass() != 0) return 0;
  p.startedMinimized = showCommand == ui::SW_SHOWMINIMIZED || showCommand == ui::SW_MINIMIZE ||
                       showCommand == ui::SW_SHOWMINNOACTIVE;
  const ui::HWND window = ui::CreateWindow(kPlaybackClass, kPlaybackTitle, ui::WS_OVERLAPPEDWINDOW | ui::WS_CLIPCHILDREN,
                                           ui::CW_USEDEFAULT, ui::CW_USEDEFAULT, ui::CW_USEDEFAULT,
                                           ui::CW_USEDEFAULT, 0, 0);
  if (window == 0 || !ui::IsWindow(window)) {
    // The quit the destruction posted: taken so that it does not end a later loop.
    ui::MSG msg;
    while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    }
    return static_cast<int>(p.exitCode);
  }
  ui::ShowWindow(window, showCommand);
  if (!p.startedMinimized) PlaceMainWindow(p, window);
  ui::UpdateWindow(window);
  return RunPlaybackLoop(p, window, ui::LoadAccelerators(kPlaybackMenuName));
}

}  // namespace kx::pb
