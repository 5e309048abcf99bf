// PlaybackWndProc, its exception frame and the registered messages.
#include "playback/window/program/main_window.h"

#include <algorithm>

#include "playback/file/message_boxes.h"
#include "playback/file/program_exception.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/search/follow_chain.h"
#include "playback/window/help/help_binding.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/program/placement.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/startup.h"
#include "playback/window/view/strip_assignment.h"
#include "playback/window/spectrum/spectrum_input.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/sync_view.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/xy/xy_commands.h"
#include "playback/window/program/window_strings.h"
#include "ui/bus/message_bus.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// Turns the window's messages into calls on the single program state. PlaybackWndProc fetches that
// state and runs Handle inside the exception frame; Handle answers in its switch or, for numbers
// known only at run time, in the comparisons after it. Many key and wheel actions are not done on
// the spot but posted as scroll or command messages, so they take the same path as the scroll bar
// and the menu. Held keys, drags, wheel remainder and nesting depth stay in the state between
// messages. Sync, command and time messages from other windows end in the three Receive functions,
// which reuse the same cursor and command code.
constexpr ui::UINT WM_NCACTIVATE = 0x0086;
constexpr ui::UINT WM_SYNCPAINT = 0x0088;
constexpr ui::UINT WM_ENTERIDLE = 0x0121;
constexpr ui::UINT kNoteTimer = 1;
constexpr ui::WPARAM MSGF_MENU = 2;

