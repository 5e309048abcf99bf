// The main window procedure, its exception frame, KivrelSlave and the shutdown.
#include "acquisition/window/main_window.h"

#include <cstring>
#include <memory>

#include "acquisition/commands/channel_commands.h"
#include "acquisition/commands/companion_programs.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/device/usb_lookup.h"
#include "acquisition/display/display_geometry.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/help.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/messages/program_exception.h"
#include "acquisition/mouse/mouse_handlers.h"
#include "acquisition/program/command_calls.h"
#include "acquisition/recording/peer_watch.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/startup/startup.h"
#include "acquisition/status/alarms.h"
#include "acquisition/view/display_calls.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/status_panel.h"
#include "acquisition/window/help_setup.h"
#include "acquisition/window/window_layout.h"
#include "common/command_byte.h"
#include "common/object_names.h"
#include "platform/sync_objects.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kDialogTextChars = 40;

bool IsProgramExitCode(std::uint32_t code) { return code == 2 || code == 5 || code == 8; }

// The commands Broadcast Sync Messages sends to other instances.
bool IsSyncCommand(ui::UINT command) { return command == kCmdRecord || command == kCmdStop; }

// Under "-A -S" another program runs this one: closing the window or ending the session ends it
// without the exit question.
bool ExitNeedsQuestion(const DataFileSetup& s) { return !(s.data.recordAtStart && s.data.slaveMode); }
bool MayExit(ProgramState& s, ui::HWND window) { return !ExitNeedsQuestion(s) || RunExitDialog(s, window) != 0; }

// Context help for a command chosen while F1 was down in a menu.
ui::UINT HelpIdOfCommand(ui::UINT command) {
  if (command >= kFormatCommandFirst && command <= kUserFormatCommand) return kScreenFormatHelpContext;
  if (command >= kHelpKeyboard && command <= kCmdAbout) return kHelpContents;
  if (command > kCmdAddOnWebPage) return kCmdFirstAddOn + 1;  // every add-on has the first add-on's topic
  return command;
}

// The live display runs unless a selection holds the mouse (a level drag excepted), a selection
// overlay is up, or there is no control block.
void DisplayStep(ProgramState& s, ui::HWND window) {
  if ((s.mouse.captureState() != 0 && !s.mouse.level.on) || s.mouse.overlayShown() || s.controlBlock() == nullptr) return;
  TickLiveDisplay(s, window);
}

void Paint(ProgramState& s, ui::HWND window) {
  // The mouse's exclusive-or overlays come off before the paint and go back after it: the paint
  // redraws the labels and the plot under them, and an overlay it wiped would come back as a
  // stray line when it is next removed.
  ToggleMouseOverlays(s, window);
  PaintLiveDisplay(s, window);
  ToggleMouseOverlays(s, window);
  s.firstPaintDone = true;
}

