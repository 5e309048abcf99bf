// Calculate and Export to Excel.
#include "playback/window/file/outside_programs.h"

#include <filesystem>

#include "platform/folders.h"
#include "platform/process.h"
#include "playback/export/convert_driver.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/save_prompts.h"
#include "ui/window/message_queue.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Wakes the message loop while an outside program runs; its own procedure keeps it away from
// the window's timers.
constexpr std::uintptr_t kOutsideWaitTimer = 0x105;
constexpr ui::UINT kOutsideWaitCheckMs = 100;

void ReportCannotExecute(ui::HWND window, const std::string& program, plat::DWORD error) {
  MessageByIdWithTwoTexts(window, kTextCannotExecute, program, std::to_string(static_cast<long>(error)));
}

// One turn of the wait: handles one message. False when the wait is to end: the window is
// restored or gone, or the program is asked to quit.
bool HandleOneMessage(ui::HWND window) {
  if (!ui::IsWindow(window) || !ui::IsIconic(window)) return false;
  ui::MSG msg;
  if (!ui::GetMessage(&msg)) {
    ui::PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  ui::TranslateMessage(&msg);
  ui::DispatchMessage(&msg);
  return true;
}

}  // namespace

OutsideProgramWait WaitKeepingWindow(ui::HWND window) {
  OutsideProgramWait wait;
  wait.before = [window] {
    ui::ShowWindow(window, ui::SW_MINIMIZE);
    ui::SetTimer(window, kOutsideWaitTimer, kOutsideWaitCheckMs, [](ui::HWND, ui::UINT, std::uintptr_t, ui::DWORD) {});
  };
  wait.after = [window] {
    if (!ui::IsWindow(window)) return;
    ui::KillTimer(window, kOutsideWaitTimer);
    if (ui::IsIconic(window)) ui::ShowWindow(window, ui::SW_RESTORE);
  };
  wait.keepWaiting = [window] { return HandleOneMessage(window); };
  return wait;
}

int RunOutsideProgramAndWait(ui::HWND window, const std::vector<std::string>& argv, plat::DWORD* error) {
  const OutsideProgramWait wait = WaitKeepingWindow(window);
  plat::DWORD failure = 0;
  if (RunAndWait(argv, wait.before, wait.after, wait.keepWaiting, &failure) != 0) {
    ReportCannotExecute(window, argv.front(), failure);
    if (error) *error = failure;
    return 1;
  }
  return 0;
}

int CalculateCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  // An older-layout file without a calibration file is offered its calibration rather than a save.
  std::error_code ignored;
  const int mode = !p.file.newHeader && !std::filesystem::exists(p.file.calibrationFileName, ignored) ? 1 : 0;
  if (AskToSaveChanges(p, window, SavePrompt::switchFile, mode) == 0) return 0;
  const std::string name = p.currentName;
  const std::vector<std::string> argv = ToolCommand(plat::ProgramFolder(), kToolsIniName, 1, "RECKON.EXE", name);
  CloseDataFile(p);
  RunOutsideProgramAndWait(window, argv);
  return OpenOrAskAgain(p, window, name);
}

int ExportToExcelCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  const std::vector<std::string> argv =
      ToolCommand(plat::ProgramFolder(), kToolsIniName, 2, "KivrelXL2.EXE", p.currentName);
  std::erase_if(p.outsidePrograms,
                [](const plat::ProcessRef& ran) { return plat::GetExitCodeProcess(ran) != plat::STILL_ACTIVE; });
  plat::DWORD error = 0;
  const auto process = plat::SpawnProcess(argv, plat::SpawnOptions{}, &error);
  if (!process) {
    ReportCannotExecute(window, argv.front(), error);
    return 0;
  }
  p.outsidePrograms.push_back(*process);
  return 0;
}

}  // namespace kx::pb