// The cast to a signed 16-bit value keeps positions left of or above the client area negative
// while the mouse is captured: a low word of 0xFFF6 gives -10, not 65526.
int LowX(ui::LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
int HighY(ui::LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

// The menu item's state is the only record consulted, so keys and wheel can scale just when the
// Grow item could be chosen. Without a menu the answer is false.
bool ScalingEnabled(const PlaybackProgram& p) { return !IsItemUnavailable(p, kCmdGrow); }
// The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is held
// down.
bool ScrollLockOn() { return (ui::GetKeyState(ui::VK_SCROLL) & 1) != 0; }
bool CapsLockOn() { return (ui::GetKeyState(ui::VK_CAPITAL) & 1) != 0; }

// A close with a file open asks the save question, whether the window is sync-hidden or not.
bool CloseAllowed(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen) return true;
  // A closeQuestion set in the state replaces the built-in save prompt. A false or zero answer
  // keeps the window open.
  return p.closeQuestion ? p.closeQuestion(window) : AskToSaveChanges(p, window, SavePrompt::exit, 0) != 0;
}

// A key or a click ends autoscroll; follow mode's scrolling goes on.
void StopAutoscrollUnlessFollowing(PlaybackProgram& p, ui::HWND window) {
  if (!p.followMode) StopAutoscroll(p, window);
}

// Help contexts of the items that share one topic.
ui::UINT HelpContextOf(ui::UINT id) {
  // The range tests rely on the command ids of each group being consecutive and in this order. An
  // id outside the groups is its own help context.
  if (id >= kCmdFormat1 && id <= kCmdUserFormat) return 302;
  if (id >= kCmdLiveFromBeginning && id <= kCmdLiveSlopeToTm) return 906;
  if (id >= kCmdMarkerTime && id <= kCmdMarkerCyclesPerMinute + 2) return 908;
  if (id >= kCmdHelpKeyboard && id <= kCmdAbout) return kCmdHelpContents;
  return id;
}

// Title and menus are refreshed only when the command reports a non-zero result. Menu choices and
// received commands both come through here.
void Command(PlaybackProgram& p, ui::HWND window, ui::UINT id) {
  if (DoMenuCommand(p, window, id) != 0) RefreshTitleAndMenus(p);
}

void HomeEnd(PlaybackProgram& p, ui::HWND window, bool end) {
  const DisplayLayout& l = p.display.layout;
  const bool whole = FileFitsScreen(l);
  // Option bit 0x02 refuses the jump to the file's ends with a message unless Shift is held. With
  // the bit set, Ctrl+End is refused, Ctrl+Shift+End goes on, and a plain End in a file longer
  // than the screen is not affected.
  if ((p.parameters.displayOptions & 0x02) && !p.shiftHeld && (p.ctrlHeld || whole)) {
    MessageById(window, end ? kStrEndIgnored : kStrHomeIgnored);
    return;
  }
  if (end && RefreshViewAtEnd(p, window)) return;
  // With Ctrl, or when the whole file is on screen, the keys go to the file's start or end;
  // otherwise the cursor moves to the left or right limit line.
  if (p.ctrlHeld || whole) {
    GoToSyncPosition(p, window, end ? EndScan(p) : 0);
    return;
  }
  MoveCursorToColumn(p, window, end ? p.display.cursor.rightLimit : p.display.cursor.leftLimit);
}

void KeyDown(PlaybackProgram& p, ui::HWND window, ui::WPARAM key) {
  // Shift and Ctrl only modify other input, so pressing them leaves autoscroll running.
  if (key != ui::VK_SHIFT && key != ui::VK_CONTROL) StopAutoscrollUnlessFollowing(p, window);
  const bool drag = p.mouse.dragKind != 0 || p.mouse.lineDrag || p.mouse.splitDrag || p.spectrum.paneDrag != 0;
  // The spectrum gets the key first, and a true result ends the handling here. During a drag it is
  // not asked, so that Return, Escape and the arrows reach the drag.
  if (!drag && p.fileOpen && SpectrumKeyDown(p, window, key)) return;
  switch (key) {
    case ui::VK_RETURN:
      // Return finishes a split drag as if the button were released at the pointer. GetCursorPos
      // gives screen coordinates, while the button handler expects client ones.
      if (p.mouse.splitDrag) {
        ui::POINT pt{};
        ui::GetCursorPos(&pt);
        ui::ScreenToClient(window, &pt);
        OnMouseButtonUp(p, window, pt.x, pt.y, false);
      }
      break;
    case ui::VK_SHIFT:
      p.shiftHeld = true;
      DrawStatusText(p, window);
      break;
    case ui::VK_CONTROL:
      p.ctrlHeld = true;
      break;
    case ui::VK_ESCAPE:
      if (p.mouse.splitDrag) {
        // Escape ends the drag without calling the button-up handler. The flag is cleared first,
        // so whatever the release, the new layout and the repaint set off no longer sees a drag.
        p.mouse.splitDrag = false;
        ui::ReleaseCapture();
        ResizeView(p, window);
        ui::InvalidateRect(window, nullptr, true);
      }
      break;
    case ui::VK_PRIOR:
    case ui::VK_NEXT:
      // Posting sends the page keys through the WM_HSCROLL case, which checks for an open file and
      // clears the selection. That is why no such check is needed here.
      if (!drag) ui::PostMessage(window, ui::WM_HSCROLL, key == ui::VK_PRIOR ? ui::SB_PAGEUP : ui::SB_PAGEDOWN, 0);
      break;
    case ui::VK_HOME:
    case ui::VK_END:
      if (!drag && p.fileOpen) HomeEnd(p, window, key == ui::VK_END);
      break;
    case ui::VK_LEFT:
    case ui::VK_RIGHT: {
      if (drag || !p.fileOpen) break;
      // In a file longer than the screen the arrows scroll when the data cursor is off or Scroll
      // Lock is on. Otherwise Caps Lock offers the step to the XY crosshair first, and only if
      // that declines does a cursor line move.
      if (!FileFitsScreen(p.display.layout) && (!p.dataCursor || ScrollLockOn())) {
        ui::PostMessage(window, ui::WM_HSCROLL, key == ui::VK_LEFT ? ui::SB_LINEUP : ui::SB_LINEDOWN, 0);
      } else if (!(CapsLockOn() && StepXyCrosshair(p, window, key == ui::VK_LEFT ? -1 : 1, 0))) {
        // The drawn lines are toggled before the column changes and again after it. Moving first
        // would toggle them at the new column and leave the old ones on screen.
        ToggleCursorLines(p, window, p.cursorLinesDrawn);
        // The active line is the cursor for 0, the left limit for 1 and the right limit for other
        // values. With activeLine 1 and the left limit at column 40, the left arrow asks for
        // column 39.
        const int c = (p.mouse.activeLine == 0 ? p.display.cursor.cursorColumn
                       : p.mouse.activeLine == 1 ? p.display.cursor.leftLimit
                                                 : p.display.cursor.rightLimit) +
                      (key == ui::VK_LEFT ? -1 : 1);
        MoveLimitLine(p, c);
        ToggleCursorLines(p, window, 7);
        ComputeCursorOffset(p.display);
        DrawStatusText(p, window);
      }
      break;
    }
    case ui::VK_UP:
    case ui::VK_DOWN:
      if (CapsLockOn() && !ScrollLockOn() && StepXyCrosshair(p, window, 0, key == ui::VK_UP ? -1 : 1)) break;
      if (p.mouse.splitDrag) {
        // The step grows by one with each repeat up to 64 and KeyUp sets it back to 0, so a held
        // key speeds up: the first three repeats move the pointer 1, 2 and 3 pixels, 6 in all.
        p.keyRepeatStep = std::min(p.keyRepeatStep + 1, 64);
        ui::POINT pt{};
        ui::GetCursorPos(&pt);
        pt.y += key == ui::VK_UP ? -p.keyRepeatStep : p.keyRepeatStep;
        // The pointer, and the line with it, stays inside the client area.
        ui::RECT client{};
        ui::GetClientRect(window, &client);
        ui::POINT corners[2]{{client.left, client.top}, {client.right - 1, client.bottom - 1}};
        for (ui::POINT& c : corners) ui::ClientToScreen(window, &c);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. In a client area of height 0 the second corner lies one pixel above the
        // first, and both bounds become the first.
        pt.y = std::clamp(pt.y, corners[0].y, std::max(corners[0].y, corners[1].y));
        ui::SetCursorPos(pt.x, pt.y);
      } else if (ScalingEnabled(p)) {
        ui::PostMessage(window, ui::WM_COMMAND, key == ui::VK_UP ? kCmdGrow : kCmdShrink, 0);
      }
      break;
    default:
      break;
  }
}

void KeyUp(PlaybackProgram& p, ui::HWND window, ui::WPARAM key) {
  p.keyRepeatStep = 0;
  if (key == ui::VK_SHIFT) {
    p.shiftHeld = false;
    // A drag with a negative dragKind lasts only while Shift is held, so its release ends the drag
    // at the pointer. shiftHeld is already false when the button-up handler runs.
    if (p.mouse.dragKind < 0) {
      ui::POINT pt{};
      ui::GetCursorPos(&pt);
      ui::ScreenToClient(window, &pt);
      OnMouseButtonUp(p, window, pt.x, pt.y, false);
    }
    DrawStatusText(p, window);
  } else if (key == ui::VK_CONTROL) {
    p.ctrlHeld = false;
  }
}

void Wheel(PlaybackProgram& p, ui::HWND window, ui::WPARAM wParam) {
  const int delta = ui::GET_WHEEL_DELTA_WPARAM(wParam);
  if (p.ctrlHeld) {
    // Ctrl with the wheel scales instead of scrolling. The delta is subtracted, so a turn of +120
    // from an empty accumulator gives -120 and posts Grow, while a turn of -120 posts Shrink.
    const int before = p.wheelAccumulator - delta;
    p.wheelAccumulator = before;
    if ((before >= 120 || before <= -120) && p.wheelLines != 0) {
      if (!p.mouse.splitDrag && ScalingEnabled(p)) ui::PostMessage(window, ui::WM_COMMAND, before >= 0 ? kCmdShrink : kCmdGrow, 0);
      // One message posts at most one command, however large its delta: a sum of 360 gives one
      // Shrink and leaves 0. The remainder keeps its sign, so -150 leaves -30 for the next turn.
      p.wheelAccumulator = before % 120;
    }
    return;
  }
  const DisplayLayout& l = p.display.layout;
  const int steps = WheelSteps(p.wheelAccumulator, delta, p.wheelLines, l.readoutWidth + l.V);
  const int code = steps > 0 ? ui::SB_LINEDOWN : ui::SB_LINEUP;
  for (int i = 0; i < std::abs(steps); ++i) {
    if (SpectrumShown(p)) ScrollSpectrumPane(p, window, code, 0);
    else ScrollMainView(p, window, code, 0);
  }
}

ui::LRESULT Handle(PlaybackProgram& p, ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case ui::WM_CREATE: {
      // The window is stored before the set-up runs, because the menu functions find the menu
      // through it and do nothing while it is 0.
      p.mainWindow = window;
      PlaybackBoxOwner() = window;
      SetUpPlaybackHelp(Help());
      const int result = OnCreatePlayback(p, window);
      // A negative result returns -1, which makes the window's creation fail. A positive one lets
      // the window stand but skips the alarm message and the menu refresh.
      if (result != 0) {
        EndPlaybackHelp(Help());
        return result < 0 ? -1 : 0;
      }
      if (!p.edition->alarmMessage.empty()) p.msgAlarm = ui::RegisterWindowMessage(p.edition->alarmMessage);
      RefreshTitleAndMenus(p);
      return 0;
    }
    case ui::WM_DESTROY:
      // The timers stop and the live link ends before the data file is closed, so neither outlives
      // the data it works on. The exit code is the one the exception frame may have stored.
      ui::KillTimer(window, kNoteTimer);
      ui::KillTimer(window, kAutoscrollTimer);
      EndLiveLink(p);
      CloseDataFile(p);
      EndPlaybackHelp(Help());
      ui::PostQuitMessage(static_cast<int>(p.exitCode));
      p.mainWindow = 0;
      return 0;
    case ui::WM_SIZE:
      // Minimizing is ignored, so the layout of the last visible size is kept.
      if (wParam == ui::SIZE_RESTORED || wParam == ui::SIZE_MAXIMIZED) ResizeView(p, window);
      return 0;
    case ui::WM_SETFOCUS:
      // Outside follow mode the autoscroll timer runs only while the window has the focus.
      // WM_KILLFOCUS stops it but keeps the autoscroll value, from which it is started again here;
      // if no timer can be had, autoscroll is given up.
      if (p.autoscroll != 0 && !p.followMode) {
        if (ui::SetTimer(window, kAutoscrollTimer, static_cast<ui::UINT>(p.autoscrollInterval)) == 0) {
          MessageById(window, kStrNoTimers);
          p.autoscroll = 0;
        }
      } else if (p.typing.state != 0) {
        ShowAssignCaret(p, window);  // the typed channel assignment goes on
      }
      return 0;
    case ui::WM_KILLFOCUS:
      if (p.autoscroll != 0 && !p.followMode) ui::KillTimer(window, kAutoscrollTimer);
      // The caret is shared, so it is destroyed only if this window owns it.
      if (ui::GetCaretState().owner == window) ui::DestroyCaret();
      return 0;
    case ui::WM_PAINT:
      PaintView(p, window);
      return 0;
    case ui::WM_CLOSE:
      // A close during printing is only noted in closeAfterPrint; the save question is not asked
      // at this point.
      if (p.printing) {
        p.closeAfterPrint = true;
        return 0;
      }
      if (CloseAllowed(p, window)) ui::DestroyWindow(window);
      return 0;
    case ui::WM_QUERYENDSESSION:
      return CloseAllowed(p, window) ? 1 : 0;
    case ui::WM_ENDSESSION:
      // The process ends with the session, without the window's destruction: the note file is
      // closed as when the data file is left (its end byte when the options ask for one).
      if (wParam) CloseViewedNoteFile(p);
      return 0;
    case ui::WM_ERASEBKGND: {
      ui::RECT client{};
      ui::GetClientRect(window, &client);
      if (!ui::IsWindowVisible(window) || client.width() <= 0) {
        // placementState goes from -1 to 1 when an erase arrives while the window is hidden or has
        // no width. The first erase with a visible area then places the window and sets the state
        // to 0.
        if (p.placementState == -1) p.placementState = 1;
        return 0;
      }
      if (p.placementState == 1) {
        // The state is cleared before the window is placed, because placing it can bring another
        // erase message, which would otherwise place it again.
        p.placementState = 0;
        PlaceMainWindow(p, window);
      }
      return 1;
    }
    case WM_SYNCPAINT:
      // A sync paint that comes while the state is still -1 sets it to 0, so no placement follows.
      if (p.placementState == -1) p.placementState = 0;
      return 0;
    case ui::WM_SETTINGCHANGE:
    case ui::WM_DISPLAYCHANGE: {
      p.metrics = ReadScreenMetrics();
      ui::RECT client{};
      ui::GetClientRect(window, &client);
      // A size message is built to run the layout again with the new metrics: height in the high
      // word, width in the low. A client area of 800 by 600 gives 600 * 65536 + 800 = 39322400.
      ui::SendMessage(window, ui::WM_SIZE, ui::SIZE_RESTORED,
                      static_cast<ui::LPARAM>((client.height() << 16) | (client.width() & 0xFFFF)));
      ui::UINT lines = 3;
      if (ui::SystemParametersInfo(ui::SPI_GETWHEELSCROLLLINES, 0, &lines)) p.wheelLines = static_cast<int>(lines);
      return 0;
    }
    case ui::WM_ACTIVATEAPP:
      if (!wParam) ClearSelection(p, window);
      return ui::DefWindowProc(window, message, wParam, lParam);
    case WM_NCACTIVATE:
      // A window hidden by synchronisation shows its full view while it is active and goes back to
      // the sync view when it loses activation. syncHidden stays set here, so this can repeat.
      if (p.syncHidden) {
        if (wParam) LeaveSyncView(p, window, false);
        else EnterSyncView(p, window);
      }
      return ui::DefWindowProc(window, message, wParam, lParam);
    case ui::WM_GETMINMAXINFO:
      if (lParam) {
        auto& info = *reinterpret_cast<ui::MINMAXINFO*>(lParam);
        const DisplayLayout& l = p.display.layout;
        // The width must hold both the readout area and the status line. With a frame of 4, a
        // readout of 60 and a status line of 300, the two candidates are (4 + 60 + 16) * 2 = 160
        // and 300 + 8 = 308, so 308 is the minimum.
        info.ptMinTrackSize.x = std::max((p.metrics.frameWidth + l.readoutWidth + 16) * 2,
                                         StatusLineWidth(p) + 2 * p.metrics.frameWidth);
        info.ptMinTrackSize.y = p.metrics.captionHeight + 2 * p.metrics.frameHeight + p.metrics.menuHeight +
                                p.metrics.scrollHeight + 3 * l.textHeight + 2;
      }
      return 0;
    case ui::WM_KEYDOWN:
      KeyDown(p, window, wParam);
      return 0;
    case ui::WM_KEYUP:
      KeyUp(p, window, wParam);
      return 0;
    case ui::WM_CHAR:
      ClearSelection(p, window);
      OnCharInput(p, window, static_cast<unsigned>(wParam));
      return 0;
    case ui::WM_COMMAND: {
      const ui::UINT id = static_cast<ui::UINT>(wParam & 0xFFFF);
      // After F1 in a menu the chosen command shows its help topic instead of running. The flag is
      // cleared first, so only this one command is diverted.
      if (p.helpMode) {
        p.helpMode = false;
        ShowContextHelp(Help(), window, HelpContextOf(id));
        return 0;
      }
      Command(p, window, id);
      return 0;
    }
    case ui::WM_SYSCOMMAND:
      // The system uses the low four bits of a system command itself, so they are masked off
      // before the comparison.
      if ((wParam & 0xFFF0) == kSysCmdAlwaysOnTop) {
        p.alwaysOnTop = !p.alwaysOnTop;
        ui::CheckMenuItem(ui::GetSystemMenu(window, false), kSysCmdAlwaysOnTop,
                          ui::MF_BYCOMMAND | (p.alwaysOnTop ? ui::MF_CHECKED : ui::MF_UNCHECKED));
        ui::SetWindowPos(window, p.alwaysOnTop ? ui::HWND_TOPMOST : ui::HWND_NOTOPMOST, 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
        return 0;
      }
      return ui::DefWindowProc(window, message, wParam, lParam);
    case ui::WM_TIMER:
      if (wParam == kNoteTimer) {
        // The timer would repeat, so it is stopped at its first tick: a note is shown once and the
        // status text takes its place.
        ui::KillTimer(window, kNoteTimer);
        p.noteShown = false;
        DrawStatusText(p, window);
      } else if (wParam == kAutoscrollTimer && p.autoscroll != 0) {
        ScrollMainView(p, window, p.autoscroll > 0 ? ui::SB_LINEDOWN : ui::SB_LINEUP, 0);
      } else if (wParam == kFollowTimer) {
        ContinueFollowChain(p, window);
      }
      return 0;
    case ui::WM_HSCROLL:
      if (!p.fileOpen) return 0;
      StopAutoscrollUnlessFollowing(p, window);
      // The pane's scroll bar is known by its handle. The window's own bar and the messages posted
      // for keys carry 0, and the test for 0 keeps them from matching a pane bar that does not
      // exist.
      if (static_cast<ui::HWND>(lParam) != 0 && static_cast<ui::HWND>(lParam) == p.paneScrollBar) {
        ScrollSpectrumPane(p, window, static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
        return 0;
      }
      ClearSelection(p, window);
      ScrollMainView(p, window, static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
      return 0;
    case ui::WM_MENUSELECT:
      // A high word of 0xFFFF together with a zero menu handle is the system's sign that the menu
      // has closed; other values mean that one is open.
      p.menuOpen = !(((wParam >> 16) & 0xFFFF) == 0xFFFF && lParam == 0);
      return 0;
    case WM_ENTERIDLE:
      // F1 in an open menu sets help mode and posts Return, which chooses the highlighted item.
      // Its WM_COMMAND then arrives above and shows the help.
      if (wParam == MSGF_MENU && (ui::GetKeyState(ui::VK_F1) & 0x8000)) {
        p.helpMode = true;
        ui::PostMessage(window, ui::WM_KEYDOWN, ui::VK_RETURN, 0);
      }
      return 0;
    case ui::WM_MOUSEMOVE:
      OnMouseMove(p, window, LowX(lParam), HighY(lParam));
      return 0;
    case ui::WM_LBUTTONDOWN:
      // A press during a split drag ends that drag instead of starting something new.
      if (p.mouse.splitDrag) OnMouseButtonUp(p, window, LowX(lParam), HighY(lParam), false);
      else OnMouseButton(p, window, wParam, LowX(lParam), HighY(lParam), false);
      return 0;
    case ui::WM_LBUTTONUP:
      if (p.swallowLeftUp) p.swallowLeftUp = false;
      else OnMouseButtonUp(p, window, LowX(lParam), HighY(lParam), false);
      return 0;
    case ui::WM_LBUTTONDBLCLK:
      // The second click of a double click is followed by a button-up of its own. When the pane
      // has used the double click, that release is swallowed so that it does not end a drag or act
      // as a click.
      p.swallowLeftUp = OnPaneDoubleClick(p, window, wParam, LowX(lParam), HighY(lParam), false) != 0;
      return 0;
    case ui::WM_RBUTTONDOWN:
    case ui::WM_RBUTTONDBLCLK: {
      const int x = LowX(lParam), y = HighY(lParam);
      if (p.menuOpen) {
        ui::RECT client{};
        ui::GetClientRect(window, &client);
        // While a menu is open, a right click outside the client area is dropped.
        if (!ui::PtInRect(client, {x, y})) return 0;
      }
      if (message == ui::WM_RBUTTONDOWN) OnMouseButton(p, window, wParam, x, y, true);
      else p.swallowRightUp = OnPaneDoubleClick(p, window, wParam, x, y, true) != 0;
      return 0;
    }
    case ui::WM_RBUTTONUP:
      if (p.swallowRightUp) p.swallowRightUp = false;
      else OnMouseButtonUp(p, window, LowX(lParam), HighY(lParam), true);
      return 0;
    case ui::WM_MOUSEWHEEL:
      if (p.shiftHeld) return ui::DefWindowProc(window, message, wParam, lParam);
      Wheel(p, window, wParam);
      return 0;
    case ui::WM_USER:
      ContinueFill(p);
      return 0;
    case kMsgEndPlayback:
      // The window is destroyed without the save question that WM_CLOSE asks.
      ui::DestroyWindow(window);
      return 0;
    default:
      break;
  }
  // Registered messages get their numbers at run time and so cannot be case labels. A number of 0
  // means not registered, and the test for 0 keeps an empty message from matching it.
  if (message != 0 && message == p.msgAlarm) {
    if ((wParam & 0xFFFF) != p.edition->alarmCode || lParam != 0 || !p.edition->onAlarm)
      return ui::DefWindowProc(window, message, wParam, lParam);
    p.edition->onAlarm(p, window);
    return 0;
  }
  // The time travels as two 32-bit halves, the low one in wParam. Going through uint32_t stops a
  // negative lParam from spreading its sign: wParam 2 and lParam 1 give 4294967298.
  if (message != 0 && message == p.msgSync) return static_cast<ui::LRESULT>(ReceiveSync(
      p, window, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lParam)) << 32) | static_cast<std::uint32_t>(wParam)));
  if (message != 0 && message == p.msgCmd) {
    ReceiveCommand(p, window, static_cast<ui::UINT>(wParam & 0xFFFF));
    return 0;
  }
  if (message != 0 && message == p.msgTime) {
    ReceiveTimeRequest(p, window, static_cast<ui::HWND>(wParam), lParam);
    return ui::DefWindowProc(window, message, wParam, lParam);
  }
  return ui::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int WheelSteps(int& accumulator, int delta, int lines, int rightEdge) {
  accumulator -= delta;
  // Small deltas are kept until they add up: four deltas of -30 give 0, 0, 0 and then a step. Zero
  // wheel lines turn wheel scrolling off.
  if ((accumulator < 120 && accumulator > -120) || lines == 0) return 0;
  // The steps per notch are limited by the width and are at least 1. With 3 lines, a right edge of
  // 800 and an accumulator of 240 the result is min(50, 3) * 2 = 6; with a right edge of 40 it is
  // 2 * 2 = 4.
  const int n = std::max(1, std::min(rightEdge / 16, lines)) * (accumulator / 120);
  accumulator %= 120;
  return n;
}

std::int64_t ReceiveSync(PlaybackProgram& p, ui::HWND window, std::uint64_t time) {
  if (!p.fileOpen || !p.positions) return 0;
  ComputeCursorOffset(p.display);
  // The window in front is the one whose Sync command sent the time: on this platform every
  // process has an active window of its own, so the sender stands for the foreground window.
  const bool foreground = ui::GetForegroundWindow() == window && p.syncSent;
  // The mark is used up by one message, so the next sync is taken as coming from another window
  // and is followed.
  p.syncSent = false;
  if (!(p.syncState & 1) && !foreground) p.syncState = 1;
  PositionView view;
  view.compression = p.display.layout.K;
  view.expansion = p.display.layout.E;
  const GoToTimeResult at = p.positions->GoToTime(time, CursorScan(p), view, true);
  std::int64_t target = at.scan;
  if (!foreground) {
    if (!p.syncHidden) {
      p.syncHidden = true;
      EnterSyncView(p, window);
    }
    // With no channels the factor is still 1, so the sample positions below do not all collapse to
    // 0.
    const std::int64_t n = std::max(1, p.display.layout.channels);
    const std::int64_t column = std::int64_t{p.display.layout.K} * n;
    const std::int64_t targetSample = target * n;
    const std::int64_t cursor = p.display.cursor.cursorSample;
    if (!p.followSync) {
      // Small differences do not move the view. With K = 10, 4 channels and the cursor at sample
      // 400, a target at 440 or beyond or at 360 or below is jumped to, one from 400 to 439
      // changes nothing, and one between 360 and 400 steps back by 10 scans, not below 0.
      if (targetSample >= cursor + column || targetSample <= cursor - column) {
        GoToSyncPosition(p, window, target);
      } else if (targetSample < cursor) {
        target = CursorScan(p) - p.display.layout.K;
        GoToSyncPosition(p, window, std::max<std::int64_t>(0, target));
      }
    } else if (targetSample != cursor) {
      GoToSyncPosition(p, window, target);
    }
  }
  return target;
}

void ReceiveCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (p.nestingDepth > 1) return;  // a dialog or box is open
  // These four commands are accepted whatever the menu shows; other commands need an item that
  // could be chosen at this moment.
  const bool always = command == kCmdEnableLink || command == kCmdDisableLink || command == kCmdFollowOff || command == kCmdFollowOn;
  if (!always && IsItemUnavailable(p, command)) return;
  Command(p, window, command);
}

