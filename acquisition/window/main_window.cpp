// The main window procedure, its exception frame, KivrelSlave and the shutdown.
#include "acquisition/window/main_window.h"

#include <cstring>
#include <memory>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/display/program_display.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/messages/program_exception.h"
#include "acquisition/startup/startup.h"
#include "acquisition/window/program_menu.h"
#include "common/command_byte.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/string_table.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kDialogTextChars = 40;

bool IsProgramExitCode(std::uint32_t code) { return code == 2 || code == 5 || code == 8; }

// Runs a command from the menu, the accelerators or another process. The full command table
// comes with the command dispatch; here the commands the window itself owns.
void DispatchCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdExit:
      ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
      break;
    case kCmdToolbarEnded:
      s.toolbarOn = false;
      if (s.menu) ui::CheckMenuItem(s.menu, kCmdToolbar, ui::MF_BYCOMMAND | ui::MF_UNCHECKED);
      break;
    default:
      break;
  }
}

bool ExitNeedsNoQuestion(const ProgramState& s) { return !(s.data.recordAtStart && s.data.slaveMode); }

void HoldWriterMutex(ProgramState& s) {
  if (s.writerMutexHeld || !s.driver.WaitForKivrelMutex) return;
  s.driver.WaitForKivrelMutex();
  s.writerMutexHeld = true;
}

ui::LRESULT Handle(ProgramState& s, ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case ui::WM_CREATE:
      return RunStartup(s, window);
    case ui::WM_DESTROY:
      ShutDown(s);
      ui::PostQuitMessage(static_cast<int>(s.exitCode));
      return 0;
    case ui::WM_ENDSESSION:
      if (wParam) ShutDown(s);
      return 0;
    case ui::WM_CLOSE:
      // The exit dialog comes with the file commands; until then the window closes at once.
      if (ExitNeedsNoQuestion(s)) ui::DestroyWindow(window);
      return 0;
    case ui::WM_QUERYENDSESSION:
      return ExitNeedsNoQuestion(s) ? 1 : 0;
    case ui::WM_PAINT:
      PaintLiveDisplay(s, window);
      return 0;
    case ui::WM_TIMER:
    case ui::WM_USER:
      TickLiveDisplay(s, window);
      return 0;
    case ui::WM_COMMAND:
      DispatchCommand(s, window, static_cast<ui::UINT>(wParam & 0xFFFF));
      return 0;
    case ui::WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == kSysCmdAlwaysOnTop) {
        s.alwaysOnTop = !s.alwaysOnTop;
        ui::CheckMenuItem(ui::GetSystemMenu(window, false), kSysCmdAlwaysOnTop,
                          ui::MF_BYCOMMAND | (s.alwaysOnTop ? ui::MF_CHECKED : ui::MF_UNCHECKED));
        ui::SetWindowPos(window, s.alwaysOnTop ? ui::HWND_TOPMOST : ui::HWND_NOTOPMOST, 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
        return 0;
      }
      return ui::DefWindowProc(window, message, wParam, lParam);
    case kMsgEndProgram:
      ui::DestroyWindow(window);
      return 0;
    default:
      break;
  }
  if (message != 0 && message == s.slaveMessage) {
    HandleSlaveCommand(s, static_cast<ui::UINT>(wParam), [&](ui::UINT command) {
      DispatchCommand(s, window, command);
    });
    return 0;
  }
  return ui::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

namespace {
std::unique_ptr<ProgramState>& ProgramSlot() {
  static std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
  return state;
}
}  // namespace

ProgramState& Program() { return *ProgramSlot(); }

ProgramState& NewProgram() {
  ProgramSlot() = std::make_unique<ProgramState>();
  return *ProgramSlot();
}

