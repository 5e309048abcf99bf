// The commands the window carries out.
#include "playback/window/program/commands.h"

#include <algorithm>

#include "playback/display/display_setup.h"
#include "playback/export/file_name_dialog.h"
#include "playback/file/message_boxes.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "playback/window/help/about_dialog.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/edit/clear_marks_command.h"
#include "playback/window/edit/copy_command.h"
#include "playback/window/view/event_dialog.h"
#include "playback/window/view/settings_dialog.h"
#include "playback/window/spectrum/spectrum_commands.h"
#include "playback/window/spectrum/spectrum_input.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/file_names.h"
#include "playback/window/search/follow_chain.h"
#include "playback/window/search/go_to_commands.h"
#include "playback/window/help/help_binding.h"
#include "playback/window/view/dac_playback_dialog.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/outside_programs.h"
#include "playback/window/view/pane_commands.h"
#include "playback/window/program/placement.h"
#include "playback/window/file/save_command.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/view/statistics_dialog.h"
#include "playback/window/view/strip_assignment.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/file/print_commands.h"
#include "playback/window/options/option_commands.h"
#include "playback/window/file/save_as_commands.h"
#include "playback/window/scaling/setting_commands.h"
#include "playback/window/view/view_commands.h"
#include "playback/window/program/sync_view.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/program/window_strings.h"
#include "playback/window/xy/xy_commands.h"
#include "ui/bus/message_bus.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_surface.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// Open (101) and the Open Next commands (111-113): 1 when a file is open afterwards.
int OpenCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // What is saved first; a Cancel or a failed save keeps the file.
  if (p.fileOpen) {
    // Only plain Open asks; an answer of 0 leaves the viewed file open and the command ends before
    // a name is chosen.
    if (command == kCmdOpen && AskToSaveChanges(p, window, SavePrompt::switchFile, 0) == 0) return 0;
    // The two save calls report in opposite ways: SaveViewedFile returns nonzero when it fails,
    // SaveViewedCalibration on the next line returns 0.
    if (command == kCmdSaveAllOpenNext && SaveViewedFile(p) != 0) return 0;
    if (command == kCmdSaveCalOpenNext && p.calibration.calibrationChanged && SaveViewedCalibration(p) == 0) return 0;
  }
  // NextFileName edits its argument even when it then returns false, so it works on a copy:
  // RUN99.KVR comes back as a refused RUN00.KVR, while currentName stays as it was.
  std::string next = p.currentName;
  std::string chosen;
  if (command != kCmdOpen && NextFileName(next)) {
    chosen = next;
  } else {
    // Reached by plain Open, and by an Open Next command when the current name has no number that
    // can be raised.
    chosen = RunOpenDialog(p, window, LoadPlaybackText(window, kStrOpenTitle), "*.KVR");
    if (chosen.empty()) return 0;
  }
  // Remembered only once a name is chosen, and before the file is closed, because OpenOrAskAgain
  // goes back to it if the new file cannot be opened and the user cancels.
  p.previousName = p.currentName;
  return OpenOrAskAgain(p, window, chosen);
}

}  // namespace

// Loops until a file opens or the dialog is cancelled. The caller must have set p.previousName,
// and must expect the window to be destroyed when the result is 0.
int OpenOrAskAgain(PlaybackProgram& p, ui::HWND window, std::string chosen) {
  for (;;) {
    // Runs on each pass, so whatever a failed attempt left behind is closed before the next name
    // is tried.
    CloseDataFile(p);
    // OpenDataFile returns 0 for success, the reverse of this function's own result.
    if (OpenDataFile(p, chosen) == 0) {
      AfterOpen(p, window);
      return 1;
    }
    // An empty initial name is passed here, where OpenCommand passes a pattern.
    chosen = RunOpenDialog(p, window, LoadPlaybackText(window, kStrOpenTitle), "");
    if (chosen.empty()) break;
  }
  // Cancelled: the previous file again, else the program ends.
  if (!p.previousName.empty() && OpenDataFile(p, p.previousName) == 0) {
    AfterOpen(p, window);
    return 1;
  }
  // Neither a new file nor the previous one could be opened, so there is nothing left to show. The
  // handle must not be used by callers after this.
  ui::DestroyWindow(window);
  return 0;
}