void ToggleAlwaysOnTop(WindowState& s, ui::HWND window) {
  s.alwaysOnTop = !s.alwaysOnTop;
  ui::CheckMenuItem(ui::GetSystemMenu(window, false), kSysCmdAlwaysOnTop,
                    ui::MF_BYCOMMAND | (s.alwaysOnTop ? ui::MF_CHECKED : ui::MF_UNCHECKED));
  ui::SetWindowPos(window, s.alwaysOnTop ? ui::HWND_TOPMOST : ui::HWND_NOTOPMOST, 0, 0, 0, 0,
                   ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
}

void MouseWheel(WindowState& s, ui::HWND window, ui::WPARAM wParam) {
  s.wheelRemainder -= ui::GET_WHEEL_DELTA_WPARAM(wParam);
  if (s.wheelRemainder >= 120 || s.wheelRemainder <= -120) {
    if (s.ctrlDown && !s.channelDialogOpen) {
      ui::PostMessage(window, ui::WM_COMMAND, s.wheelRemainder < 0 ? kCmdGrow : kCmdShrink, 0);
    }
    s.wheelRemainder %= 120;
  }
}

ui::LRESULT Handle(ProgramState& s, ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (HandleMouseMessage(s, window, message, wParam, lParam)) return 0;
  switch (message) {
    case ui::WM_CREATE:
      FitStatusTexts(window);  // before the start-up, which already shows the window's texts
      return RunStartup(s, window);
    case ui::WM_DESTROY:
      ShutDown(s);
      ui::PostQuitMessage(static_cast<int>(s.exitCode));
      return 0;
    case ui::WM_ENDSESSION:
      if (wParam) ShutDown(s);
      return 0;
    case ui::WM_CLOSE:
      // Inside a recording operation's wait the file is being changed: the close comes after it.
      if (s.recording.busy) {
        s.recording.deferredWindowMessages.push_back(message);
      } else if (MayExit(s, window)) {
        ui::DestroyWindow(window);
      }
      return 0;
    case ui::WM_QUERYENDSESSION:
      if (s.recording.busy) return 0;  // a recording operation is changing the file
      return MayExit(s, window) ? 1 : 0;
    case ui::WM_TIMER:
    case ui::WM_USER:
      DisplayStep(s, window);
      ReleaseDevicePause(s);
      // On every display update, except inside a recording command's waits (its own file).
      if (!s.recording.busy) {
        FlushEventComment(s);
        CheckFileFull(s);
      }
      // A full file under "-A -S" ends the program inside the check: the window and the
      // control block are gone.
      if (s.shutdownDone) return 0;
      WatchAcquisitionPeers(s);
      UpdateStatusPanel(s);
      // A companion that ended is collected here rather than left until the next one starts.
      ReapCompanions(s);
      return 0;
    case ui::WM_COMMAND: {
      const ui::UINT command = static_cast<ui::UINT>(wParam & 0xFFFF);
      if (s.helpMode) {
        s.helpMode = false;
        ShowContextHelp(Help(), window, HelpIdOfCommand(command));
      } else {
        RunMenuCommand(s, window, command);
      }
      return 0;
    }
    case ui::WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == kSysCmdAlwaysOnTop) {
        ToggleAlwaysOnTop(s, window);
        return 0;
      }
      return ui::DefWindowProc(window, message, wParam, lParam);
    case ui::WM_ENTERIDLE:
      if (wParam == ui::MSGF_MENU && (ui::GetKeyState(ui::VK_F1) & 0x8000)) {
        s.helpMode = true;
        ui::PostMessage(window, ui::WM_KEYDOWN, ui::VK_RETURN, 0);
      }
      return 0;
    case ui::WM_MENUSELECT:
      s.menuOpen = !(ui::HIWORD(wParam) == 0xFFFF && lParam == 0);
      // The time the menu was open is no display period.
      if (!s.menuOpen) ResetDisplayFrameRate(s);
      return 0;
    case ui::WM_ERASEBKGND:
      return EraseDisplayBackground(s, reinterpret_cast<ui::DC*>(wParam));
    case ui::WM_SETFOCUS:
    case ui::WM_KILLFOCUS:
      ChannelCaretFollowsFocus(s, window, message == ui::WM_SETFOCUS);
      return 0;
    case ui::WM_DISPLAYCHANGE:
      OnDisplayChange(s, window, static_cast<int>(ui::LOWORD(static_cast<std::uintptr_t>(lParam))));
      return 0;
    case ui::WM_SETTINGCHANGE: {
      ui::RECT client{};
      ui::GetClientRect(window, &client);
      ui::SendMessage(window, ui::WM_SIZE, ui::SIZE_RESTORED,
                      static_cast<ui::LPARAM>((client.height() << 16) | (client.width() & 0xFFFF)));
      return 0;
    }
    case ui::WM_SIZE:
      if (wParam == ui::SIZE_RESTORED || wParam == ui::SIZE_MAXIMIZED) ReLayout(s, window);
      return 0;
    case ui::WM_MOVE:
      KeepWindowPosition(s, static_cast<std::int16_t>(ui::LOWORD(static_cast<std::uintptr_t>(lParam))),
                         static_cast<std::int16_t>(ui::HIWORD(static_cast<std::uintptr_t>(lParam))));
      DisplayMoved(s, window);
      return 0;
    case ui::WM_GETMINMAXINFO:
      if (lParam) SetMinimumTrackSize(s, *reinterpret_cast<ui::MINMAXINFO*>(lParam));
      return 0;
    case ui::WM_PAINT:
      Paint(s, window);
      return 0;
    case ui::WM_KEYDOWN:
    case ui::WM_KEYUP: {
      const bool down = message == ui::WM_KEYDOWN;
      if (wParam == ui::VK_CONTROL) s.ctrlDown = down;
      if (wParam == ui::VK_SHIFT) s.shiftDown = down;
      if (down) ResetAlarmByKey(s);
      if (wParam == ui::VK_SHIFT && !down) EndDragLine(s, window);
      if (down) HandleSelectionKey(s, window, wParam);
      return 0;
    }
    case ui::WM_CHAR:
      HandleChannelKey(s, window, static_cast<char>(wParam));
      return 0;
    case ui::WM_MOUSEWHEEL:
      if (s.shiftDown) return ui::DefWindowProc(window, message, wParam, lParam);
      MouseWheel(s, window, wParam);
      return 0;
    case ui::WM_ACTIVATEAPP:
      if (!wParam) EndSelectionOverlay(s, window);
      return ui::DefWindowProc(window, message, wParam, lParam);
    case kMsgEndProgram:
      if (s.recording.busy) {
        s.recording.deferredWindowMessages.push_back(message);
      } else {
        ui::DestroyWindow(window);
      }
      return 0;
    default:
      break;
  }
  if (message != 0 && message == s.slaveMessage) {
    HandleSlaveCommand(s, static_cast<ui::UINT>(wParam), [&](ui::UINT command) {
      RunMenuCommand(s, window, command);
    }, lParam);
    return 0;
  }
  if (message != 0 && message == s.alarmMessage) {
    HandleAlarm(s, wParam, lParam);
    return ui::DefWindowProc(window, message, wParam, lParam);
  }
  if (message != 0 && message == s.helpMessage) {
    ShowContextHelp(Help(), window, kCommonDialogHelpContext);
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

void HandleSlaveCommand(ProgramState& s, ui::UINT command, const std::function<void(ui::UINT)>& dispatch,
                        ui::LPARAM sender) {
  // A text in the dialog-text slot is a comment another process sends with its commands: with
  // it the command runs at once, also while a dialog is open or its item is grayed. The
  // commented mark takes the text and clears the slot (its texts wait in order with their
  // commands); any other command leaves the text for the commented mark that follows it.
  bool withText = false;
  if (s.driver.kx_copy_dlg_text) {
    char text[kDialogTextChars + 1] = {};
    const std::uint32_t length = s.driver.kx_copy_dlg_text(text, 0, kDialogTextChars);
    withText = length > 1;
    if (withText && command == kCmdInsertCommentedMark) s.recording.slotComments.push_back(text);
    if (s.driver.kx_set_dlg_text && length > 0 && (!withText || command == kCmdInsertCommentedMark)) {
      s.driver.kx_set_dlg_text("", 0);
    }
  }
  if (!withText && command != kCmdToolbarEnded && (IsMenuCommandGrayed(s, command) || s.nestingDepth > 1)) return;
  if (IsSyncCommand(command) && sender != 0 && static_cast<ui::HWND>(sender) == s.mainWindow) return;
  if (!withText && s.mainWindow) ui::SetFocus(s.mainWindow);
  const ui::HWND outerSender = s.syncSender;
  s.syncSender = IsSyncCommand(command) ? static_cast<ui::HWND>(sender) : 0;
  struct Restore {
    ProgramState& s;
    ui::HWND sender;
    ~Restore() { s.syncSender = sender; }
  } restore{s, outerSender};
  dispatch(!withText && command == kCmdEngineeringUnits ? kCmdEngineeringUnitSettings : command);
}

ui::LRESULT RunInExceptionFrame(ProgramState& s, ui::HWND window, ui::UINT message,
                                const std::function<ui::LRESULT()>& body) {
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(s.nestingDepth);
  try {
    return body();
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

ui::LRESULT MainWindowProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  ProgramState& s = Program();
  return RunInExceptionFrame(s, window, message, [&] { return Handle(s, window, message, wParam, lParam); });
}

void ShutDown(ProgramState& s) {
  if (s.shutdownDone) return;
  s.shutdownDone = true;
  CloseRecordingAtExit(s);
  if (s.toolbarOn && s.slaveMessage) ui::PostMessageToAllTopLevel(s.slaveMessage, kCmdToolbarClose, s.mainWindow);
  if (s.settings.updateInterval != 0 && s.mainWindow) ui::KillTimer(s.mainWindow, 1);

  if (s.acquisitionOpen && s.controlBlock()) {
    AcquisitionControlBlock& cb = *s.controlBlock();
    // The writer's mutex back before the disk buffer goes; a writer that keeps it past the
    // bound, or has ended, does not hold the shutdown up.
    HoldKivrelMutex(s);
    const std::uint8_t letter = s.configuredLetter;
    const bool streamFamily = StreamsOnItsOwn(letter);
    if (IsModuleChain(letter)) SendCommCommand(s, CommandByte::STOP_FD);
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
  EndRestartThread(s);
  if (s.driver.set_acq_header) s.driver.set_acq_header(nullptr, 0);
  if (s.buffers && s.buffers->hasDiskBuffer()) {
    WaitDevicePowerOff(s, s.mainWindow);
    s.buffers->releaseDiskBuffer();
  }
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
  EndHelp(Help());
  if (s.library) {
    if (s.driver.SetDevProcess) s.driver.SetDevProcess(kOpenerProcessSlot, -1);
    s.buffers.reset();
    s.handshake.reset();
    s.driver = DriverExports{};
    s.library.close();
  }
  // The private copy of a USB model's instance was made for this run only.
  if (!s.usbCopyPath.empty()) RemoveInstanceCopies(s.usbCopyPath);
}

}  // namespace kx::acq
