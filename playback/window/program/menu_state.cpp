// Menu states, title and check marks.
#include "playback/window/program/menu_state.h"

#include "playback/window/program/command_ids.h"
#include "playback/window/xy/xy_commands.h"

#include "playback/window/program/file_names.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

// Carries the program state into the menu and the title bar. RefreshTitleAndMenus sets all of it:
// first the check marks, then the Update functions, then the items that depend on more than the
// selection, and last the edition's own changes. UpdateMenuState can also run alone after a change
// of selection, and it compares with the states kept in p.menu to avoid needless work. The menu is
// also read back: IsItemUnavailable tells other code whether a command may run, so a wrongly
// greyed item blocks keys and received commands too.
constexpr int kScalingPopupPosition = 4;

ui::UINT Flag(bool enabled) { return enabled ? ui::MF_ENABLED : ui::MF_GRAYED; }

void Enable(ui::HMENU menu, ui::UINT id, bool enabled) {
  ui::EnableMenuItem(menu, id, ui::MF_BYCOMMAND | Flag(enabled));
}

void Check(ui::HMENU menu, ui::UINT id, bool on) {
  ui::CheckMenuItem(menu, id, ui::MF_BYCOMMAND | (on ? ui::MF_CHECKED : ui::MF_UNCHECKED));
}

// The menu bar, also while a window hidden by synchronisation has it taken off.
ui::HMENU MenuOf(const PlaybackProgram& p) {
  if (!p.mainWindow) return 0;
  const ui::HMENU shown = ui::GetMenu(p.mainWindow);
  return shown ? shown : p.menuBar;
}

// The real channel of the selected slot (one the display shows as a waveform), or -1.
int SelectedRealChannel(const PlaybackProgram& p) {
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // The limit comes from the edition and not from the strips, so a slot that holds a channel
  // beyond the displayed ones, or none, gives -1.
  return ch >= 0 && ch < static_cast<int>(EditionOf(p.file).displayChannels(p.file)) ? ch : -1;
}

}  // namespace

std::uint8_t PlotKindOf(const ChannelRecord& r) {
  // Only the two bits 0x6000 count: both set gives 0xFF, 0x2000 alone gives 1, and 0x4000 alone or
  // neither gives 0. A mode of 0x2003 therefore gives 1.
  const unsigned type = r.channelMode & 0x6000;
  return type == 0x6000 ? 0xFF : (type == 0x2000 ? 1 : 0);
}

// Bit 0x8 is in both masks and lifts the block, so in effect bit 0x4 must be set with none of
// 0x9008: 0x0004 is blocked, while 0x000C and 0x1004 are not.
bool CalibrationBlockedFor(std::uint16_t typeWord) { return (typeWord & 0xC) != 0 && (typeWord & 0x9008) == 0; }