namespace {

// Tells other windows the time at the cursor. Without an open file, a position table or a message
// id it does nothing.
void Broadcast(PlaybackProgram& p) {
  if (!p.fileOpen || !p.positions || p.msgSync == 0) return;
  // Brings the cursor's values up to date before cursorSample is read for the time.
  ComputeCursorOffset(p.display);
  const std::uint64_t time = p.positions->SampleToTime(p.display.cursor.cursorSample);
  // Set before the post, so the flag already stands when a window handles the message.
  p.syncSent = true;
  // The 64-bit time is split because a message parameter may hold only 32 bits: the low half goes
  // in wParam and the high half in lParam. A time of 0x100000005 is sent as 5 and 1, and a
  // receiver joins them again as (lParam << 32) | wParam.
  ui::PostMessageToAllTopLevel(p.msgSync, static_cast<ui::WPARAM>(time & 0xFFFFFFFFu),
                               static_cast<ui::LPARAM>(time >> 32));
}

// The scaling commands on the selected strip's channel, the transform channel of strip 2 included
// (its display record is the one after the channels).
void ScaleSelected(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Works on a copy of the records and writes it back only if a step reports a change, so a
  // refused step leaves the stored scales alone. A negative channel means there is nothing to
  // scale.
  const int ch = CommandChannel(p);
  if (ch < 0) return;
  std::vector<ChannelRecord> records = p.records();
  // Copied by value, so the scale and offset handed on below are those from before the change,
  // even though the vector is altered by the call.
  const ChannelRecord r = records[static_cast<std::size_t>(ch)];
  // From here on every path must reach ReleaseDC; the switch therefore leaves its cases with
  // break, not return.
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  bool changed = false;
  switch (command) {
    // Puts the channel back to scale 1 and offset 0, whatever it had before.
    case kCmdShowDynamicRange: changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, 1.0, 0.0); break;
    case kCmdGrow:
    case kCmdShrink:
      // A step that would leave the allowed scales is refused, not clamped.
      if (const auto scale = DoubledOrHalvedScale(r.displayScale, command == kCmdGrow, p.display.layout.H))
        changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, *scale, r.displayOffset);
      break;
    // Only the sign of the scale changes, so a second Invert restores the first picture: 0.5
    // becomes -0.5 and then 0.5 again. The offset is kept.
    case kCmdInvert: changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, -r.displayScale, r.displayOffset); break;
    // The four shift commands differ only in the signed step, negative for down, and go by the
    // selected slot rather than by the channel.
    case kCmdWaveformDown1: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, -1); break;
    case kCmdWaveformDown10: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, -10); break;
    case kCmdWaveformUp1: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, 1); break;
    case kCmdWaveformUp10: changed = ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, 10); break;
    default: break;
  }
  ui::ReleaseDC(window, dc);
  // Must come before the readout is drawn, because DrawChannelReadout is given the program and not
  // the local copy.
  if (changed) p.storeRecords(records);
  if (changed) DrawChannelReadout(p, window, ch);
  // The menus are brought up to date even after a refused step.
  UpdateMenuState(p);
  UpdateUndoMenuItem(p);
}

}  // namespace

std::string RunOpenDialog(PlaybackProgram& p, ui::HWND window, const std::string& title, const std::string& initial) {
  FileNameContext names = WindowFileNames(p);
  // Used both ways by the dialog: it goes in as the initial name or pattern and comes out as the
  // chosen path. Any result other than 1 drops it and returns an empty string, which callers take
  // as a cancel.
  std::string chosen = initial;
  if (GetDataFileName(window, title, kRequestOpen, FileKind::Input, chosen, nullptr, names) != 1) return {};
  return chosen;
}

// Both successful ends of OpenOrAskAgain come through here, so a return to the previous file
// resets the window in the same way as a new one.
void AfterOpen(PlaybackProgram& p, ui::HWND window) {
  LeaveSyncView(p, window, true);
  p.syncState = 0;
  PlaceMainWindow(p, window);
  LiveLinkAfterOpen(p, window);
}

