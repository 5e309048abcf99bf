// The commands the window carries out.
#include "playback/window/commands.h"

#include <algorithm>

#include "playback/display/display_setup.h"
#include "playback/file/message_boxes.h"
#include "playback/window/event_dialog.h"
#include "playback/window/settings_dialog.h"
#include "playback/window/file_names.h"
#include "playback/window/mark_commands.h"
#include "playback/window/menu_state.h"
#include "playback/window/mouse_handlers.h"
#include "playback/window/open_data_file.h"
#include "playback/window/placement.h"
#include "playback/window/sync_view.h"
#include "playback/window/view_calls.h"
#include "playback/window/window_strings.h"
#include "ui/bus/message_bus.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_surface.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// DoMenuCommand is the entry: it first ends autoscroll and clears a shown selection, apart from
// the commands exempted there, then branches on the command number. Cases that change the header
// or channel records work on copies and store them back afterwards. Drawing borrows the window's
// device context and releases it again; without one, the case gives up before changing anything.
// Only the opening commands can return 1.
constexpr ui::UINT kAutoscrollTimer = 2;
constexpr ui::DWORD kOpenFlags = 0x00080000 /* explorer */ | 0x00100000 /* no dereference */ |
                                 0x00004000 /* share aware */ | 0x00010000 /* no test file */;

// A nonzero p.autoscroll means the timer is running, so the two are ended together.
void StopAutoscroll(PlaybackProgram& p, ui::HWND window) {
  if (p.autoscroll == 0) return;
  ui::KillTimer(window, kAutoscrollTimer);
  p.autoscroll = 0;
}

// Open (101) and the Open Next commands (111-113): 1 when a file is open afterwards.
int OpenCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Returns before anything is closed, so the current file stays open.
  if (command == 111 || command == 112) {
    CommandNotAvailable(window);  // saving the file and its calibration first
    return 0;
  }
  std::string next = p.currentName;
  std::string chosen;
  // NextFileName puts the following name into next. When it finds none, command 113 falls back to
  // the Open dialog, as command 101 does.
  if (command == 113 && NextFileName(next)) {
    chosen = next;
  } else {
    chosen = RunOpenDialog(window, LoadPlaybackText(window, kStrOpenTitle), "*.KVR");
    // Cancelling here costs nothing, since the current file has not been closed yet.
    if (chosen.empty()) return 0;
  }
  // Has to be saved before the close, because the cancel path below reopens the file by this name.
  p.previousName = p.currentName;
  // Repeats until a file opens (OpenDataFile returns 0) or the user cancels. By then the earlier
  // file is closed, so a cancel has to reopen it.
  for (;;) {
    CloseDataFile(p);
    if (OpenDataFile(p, chosen) == 0) {
      AfterOpen(p, window);
      return 1;
    }
    chosen = RunOpenDialog(window, LoadPlaybackText(window, kStrOpenTitle), "");
    if (chosen.empty()) break;
  }
  // Cancelled: the previous file again, else the program ends.
  if (!p.previousName.empty() && OpenDataFile(p, p.previousName) == 0) {
    AfterOpen(p, window);
    return 1;
  }
  ui::DestroyWindow(window);
  return 0;
}

void Broadcast(PlaybackProgram& p) {
  if (!p.fileOpen || !p.positions || p.msgSync == 0) return;
  // Brings the cursor's sample up to date before it is turned into a time.
  ComputeCursorOffset(p.display);
  const std::uint64_t time = p.positions->SampleToTime(p.display.cursor.cursorSample);
  p.syncSent = true;
  // The 64-bit time is split over the two parameters, low half first: 0x100000002 is sent as 2 and
  // 1.
  ui::PostMessageToAllTopLevel(p.msgSync, static_cast<ui::WPARAM>(time & 0xFFFFFFFFu),
                               static_cast<ui::LPARAM>(time >> 32));
}

void Redraw(PlaybackProgram& p, ui::HWND window) {
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  RefreshDisplay(p.display, *dc);
  ui::ReleaseDC(window, dc);
  // Invalidates without erasing the background, after the display has been refreshed.
  ui::InvalidateRect(window, nullptr, false);
}

void ScaleSelected(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // With no channel in the selected slot, or one beyond the file's count, nothing is scaled.
  if (ch < 0 || ch >= static_cast<int>(p.file.N)) return;
  std::vector<ChannelRecord> records = p.records();
  // A copy, so the new scale is worked out from the old values whatever happens to records during
  // the call. From a scale of 2, command 504 gives 4, 505 gives 1 and 506 gives -2.
  const ChannelRecord r = records[static_cast<std::size_t>(ch)];
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  bool changed = false;
  switch (command) {
    case 504: changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, r.displayScale * 2, r.displayOffset); break;
    case 505: changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, r.displayScale / 2, r.displayOffset); break;
    case 506: changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, -r.displayScale, r.displayOffset); break;
    case 507: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, -1); break;
    case 508: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, -10); break;
    case 509: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, 1); break;
    case 510: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, 10); break;
    default: break;
  }
  ui::ReleaseDC(window, dc);
  // The changes were made in a local copy and are lost unless stored here.
  if (changed) p.storeRecords(records);
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
}

}  // namespace