void UpdateMenuState(PlaybackProgram& p) {
  const ui::HMENU menu = MenuOf(p);
  const StripLayout& s = p.display.strips;
  const bool strip = p.selectedSlot >= 0 && p.selectedSlot < s.slots;
  const int ring = strip ? GetSelectedChannel(s, p.selectedSlot) : -1;
  const int real = SelectedRealChannel(p);
  // The transform counts as a channel although it is not a real one: it must be selected in slot 1
  // and its channel number must equal file.N. Items that need real data stay off for it.
  const bool transform = strip && s.transformInSlot1 && p.selectedSlot == 1 && ring == static_cast<int>(p.file.N);
  const bool channel = real >= 0 || transform;
  bool blocked = p.edition->calibrationByInputType;
  std::vector<ChannelRecord> records;
  if (real >= 0) {
    records = p.records();
    // The input type can only lift the edition's block, and only for a real channel; for a
    // transform the edition's flag stands alone.
    blocked = blocked && CalibrationBlockedFor(records[static_cast<std::size_t>(real)].channelMode);
  }
  // The return comes before p.menu is changed, so a state that could not be shown is not
  // remembered as shown.
  if (!menu) return;
  MenuStates& last = p.menu;
  if (real >= 0) {
    const ChannelRecord& r = records[static_cast<std::size_t>(real)];
    Check(menu, kCmdInvert, r.displayScale < 0);
    const std::uint8_t plotKind = PlotKindOf(r);
    // Kind 0 greys both items and checks analog, kind 1 enables both and checks analog, and 0xFF
    // enables both and checks digital.
    Enable(menu, kCmdAnalogPlot, plotKind != 0);
    Enable(menu, kCmdDigitalPlot, plotKind != 0);
    Check(menu, kCmdDigitalPlot, plotKind != 0 && (plotKind & 0x80));
    Check(menu, kCmdAnalogPlot, plotKind == 0 || !(plotKind & 0x80));
  } else if (transform) {
    Check(menu, kCmdInvert, p.file.record(p.file.N).displayScale < 0);
  }
  bool redraw = false;
  if (last.strip != static_cast<int>(strip)) {
    Enable(menu, kCmdAssignChannel, strip);
    Enable(menu, kCmdAssignRange, strip);
    last.strip = strip;
  }
  // These items are set at each call because they also depend on layout.H, which p.menu does not
  // record.
  for (ui::UINT id = kCmdWaveformDown1; id <= kCmdWaveformUp10; ++id) Enable(menu, id, channel && p.display.layout.H > 1);
  if (last.channel != static_cast<int>(channel) || last.calibrationBlocked != static_cast<int>(blocked)) {
    const bool calibration = channel && !blocked && !p.engineeringDialogOpen;
    for (ui::UINT id : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu}) Enable(menu, id, calibration);
    for (ui::UINT id : {kCmdPeakOnScreen, kCmdValleyOnScreen, kCmdGoToRange, kCmdLimits, kCmdDivision, kCmdGrow, kCmdShrink, kCmdAutoscale, kCmdShowDynamicRange, kCmdInvert}) Enable(menu, id, channel);
    // A popup has no command id, so it is addressed by its position, counted from 0. Its greying
    // shows on the bar itself, hence the redraw at the end.
    ui::EnableMenuItem(menu, kScalingPopupPosition, ui::MF_BYPOSITION | Flag(channel));
    redraw = true;
    last.channel = channel;
    last.calibrationBlocked = blocked;
  }
  const bool realState = real >= 0;
  if (last.realChannel != static_cast<int>(realState)) {
    Enable(menu, kCmdStatistics, p.timeMarkerOn && (!channel || realState));
    const bool packed = p.file.isPacked();
    Enable(menu, kCmdClearMarksToTm, !packed && realState && p.timeMarkerOn);
    Enable(menu, kCmdDeleteMark, !packed && realState);
    Enable(menu, kCmdInsertMark, !packed && realState);
    Enable(menu, kCmdNextMark, realState);
    Enable(menu, kCmdPreviousMark, realState);
    Enable(menu, kCmdChannelSettings, realState && !p.engineeringDialogOpen);
    last.realChannel = realState;
    redraw = true;
  } else if (!p.timeMarkerOn) {
    Enable(menu, kCmdStatistics, false);
  }
  if (redraw) ui::DrawMenuBar(p.mainWindow);
}

void UpdateUndoMenuItem(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p)) {
    const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
    // The test for ch >= 0 keeps an empty selection of -1 from matching an undo channel of -1.
    Enable(menu, kCmdUndo, ch >= 0 && ch == p.undo.channel);
  }
}

void UpdatePaneMenuItems(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p))
    for (ui::UINT id : {kCmdTogglePane, kCmdLeftLimit, kCmdRightLimit}) Enable(menu, id, p.display.layout.paneSixteenths > 0);
}

void UpdateFftMenuItems(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p)) {
    // The transforms work from slot 0, whichever slot is selected, and need a real channel there.
    const int ch = p.display.strips.slotChannel[0];
    const bool real = ch >= 0 && ch < static_cast<int>(p.file.N);
    Enable(menu, kCmdDft, real);
    Enable(menu, kCmdWindowedFft, real);
  }
}

void UpdateFrequencyMenuItems(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p))
    for (ui::UINT id = kCmdMagEngrUnits; id <= kCmdLowPassFilter; ++id) Enable(menu, id, SpectrumShown(p) && p.display.layout.paneSixteenths > 0);
}

void UpdateInverseTransformItem(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p)) {
    const bool on = SpectrumShown(p) && p.display.strips.strips >= 2;
    // MF_DISABLED blocks the item without dimming it, which is why IsItemUnavailable tests both
    // flags.
    ui::EnableMenuItem(menu, kCmdInverseTransform, ui::MF_BYCOMMAND | (on ? ui::MF_ENABLED : ui::MF_DISABLED));
  }
}

void UpdateTransformOutputItems(PlaybackProgram& p) {
  if (const ui::HMENU menu = MenuOf(p)) {
    Enable(menu, kCmdInverseTransform, SpectrumShown(p));
    Enable(menu, kCmdOutputFrqData, SpectrumShown(p));
  }
}

bool IsItemUnavailable(const PlaybackProgram& p, ui::UINT id) {
  const ui::HMENU menu = MenuOf(p);
  // A missing menu or item counts as unavailable, so a command that cannot be checked is refused.
  if (!menu) return true;
  const ui::UINT state = ui::GetMenuState(menu, id, ui::MF_BYCOMMAND);
  if (state == ui::kMenuFailed) return true;  // an item the menu does not have
  return (state & (ui::MF_GRAYED | ui::MF_DISABLED)) != 0;
}