int RegisterWindowClasses() {
  RegisterMenuTemplates();
  ui::WNDCLASS wc;
  wc.style = ui::CS_OWNDC | ui::CS_DBLCLKS;
  wc.lpfnWndProc = MainWindowProc;
  wc.hbrBackground = ui::COLOR_WINDOW + 1;
  wc.lpszMenuName = "KX361AC";
  wc.lpszClassName = kMainWindowClass;
  ui::UnregisterClass(kMainWindowClass);  // a run before in this process
  if (ui::RegisterClass(wc) == 0) {
    auto text = ui::LoadStringText(static_cast<ui::UINT>(StringId::registerClassFailed));
    ui::MessageBox(0, text ? *text : kTextMissing, kBoxCaption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return -1;
  }
  return 0;
}

void HandleSlaveCommand(ProgramState& s, ui::UINT command, const std::function<void(ui::UINT)>& dispatch) {
  // Text in the dialog-text slot: the commented-mark command takes it at once; the slot is
  // cleared whatever the command, so that a later command never finds a stale text.
  if (s.driver.kx_copy_dlg_text) {
    char text[kDialogTextChars + 1] = {};
    const std::uint32_t length = s.driver.kx_copy_dlg_text(text, 0, kDialogTextChars);
    if (length > 1) {
      if (s.driver.kx_set_dlg_text) s.driver.kx_set_dlg_text("", 0);
      if (command == kCmdInsertCommentedMark) dispatch(command);
      return;
    }
    if (s.driver.kx_set_dlg_text && length > 0) s.driver.kx_set_dlg_text("", 0);
  }
  if (command != kCmdToolbarEnded && (IsMenuCommandGrayed(s, command) || s.nestingDepth > 1)) return;
  if (s.mainWindow) ui::SetFocus(s.mainWindow);
  dispatch(command == kCmdEngineeringUnits ? kCmdEngineeringUnitSettings : command);
}

ui::LRESULT MainWindowProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  ProgramState& s = Program();
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(s.nestingDepth);
  try {
    return Handle(s, window, message, wParam, lParam);
  } catch (const ProgramException& e) {
    if (!IsProgramExitCode(e.code()) || s.exitUnderWay) return 0;  // the first exit keeps its code
    s.exitUnderWay = true;
    s.exitCode = e.code();
    if (message == ui::WM_CREATE) return -1;
    if (s.nestingDepth == 1) {
      ui::DestroyWindow(window);
    } else {
      ui::PostMessage(window, kMsgEndProgram, 0, 0);  // end once the dialog has unwound
    }
    return 0;
  }
}

void ShutDown(ProgramState& s) {
  if (s.shutdownDone) return;
  s.shutdownDone = true;
  if (s.toolbarOn && s.slaveMessage) ui::PostMessageToAllTopLevel(s.slaveMessage, kCmdToolbarClose, s.mainWindow);
  if (s.settings.updateInterval != 0 && s.mainWindow) ui::KillTimer(s.mainWindow, 1);

  if (s.acquisitionOpen && s.controlBlock()) {
    AcquisitionControlBlock& cb = *s.controlBlock();
    HoldWriterMutex(s);
    const std::uint8_t letter = s.configuredLetter;
    const bool streamFamily = letter == 'F' || letter == 'd';
    if (letter == 'd') SendCommCommand(s, CommandByte::STOP_FD);
    if (streamFamily) SendCommCommand(s, CommandByte::ACKNOWLEDGE_FAILURE);
    s.buffers->withdrawScreenBuffer();
    if (streamFamily) {
      if (s.driver.ReleaseKXCmprSem1) s.driver.ReleaseKXCmprSem1();
    } else if (s.device.isEthernet) {
      if (cb.tcpScanActive) {
        cb.tcpScanActive = 0;
        if (s.driver.stop_app_scan) s.ethernetBytes += static_cast<std::uint32_t>(s.driver.stop_app_scan());
      }
      cb.fileBytesLeft = 0;
    } else if (s.serverStarted) {
      cb.commandByte = CommandByte::quitCommand(cb.commandByte);
      s.handshake->waitServer(PeerAliveFromDriver(&s.driver, kServerProcessSlot));
    }
    s.buffers->closeDiskBuffer();
    if (s.diskWriterStarted) {
      s.driver.ReleaseKivrelMutex();
      s.driver.ReleaseKivrelSem();
    }
    if (s.device.groups().usbTextList && s.driver.kx_sclose) s.driver.kx_sclose();
  }
  s.acquisitionOpen = false;
  if (s.driver.set_acq_header) s.driver.set_acq_header(nullptr, 0);
  if (s.buffers && s.buffers->hasDiskBuffer()) s.buffers->releaseDiskBuffer();
  if (s.driverOpen && s.driver.kx_close) {
    s.ethernetBytes += static_cast<std::uint32_t>(s.driver.kx_close());
    s.driverOpen = false;
  }
  const std::string& name = s.link.driverLibraryName;
  const bool countsBytes = s.device.isEthernet || name[2] == '8' || name.compare(2, 2, "72") == 0;
  if (countsBytes && (s.parameterFile.block.acquisitionFlags & 0x20)) {
    WarnBoxS(s.mainWindow, StringId::ethernetBytes, std::to_string(s.ethernetBytes));
  }
  if (s.buffers && s.buffers->screenBuffer()) {
    s.buffers->closeScreenBuffer();
    if (s.driver.ReleaseKXCmprSem1) s.driver.ReleaseKXCmprSem1();
  }
  if (s.library) {
    if (s.driver.SetDevProcess) s.driver.SetDevProcess(kOpenerProcessSlot, -1);
    s.buffers.reset();
    s.handshake.reset();
    s.driver = DriverExports{};
    s.library.close();
  }
}

}  // namespace kx::acq