namespace {

using Handler = int (*)(PlaybackProgram&, ui::HWND, ui::UINT);

int Open(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Cancelled before the dialog or the save question, so the chain stays cancelled even if the
  // user then backs out of opening.
  CancelFollowChain(p, window);
  return OpenCommand(p, window, command);
}

int Exit(PlaybackProgram&, ui::HWND window, ui::UINT) {
  // Posted rather than sent, so the window closes only after this command has returned and
  // DoMenuCommand has finished with the program state.
  ui::PostMessage(window, ui::WM_CLOSE, 0, 0);
  return 0;
}

int Sync(PlaybackProgram& p, ui::HWND, ui::UINT) {
  Broadcast(p);
  return 0;
}

int ScreenFormat(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Turns the id into an index from 0 to 9: kCmdFormat4 is 325, which gives 325 - 321 = 4.
  ApplyScreenFormat(p, window, static_cast<int>(command - kCmdFormat1));
  return 0;
}

int Mark(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Delete Mark with the pane focus on the spectrum erases the frequency at its cursor; the
  // recording is left alone.
  if (command == kCmdDeleteMark && SpectrumFocused(p)) return SpectrumCommand(p, window, kCmdEraseFrequency);
  EditMark(p, window, command == kCmdInsertMark);
  return 0;
}

int EventMarkers(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  RunEventMarkersDialog(p, window);
  return 0;
}

int NextPrevious(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  NextPreviousMark(p, window, command == kCmdNextMark ? 1 : -1);
  return 0;
}

int MarkerPosition(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  GoToMarkerPosition(p, window);
  return 0;
}

// The cursor to the screen centre: with the whole file shown, or the Data Cursor on and Scroll
// Lock off, only the cursor line moves there (within the limit lines) and takes the scan shown
// there; otherwise the view is rebuilt with the cursor's scan at the centre. The centre is that
// of the visible columns; a window hidden by synchronisation takes the centre of the whole
// waveform area, the right-hand label column of the overlapped formats included.
int CenterCursor(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  CursorState& c = p.display.cursor;
  // Columns here count from the middle of the waveform area, so 0 is its centre. A hidden window
  // adds half the label column: a reserve of 40 gives column 20.
  const int centre = p.syncHidden ? p.display.layout.reserve / 2 : 0;
  // The low bit of GetKeyState is the on or off state of a lock key; the high bit would tell
  // whether it is held down.
  const bool scrollLock = (ui::GetKeyState(ui::VK_SCROLL) & 1) != 0;
  if (FileFitsScreen(p.display.layout) || (p.dataCursor && !scrollLock)) {
    // std::clamp is undefined when its upper bound is below its lower one, so the upper bound is
    // raised to at least the left limit. With limits 10 and 5 the cursor goes to 10.
    MoveCursorToColumn(p, window, std::clamp(centre, c.leftLimit, std::max(c.leftLimit, c.rightLimit)));
    return 0;
  }
  // Runs while cursorColumn still holds the old place; after the next line it would start from the
  // centre column.
  ComputeCursorOffset(p.display);
  c.cursorColumn = centre;
  // The view is about to move under the cursor, so the limit lines are first brought within the
  // half width of the screen.
  ClampLimitColumns(c, p.display.layout.halfW);
  GoToSyncPosition(p, window, CursorScan(p));
  return 0;
}

int PeakValley(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  const int column = DisplayedPeakColumn(p, ch, command == kCmdPeakOnScreen);
  // DisplayedPeakColumn counts from the left edge while the cursor counts from the middle, hence
  // the subtraction: with halfW 300, column 450 becomes 150. A negative column means no peak was
  // found and the cursor stays.
  if (column >= 0) MoveCursorToColumn(p, window, column - p.display.layout.halfW);
  return 0;
}

int Autoscroll(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (!p.fileOpen) return 0;
  // Kept to tell a start from a change of speed further down.
  const int before = p.autoscroll;
  const AutoscrollStep next = StepAutoscroll(p.autoscroll, p.autoscrollInterval, command == kCmdAutoscrollRight ? 1 : -1);
  // Stored before the timer is set, because SetTimer reads it from here.
  p.autoscrollInterval = next.interval;
  if (next.state == 0) {
    StopAutoscroll(p, window);
    return 0;
  }
  // Setting a timer under an id already in use replaces it, so a change of speed needs no
  // KillTimer first. A result of 0 means no timer was available.
  if (ui::SetTimer(window, kAutoscrollTimer, static_cast<ui::UINT>(p.autoscrollInterval)) == 0) {
    MessageById(window, kStrNoTimers);
    // When a change of speed fails, the timer of the former speed may still be running and would
    // go on ticking with the state at 0.
    ui::KillTimer(window, kAutoscrollTimer);
    p.autoscroll = 0;
    return 0;
  }
  // Recorded only now that the timer runs, so a failed start does not leave the state claiming a
  // scroll.
  p.autoscroll = next.state;
  // A start scrolls one line at once instead of waiting out the first interval. Later presses only
  // change the speed and add no extra step.
  if (before == 0) ScrollMainView(p, window, next.state > 0 ? ui::SB_LINEDOWN : ui::SB_LINEUP, 0);
  return 0;
}

int Print(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  PrintCommand(p, window);
  return 0;
}

int PrintSetup(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  PrintSetupCommand(p, window);
  return 0;
}

int ChannelSettings(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  RunChannelSettingsDialog(p, window);
  return 0;
}

int Autoscale(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  const ColumnRange range = GetSelectionColumns(p);
  FitChannelToSelection(p, window, CommandChannel(p), range.first, range.end);
  return 0;
}

int Scale(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // Grow and Shrink with the pane focus on the spectrum move its level line up and down.
  if ((command == kCmdGrow || command == kCmdShrink) && SpectrumFocused(p)) {
    // Grow passes -1 and Shrink 1. The return keeps the selected strip's scale out of it.
    StepLevelLine(p, window, command == kCmdGrow ? -1 : 1);
    return 0;
  }
  ScaleSelected(p, window, command);
  return 0;
}

int DataCursor(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  // Toggles the lines recorded as drawn, and must do so before dataCursor changes, so that what is
  // taken off matches what was put on. The second toggle then draws for the new mode.
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  p.dataCursor = !p.dataCursor;
  if (p.dataCursor) p.mouse.activeLine = 0;  // turned on, the cursor is the active line
  p.spectrum.paneFocus = false;
  ToggleCursorLines(p, window, 7);
  DrawStatusText(p, window);
  RefreshTitleAndMenus(p);
  return 0;
}

int TimeMarker(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  ToggleTimeMarker(p, window);
  DrawStatusText(p, window);
  RefreshTitleAndMenus(p);
  return 0;
}

int EventMarks(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  p.display.marksShown = !p.display.marksShown;
  RedrawView(p, window);
  RefreshTitleAndMenus(p);
  return 0;
}

int Grids(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  p.display.grid.grid = !p.display.grid.grid;
  // The grid flag is flipped first, then the tile is rebuilt from it, then the view redrawn; a
  // redraw before the rebuild would still use the old tile. EventMarks changes no tile and skips
  // this step.
  RebuildStripTile(p);
  RedrawView(p, window);
  RefreshTitleAndMenus(p);
  return 0;
}

int FollowSync(PlaybackProgram& p, ui::HWND, ui::UINT command) {
  p.followSync = command == kCmdFollowOn;
  return 0;
}

int HelpMenu(PlaybackProgram&, ui::HWND window, ui::UINT command) {
  ShowHelpCommand(Help(), window, command);
  return 0;
}

int AssignChannel(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  StartTypedAssignment(p, window, command == kCmdAssignRange);
  return 0;
}

int ChannelRange(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  StepRange(p, window, command == kCmdForwardRange);
  return 0;
}

int SaveAs(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  SaveAsCommand(p, window);
  return 0;
}

int Note(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  NoteCommand(p, window, command == kCmdCommentedNote);
  return 0;
}

// Command 120 (no item): a note with an information beep, none while the last one is shown.
int QuickNote(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  // Checked before the beep, so a repeated post while a note is up makes no sound either.
  if (p.noteShown) return 0;
  ui::MessageBeep(ui::MB_ICONINFORMATION);
  NoteCommand(p, window, false);
  return 0;
}

int About(PlaybackProgram&, ui::HWND window, ui::UINT) {
  RunAboutDialog(window);
  return 0;
}


int Calibration(PlaybackProgram& p, ui::HWND window, ui::UINT command) { return CalibrationCommand(p, window, command); }

int DisplaySetting(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  return DisplaySettingCommand(p, window, command);
}

// Both ends are included, and every number between them reaches the handler, named or not. A run
// may therefore span only ids the handler can tell apart. The handler's return value becomes the
// result of DoMenuCommand, so it must be 0 unless a file was opened.
struct CommandEntry {
  ui::UINT first, last;  // an id, or a run of ids served alike
  Handler handler;
};

// Every id of PlaybackMenu and the ids that have no item, each with what carries it out.
constexpr CommandEntry kCommands[] = {
    {kCmdOpen, kCmdOpen, Open},
    {kCmdSave, kCmdSave, SaveCommand},
    {kCmdSaveAs, kCmdSaveAs, SaveAs},
    {kCmdCalculate, kCmdCalculate, CalculateCommand},
    {kCmdNote, kCmdNote, Note},
    {kCmdCommentedNote, kCmdCommentedNote, Note},
    {kCmdPrint, kCmdPrint, Print},
    {kCmdPrintSetup, kCmdPrintSetup, PrintSetup},
    {kCmdExit, kCmdExit, Exit},
    {kCmdSaveAllOpenNext, kCmdNoSaveOpenNext, Open},
    {kCmdSync, kCmdSync, Sync},
    {kCmdExportToExcel, kCmdExportToExcel, ExportToExcelCommand},
    {kCmdQuickNote, kCmdQuickNote, QuickNote},
    {kCmdUndo, kCmdUndo, PaneCommand},
    {kCmdLowCalibration, kCmdLowCalibration, Calibration},
    {kCmdHighCalibration, kCmdHighCalibration, Calibration},
    {kCmdFixedCalibration, kCmdFixedCalibration, Calibration},
    {kCmdDeleteMark, kCmdInsertMark, Mark},
    {kCmdCompression, kCmdCompression, SettingCommand},
    {kCmdCopy, kCmdCopy, CopyCommand},
    {kCmdClearMarksToTm, kCmdClearMarksToTm, ClearMarksCommand},
    {kCmdUserAnnotation, kCmdUserAnnotation, UserAnnotationCommand},
    {kCmdTransferCalibration, kCmdTransferCalibration, Calibration},
    {kCmdRestoreAllEu, kCmdRestoreAllEu, Calibration},
    {kCmdEuSettings, kCmdEuSettings, Calibration},
    {kCmdResetEu, kCmdResetEu, Calibration},
    {kCmdAssignChannel, kCmdAssignChannel, AssignChannel},
    {kCmdStatistics, kCmdStatistics, StatisticsCommand},
    {kCmdEventMarkers, kCmdEventMarkers, EventMarkers},
    {kCmdNextPalette, kCmdNextPalette, ViewCommand},
    {kCmdPreviousPalette, kCmdPreviousPalette, ViewCommand},
    {kCmdUserPalette, kCmdUserPalette, ViewCommand},
    {kCmdSplit, kCmdSplit, PaneCommand},
    {kCmdExitEnterSplit, kCmdExitEnterSplit, PaneCommand},
    {kCmdMoreBottomY, kCmdMoreBottomY, PaneCommand},
    {kCmdLessBottomY, kCmdLessBottomY, PaneCommand},
    {kCmdTogglePane, kCmdTogglePane, SpectrumCommand},
    {kCmdLeftLimit, kCmdLeftLimit, ViewCommand},
    {kCmdRightLimit, kCmdRightLimit, ViewCommand},
    {kCmdRefresh, kCmdRefresh, ViewCommand},
    {kCmdAssignRange, kCmdAssignRange, AssignChannel},
    {kCmdForwardRange, kCmdBackwardRange, ChannelRange},
    {kCmdDacPlayback, kCmdDacPlayback, DacPlaybackCommand},
    {kCmdChannelSettings, kCmdChannelSettings, ChannelSettings},
    {kCmdFormat1, kCmdFormat32Overlapped, ScreenFormat},
    {kCmdUserFormat, kCmdUserFormat, SettingCommand},
    {kCmdNextMark, kCmdPreviousMark, NextPrevious},
    {kCmdPeakOnScreen, kCmdValleyOnScreen, PeakValley},
    {kCmdGoToTmPosition, kCmdGoToTmPosition, MarkerPosition},
    {kCmdCenterCursor, kCmdCenterCursor, CenterCursor},
    {kCmdGoToRange, kCmdGoToRange, GoToRangeCommand},
    {kCmdGoToTime, kCmdGoToTime, GoToTimeCommand},
    {kCmdAutoscrollRight, kCmdAutoscrollLeft, Autoscroll},
    {kCmdLimits, kCmdLimits, DisplaySetting},
    {kCmdAutoscale, kCmdAutoscale, Autoscale},
    {kCmdShowDynamicRange, kCmdShowDynamicRange, Scale},
    {kCmdGrow, kCmdWaveformUp10, Scale},
    {kCmdAnalogPlot, kCmdAnalogPlot, ViewCommand},
    {kCmdDigitalPlot, kCmdDigitalPlot, SettingCommand},
    {kCmdDivision, kCmdDivision, DisplaySetting},
    {kCmdDft, kCmdDft, SpectrumCommand},
    {kCmdWindowedFft, kCmdWindowedFft, SpectrumCommand},
    {kCmdMagEngrUnits, kCmdMagEngrUnits, SpectrumCommand},
    {kCmdScaleDb, kCmdScaleDb, SpectrumCommand},
    {kCmdCompressFrq, kCmdCompressFrq, SpectrumCommand},
    {kCmdEraseFrequency, kCmdEraseFrequency, SpectrumCommand},
    {kCmdHighPassFilter, kCmdHighPassFilter, SpectrumCommand},
    {kCmdLowPassFilter, kCmdLowPassFilter, SpectrumCommand},
    {kCmdInverseTransform, kCmdInverseTransform, SpectrumCommand},
    {kCmdAveragePower, kCmdAveragePower, SpectrumCommand},
    {kCmdOutputFrqData, kCmdOutputFrqData, SpectrumCommand},
    {kCmdExitEnterXy, kCmdExitEnterXy, XyCommand},
    {kCmdXyDeltas, kCmdXyDeltas, XyCommand},
    {kCmdXySlopes, kCmdXySlopes, XyCommand},
    {kCmdXyArea, kCmdXyArea, XyCommand},
    {kCmdXyAdjustArea, kCmdXyAdjustArea, XyCommand},
    {kCmdXyClearAreas, kCmdXyClearAreas, XyCommand},
    {kCmdDataCursor, kCmdDataCursor, DataCursor},
    {kCmdDataDisplay, kCmdDataDisplay, OptionCommand},
    {kCmdLimitFrequencyDisplay, kCmdLimitFrequencyDisplay, OptionCommand},
    {kCmdAcquisitionAssignments, kCmdAcquisitionAssignments, OptionCommand},
    {kCmdEnableLiveDisplay, kCmdEnableLiveDisplay, LiveLinkCommand},
    {kCmdTimeMarker, kCmdTimeMarker, TimeMarker},
    {kCmdPercentEof, kCmdPercentEof, OptionCommand},
    {kCmdStartTime, kCmdStartTime, OptionCommand},
    {kCmdEndTime, kCmdEndTime, OptionCommand},
    {kCmdTimePerDivision, kCmdTimePerDivision, OptionCommand},
    {kCmdEventMarks, kCmdEventMarks, EventMarks},
    {kCmdGrids, kCmdGrids, Grids},
    {kCmdShowAnnotations, kCmdShowAnnotations, ShowAnnotationsCommand},
    {kCmdCursorTime, kCmdCursorTime, OptionCommand},
    {kCmdGridSpacing, kCmdGridSpacing, SettingCommand},
    {kCmdEnableLink, kCmdEnableLink, LiveLinkCommand},
    {kCmdDisableLink, kCmdDisableLink, LiveLinkCommand},
    {kCmdUnitsPerDivision, kCmdUnitsPerDivision, OptionCommand},
    {kCmdLiveFromBeginning, kCmdLiveFromBeginning, OptionCommand},
    {kCmdLiveDifferenceFromTm, kCmdLiveDifferenceFromTm, OptionCommand},
    {kCmdLiveChangeFromTm, kCmdLiveChangeFromTm, OptionCommand},
    {kCmdLiveSlopeToTm, kCmdLiveSlopeToTm, OptionCommand},
    {kCmdMarkerTime, kCmdMarkerTime, OptionCommand},
    {kCmdMarkerSamples, kCmdMarkerSamples, OptionCommand},
    {kCmdMarkerHz, kCmdMarkerHz, OptionCommand},
    {kCmdMarkerCyclesPerMinute, kCmdMarkerCyclesPerMinute, OptionCommand},
    {kCmdMarkerCyclesPerMinute + 1, kCmdMarkerCyclesPerMinute + 1, OptionCommand},
    {kCmdMarkerCyclesPerMinute + 2, kCmdMarkerCyclesPerMinute + 2, OptionCommand},
    {kCmdFollowOff, kCmdFollowOn, FollowSync},
    {kCmdRawUnsignedData, kCmdRawUnsignedData, OptionCommand},
    {kCmdHelpContents, kCmdHowToUseHelp, HelpMenu},
    {kCmdAbout, kCmdAbout, About},
};

// Takes the first row that contains the id. No two rows overlap, so their order does not matter
// now, but a new run that covered an existing id would make it matter. The pointer refers to the
// constant table and stays valid.
const CommandEntry* FindCommand(ui::UINT id) {
  for (const CommandEntry& e : kCommands)
    if (id >= e.first && id <= e.last) return &e;
  return nullptr;
}

}  // namespace