void ReceiveTimeRequest(PlaybackProgram& p, ui::HWND, ui::HWND requester, ui::LPARAM kind) {
  // Kind 0 asks for the time at the cursor and kind -1 for layout.K. The answer is posted to the
  // requester under the same message number, the time as low and high halves; without an open file
  // the time is 0.
  if (kind == 0) {
    std::uint64_t time = 0;
    if (p.fileOpen && p.positions) {
      ComputeCursorOffset(p.display);
      time = p.positions->SampleToTime(p.display.cursor.cursorSample);
    }
    ui::PostMessage(requester, p.msgTime, static_cast<ui::WPARAM>(time & 0xFFFFFFFFu), static_cast<ui::LPARAM>(time >> 32));
  } else if (kind == -1) {
    ui::PostMessage(requester, p.msgTime, static_cast<ui::WPARAM>(p.display.layout.K), -1);
  }
}

int RegisterPlaybackClass() {
  ui::WNDCLASS wc;
  // CS_DBLCLKS is needed for the double-click messages handled above; without it a double click
  // would arrive as two plain presses.
  wc.style = ui::CS_OWNDC | ui::CS_DBLCLKS;
  wc.lpfnWndProc = PlaybackWndProc;
  wc.hbrBackground = ui::COLOR_WINDOW + 1;
  wc.lpszMenuName = kPlaybackMenuName;
  wc.lpszClassName = kPlaybackClass;
  ui::UnregisterClass(kPlaybackClass);  // a run before in this process
  return ui::RegisterClass(wc) == 0 ? -1 : 0;
}