void RefreshTitleAndMenus(PlaybackProgram& p) {
  if (!p.mainWindow) return;
  ui::SetWindowText(p.mainWindow, p.fileOpen ? p.baseTitle + " - " + FilePartOf(p.currentName) : p.baseTitle);
  const ui::HMENU menu = MenuOf(p);
  if (!menu) return;
  const ViewState& v = p.file.view;
  // The two states overlap: 1 checks only the limit frequency item, 2 checks both items and 3 only
  // the acquisition assignments.
  const unsigned limitState = (v.displayOptions2 & kDisplayLimitMask) >> 2;
  UpdateXyMenuItems(p);  // a spectrum shown or ended changes what the XY items may do
  Check(menu, kCmdDataCursor, p.dataCursor);
  Check(menu, kCmdDataDisplay, (v.displayOptions & kDisplayDataDisplay) != 0);
  Check(menu, kCmdLimitFrequencyDisplay, limitState == 1 || limitState == 2);
  Check(menu, kCmdAcquisitionAssignments, (limitState & 2) != 0);
  Check(menu, kCmdUnitsPerDivision, (v.paletteOptions & 0x80) != 0);  // units per division
  Check(menu, kCmdRawUnsignedData, p.rawUnsigned);
  Check(menu, kCmdEnableLiveDisplay, (v.displayOptions & kDisplayLive) != 0);
  for (unsigned i = 0; i < 4; ++i) Check(menu, kCmdLiveFromBeginning + i, v.liveDisplayMode == i);
  Check(menu, kCmdTimeMarker, p.timeMarkerOn);
  for (unsigned i = 0; i < 4; ++i) Check(menu, kCmdMarkerTime + i, v.markerDisplayMode == i);
  Check(menu, kCmdPercentEof, (v.displayOptions & kDisplayEofField) != 0);
  const ui::UINT timeItems[4] = {kCmdCursorTime, kCmdStartTime, kCmdEndTime, kCmdTimePerDivision};
  for (unsigned i = 0; i < 4; ++i) Check(menu, timeItems[i], v.timeReadout == i);
  Check(menu, kCmdEventMarks, p.display.marksShown);
  Check(menu, kCmdGrids, p.display.grid.grid);
  Check(menu, kCmdShowAnnotations, p.display.grid.annotations);
  // The formats exclude each other, so all marks are cleared before one is set. Index 3 checks
  // kCmdFormat1 + 3, an index of 10 or more checks the user format, and with no open file none is
  // checked.
  for (ui::UINT id = kCmdFormat1; id <= kCmdUserFormat; ++id) Check(menu, id, false);
  if (p.fileOpen) {
    const int index = p.display.strips.formatIndex;
    Check(menu, index >= 10 ? kCmdUserFormat : kCmdFormat1 + static_cast<ui::UINT>(index), true);
  }
  // Once deleted, these items are reported as unavailable by IsItemUnavailable. On later refreshes
  // there is nothing left to delete.
  for (ui::UINT id : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration}) ui::DeleteMenu(menu, id, ui::MF_BYCOMMAND);
  UpdateMenuState(p);
  UpdatePaneMenuItems(p);
  UpdateFftMenuItems(p);
  UpdateFrequencyMenuItems(p);
  UpdateInverseTransformItem(p);
  UpdateTransformOutputItems(p);
  UpdateUndoMenuItem(p);
  Enable(menu, kCmdSaveAs, p.timeMarkerOn);
  const bool transformSelected = p.selectedSlot == 1 && p.display.strips.transformInSlot1;
  // This must come after UpdateMenuState, which writes Statistics and the mark items mainly when
  // the kind of selection changes. The time marker and packing can change without that, so the
  // items are set again from the present state.
  Enable(menu, kCmdStatistics, p.timeMarkerOn && !transformSelected);
  const int real = SelectedRealChannel(p);
  if (p.file.isPacked()) {
    for (ui::UINT id : {kCmdClearMarksToTm, kCmdDeleteMark, kCmdInsertMark, kCmdCalculate}) Enable(menu, id, false);
  } else {
    Enable(menu, kCmdClearMarksToTm, p.timeMarkerOn && real >= 0);
    Enable(menu, kCmdDeleteMark, real >= 0);
    Enable(menu, kCmdInsertMark, real >= 0);
    Enable(menu, kCmdCalculate, true);
  }
  Enable(menu, kCmdDacPlayback, p.timeMarkerOn);
  Enable(menu, kCmdCopy, false);
  // The edition's hook runs last, so its settings override the general ones, and before the bar is
  // redrawn, so they show at once.
  if (p.edition->refreshMenus) p.edition->refreshMenus(p, menu);
  ui::DrawMenuBar(p.mainWindow);
}

}  // namespace kx::pb