// Looks only at the table. An id reported as Unknown may still be taken by the edition's own
// command hook, which DoMenuCommand asks first.
CommandRoute RouteOfCommand(ui::UINT id) {
  const CommandEntry* e = FindCommand(id);
  if (!e) return CommandRoute::Unknown;
  return CommandRoute::Handled;
}

// Expects a direction of 1 or -1. Pressed the same way, 100 ms becomes 50 and then stays, while 55
// still halves to 27. Pressed the other way, 431 doubles to 862, and the next such press stops the
// scroll because 862 is above 431. The direction never reverses without passing through a stop.
AutoscrollStep StepAutoscroll(int state, int interval, int direction) {
  if (state == 0) return {direction, interval};
  if (state == direction) return {state, interval < 55 ? interval : interval / 2};
  if (interval > 431) return {0, interval};
  return {state, interval * 2};
}

int DoMenuCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  // This and the clearing of the selection come before the id is looked up, so handlers start with
  // autoscroll stopped and may change the view freely.
  if (command != kCmdAutoscrollRight && command != kCmdAutoscrollLeft) StopAutoscroll(p, window);
  if (p.mouse.selectionShown && command != kCmdCopy && command != kCmdPrint) ClearSelection(p, window);
  // The edition may carry out a command itself; a nonzero answer ends it here, without the table
  // and without PublishLiveView. The hook may be null, but p.edition must be set.
  if (p.edition->command && p.edition->command(p, window, command)) return 0;
  const CommandEntry* e = FindCommand(command);
  if (!e) return 0;  // an id of no command (a stray message) changes nothing
  const int opened = e->handler(p, window, command);
  // A linked program sees the view the command left (a strip's scale or baseline, the strips'
  // channels), also when the command drew no status line.
  PublishLiveView(p);
  return opened;
}

}  // namespace kx::pb