std::string RunOpenDialog(ui::HWND window, const std::string& title, const std::string& initial) {
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = window;
  // The filter contains zero bytes, so its length must be given: 19 + 6 + 16 + 4 = 45, each part
  // counted with its closing zero. Changing a text means changing this number.
  ofn.lpstrFilter = std::string("Data Files (*.KVR)\0*.KVR\0All Files (*.*)\0*.*\0", 45);
  ofn.lpstrFile = initial;
  ofn.lpstrTitle = title;
  ofn.Flags = kOpenFlags;
  if (!ui::GetOpenFileName(&ofn)) return {};
  return ofn.lpstrFile;
}

void AfterOpen(PlaybackProgram& p, ui::HWND window) {
  LeaveSyncView(p, window, true);
  p.syncState = 0;
  PlaceMainWindow(p, window);
}

int DoMenuCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // 409 and 410 are exempt because they set the same timer again themselves, which replaces its
  // interval or direction without a stop in between.
  if (command != 409 && command != 410) StopAutoscroll(p, window);
  if (p.mouse.selectionShown && command != 208 && command != 108) ClearSelection(p, window);
  switch (command) {
    case 101:
    case 111:
    case 112:
    case 113:
      return OpenCommand(p, window, command);
    case 110:
      // Posted, so the window closes only after this command has returned.
      ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
      return 0;
    case 114:
      Broadcast(p);
      return 0;
    case 321: case 322: case 323: case 324: case 325: case 326: case 327: case 328: case 329: case 330: {
      if (!p.fileOpen) return 0;
      DataFileHeader h = p.header();
      const std::vector<ChannelRecord> records = p.records();
      ui::DC* dc = ui::GetDC(window);
      if (!dc) return 0;
      // Commands 321 to 330 become formats 0 to 9. The call works on the header copy h, which is
      // stored before the title and menus are refreshed.
      SetScreenFormat(p.display, *dc, h, records, static_cast<int>(command - 321), p.selectedSlot);
      ui::ReleaseDC(window, dc);
      p.storeHeader(h);
      ui::InvalidateRect(window, nullptr, false);
      RefreshTitleAndMenus(p);
      return 0;
    }
    case 205:
    case 206:
      EditMark(p, window, command == 206);
      return 0;
    case 304:
      RunEventMarkersDialog(p, window);
      return 0;
    case 320:
      RunChannelSettingsDialog(p, window);
      return 0;
    case 401:
    case 402:
      NextPreviousMark(p, window, command == 401 ? 1 : -1);
      return 0;
    case 405:
      GoToMarkerPosition(p, window);
      return 0;
    case 406:  // Center Cursor
      if (p.fileOpen) {
        // Done while the cursor still has its old column. The column then becomes 0, the centre,
        // and the view moves to the cursor's scan.
        ComputeCursorOffset(p.display);
        p.display.cursor.cursorColumn = 0;
        ClampLimitColumns(p.display.cursor, p.display.layout.halfW);
        GoToSyncPosition(p, window, CursorScan(p));
      }
      return 0;
    case 403:
    case 404: {
      const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
      const ColumnRange range = GetSelectionColumns(p);
      const StripExtremes e = FindStripExtremes(p, ch, range.first, range.end);
      const int column = command == 403 ? e.maxColumn : e.minColumn;
      // The extremes are given in columns from the left edge, the cursor in columns from the
      // centre: with halfW 320, column 100 becomes -220. A negative column means there is nothing
      // to move to.
      if (column >= 0) MoveCursorToColumn(p, window, column - p.display.layout.halfW);
      return 0;
    }
    case 409:
    case 410:
      if (!p.fileOpen) return 0;
      // SetTimer returns 0 when it fails; autoscroll then stays off, so the flag never claims a
      // timer that does not exist.
      if (ui::SetTimer(window, kAutoscrollTimer, static_cast<ui::UINT>(p.autoscrollInterval)) == 0) {
        MessageById(window, kStrNoTimers);
        p.autoscroll = 0;
      } else {
        p.autoscroll = command == 409 ? 1 : -1;
      }
      return 0;
    case 502: {
      const ColumnRange range = GetSelectionColumns(p);
      FitChannelToSelection(p, window, GetSelectedChannel(p.display.strips, p.selectedSlot), range.first, range.end);
      return 0;
    }
    case 504: case 505: case 506: case 507: case 508: case 509: case 510:
      ScaleSelected(p, window, command);
      return 0;
    case 901:
      // The lines on screen are toggled away before dataCursor flips, then drawn again under the
      // new setting. Flipping first would toggle the old lines in the wrong mode.
      ToggleCursorLines(p, window, p.cursorLinesDrawn);
      p.dataCursor = !p.dataCursor;
      ToggleCursorLines(p, window, 7);
      DrawStatusText(p, window);
      RefreshTitleAndMenus(p);
      return 0;
    case 907:
      ToggleTimeMarker(p, window);
      DrawStatusText(p, window);
      RefreshTitleAndMenus(p);
      return 0;
    case 913:
      p.display.marksShown = !p.display.marksShown;
      Redraw(p, window);
      RefreshTitleAndMenus(p);
      return 0;
    case 914:
      p.display.grid.grid = !p.display.grid.grid;
      // The tile is built from the grid setting, so it has to be rebuilt before the redraw for the
      // change to show.
      p.display.gridTile = BuildStripTile(p.display.strips, p.display.layout.H, p.display.grid, {}, {});
      Redraw(p, window);
      RefreshTitleAndMenus(p);
      return 0;
    case 940:
      p.followSync = false;
      return 0;
    case 941:
      p.followSync = true;
      return 0;
    default:
      CommandNotAvailable(window);
      return 0;
  }
}

}  // namespace kx::pb