ui::LRESULT RunInExceptionFrame(PlaybackProgram& p, ui::HWND window, ui::UINT message,
                                const std::function<ui::LRESULT()>& body) {
  // The counter is lowered by a destructor so that it stays right when the body throws. It is
  // declared outside the try block, so the handler below still sees this call counted and 1 means
  // the outermost one.
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(p.nestingDepth);
  try {
    return body();
  } catch (const ProgramException& e) {
    // For other exception codes only the current message is abandoned and the program goes on.
    // exitUnderWay lets the first fatal exception fix the exit code and start the end just once.
    if ((e.code() != kExceptionFileLost && e.code() != kExceptionOutOfMemory) || p.exitUnderWay) return 0;
    p.exitUnderWay = true;
    p.exitCode = e.code();
    if (message == ui::WM_CREATE) return -1;
    if (p.nestingDepth == 1) ui::DestroyWindow(window);
    else ui::PostMessage(window, kMsgEndPlayback, 0, 0);  // once the dialog has unwound
    return 0;
  }
}

ui::LRESULT PlaybackWndProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  PlaybackProgram& p = Playback();
  return RunInExceptionFrame(p, window, message, [&] {
    const ui::LRESULT result = Handle(p, window, message, wParam, lParam);
    // A click or drag may have zoomed, fitted or moved a strip's waveform: a linked program
    // sees the view as the window now shows it.
    if (message >= ui::WM_LBUTTONDOWN && message <= ui::WM_RBUTTONDBLCLK) PublishLiveView(p);
    return result;
  });
}

}  // namespace kx::pb
