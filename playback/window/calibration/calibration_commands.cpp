// The calibration commands (see calibration_commands.h).
#include "playback/window/calibration/calibration_commands.h"

#include <cstring>

#include "playback/calibration/channel_units.h"
#include "playback/calibration/two_point_calibration.h"
#include "playback/display/display_view.h"
#include "playback/display/screen_formats.h"
#include "playback/file/message_boxes.h"
#include "playback/save/calibration_file.h"
#include "playback/save/save_strings.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/dialogs/calibration_strings.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/calibration/eu_settings_dialog.h"
#include "playback/window/program/menu_state.h"
#include "playback/file/older_header_import.h"
#include "playback/window/program/view_calls.h"
#include "ui/base/codepage.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/message_box.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

// The strip's divisions and baseline from a channel's display scale and offset.
void ApplyStripScale(PlaybackProgram& p, int channel) {
  PlaybackDisplay& d = p.display;
  const ChannelRecord r = ChannelRecordAt(p, channel);
  // Both settings are read from the stored record, so a changed record must be stored before this
  // runs. Scale 1 gives as many divisions as the strip is high; an offset of 0.25 puts the
  // baseline at 8192 of 32768.
  SetStripDivisions(d.scales, RoundFloat(static_cast<double>(d.strips.stripHeight) * r.displayScale), channel);
  SetStripBaseline(d.scales, RoundFloat(double{r.displayOffset} * 32768), channel, d.strips.stripHeight);
}

// The waveforms built again from the records and both panes repainted.
void RefreshAfterCalibration(PlaybackProgram& p, ui::HWND window) {
  // Without a device context the waveforms are not rebuilt, but the readouts below are still
  // refreshed.
  if (ui::DC* dc = ui::GetDC(window)) {
    RefreshDisplay(p.display, *dc);
    ui::ReleaseDC(window, dc);
  }
  RefreshReadouts(p, window);
}

// The hooks hold the program by reference and the window by value, so they must not outlive the
// program. Here they are handed as temporaries to the transfer and restore calls.
CalibrationHooks HooksFor(PlaybackProgram& p, ui::HWND window) {
  CalibrationHooks hooks;
  // The limit depends on the layout alone, so the channel argument is ignored.
  hooks.maxScale = [&p](unsigned) { return GetMaxScale(p.display.layout.H); };
  hooks.afterDisplayLimits = [&p](unsigned i) { ApplyStripScale(p, static_cast<int>(i)); };
  hooks.refresh = [&p, window] { RefreshAfterCalibration(p, window); };
  hooks.inputUnits = [&p](unsigned i) {
    const InputUnits u = ComputeChannelUnits(p.file, i).units;
    // The unit text is changed from the ANSI to the OEM code page on its way into the hooks.
    return ChannelInputUnits{u.slope, u.intercept, ui::ansiToOem(u.unitText)};
  };
  hooks.olderScale = [&p](unsigned i) { return ReadOlderChannelScale(p.file, i); };
  return hooks;
}

// Cancel and a failed dialog both give an empty name, which is passed on to the transfer as it is.
std::string AskCalibrationSource(ui::HWND window) {
  ui::OPENFILENAME ofn;
  ofn.hwndOwner = window;
  // The explicit length of 71 keeps the nulls between descriptions and patterns; built from the
  // bare literal, the string would end after the first description. Changing the text means
  // counting again.
  ofn.lpstrFilter = std::string("Calibration or Data Files (*.CAL;*.KVR)\0*.CAL;*.KVR\0All Files (*.*)\0*.*\0", 71);
  ofn.lpstrTitle = LoadPlaybackText(window, SaveText::calibrationSourceTitle);
  ofn.Flags = 0x00080000 /* explorer */ | 0x00001000 /* file must exist */;
  if (!ui::GetOpenFileName(&ofn)) return {};
  return ofn.lpstrFile;
}

// Reset EU: after the question, the channel's acquisition input units become its calibration
// and its strip shows the whole converter range again.
void ResetEngineeringUnits(PlaybackProgram& p, ui::HWND window, int ch) {
  const std::string question = ChannelTitle(window, CalText::resetEu, ChannelTitleNumber(p, ch));
  // No is the default button, so a stray Enter changes nothing.
  if (ui::MessageBox(window, question, kPlaybackCaption, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) !=
      ui::IDYES)
    return;
  const InputUnits u = ComputeChannelUnits(p.file, static_cast<unsigned>(ch)).units;
  // This is a copy: the edits reach the header image at StoreChannelRecord, which must come before
  // ApplyStripScale reads the record again.
  ChannelRecord r = ChannelRecordAt(p, ch);
  r.calSlope = u.slope;
  r.calIntercept = u.intercept;
  StoreUnitTag(r, u.unitText);
  r.displayScale = 1.0f;
  r.displayOffset = 0.0f;
  StoreChannelRecord(p, ch, r);
  // Points remembered for the replaced calibration are dropped. The list grows on demand, so a
  // channel beyond its end has none to forget.
  if (static_cast<std::size_t>(ch) < p.calibration.points.size()) p.calibration.points[static_cast<std::size_t>(ch)].forgetPoints();
  p.calibration.calibrationChanged = true;
  ApplyStripScale(p, ch);
  RefreshAfterCalibration(p, window);
}

}  // namespace

int CommandChannel(const PlaybackProgram& p) {
  if (!p.fileOpen) return -1;
  const StripLayout& s = p.display.strips;
  const int ch = GetSelectedChannel(s, p.selectedSlot);
  const int n = static_cast<int>(p.file.N);
  if (ch < 0 || ch > n) return -1;
  // Index N is accepted for the pseudo channel in slot 1 if the header has a record past the N
  // real ones. With N = 4 and R = 5, slot 1 showing the transform gives 4; another slot with index
  // 4 gives -1.
  if (ch == n && !(s.transformInSlot1 && p.selectedSlot == 1 && p.file.N < p.file.R)) return -1;
  return ch;
}

int ChannelTitleNumber(const PlaybackProgram& p, int channel) {
  return channel == static_cast<int>(p.file.N) ? 0 : channel + 1;
}

bool PseudoChannelShown(const PlaybackProgram& p) {
  return p.display.strips.transformInSlot1 && p.file.N < p.file.R;
}

ChannelRecord ChannelRecordAt(const PlaybackProgram& p, int channel) {
  // The caller gets its own copy; changes to it are lost unless they go back through
  // StoreChannelRecord.
  return p.file.record(static_cast<unsigned>(channel));
}

void StoreChannelRecord(PlaybackProgram& p, int channel, const ChannelRecord& r) {
  const std::size_t at = DATA_FILE_HEADER_BYTES + CHANNEL_RECORD_BYTES * static_cast<std::size_t>(channel);
  // A channel without a record, or a record reaching past the end of the image, is dropped
  // silently, so callers cannot tell that nothing was stored. The negative test also covers the
  // offset above, which wraps for a negative channel.
  if (channel < 0 || static_cast<unsigned>(channel) >= p.file.R || at + sizeof r > p.file.image.size()) return;
  std::memcpy(p.file.image.data() + at, &r, sizeof r);
}

void RefreshReadouts(PlaybackProgram& p, ui::HWND window) {
  // The status text is drawn at once; the rest of the window waits for its next paint message,
  // without erasing the background.
  DrawStatusText(p, window);
  ui::InvalidateRect(window, nullptr, false);
}

int CalibrationCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  UpdateMenuState(p);
  if (!p.fileOpen) return 0;
  // Transfer Calibration and Restore all EU act on every channel: they need no selected strip.
  const bool allChannels = command == kCmdTransferCalibration || command == kCmdRestoreAllEu;
  // For the commands on all channels this may be -1; their cases below do not use it.
  const int ch = CommandChannel(p);
  if (!allChannels) {
    if (ch < 0) return 0;
    // The items grayed by the menu rules do nothing when reached by their keys.
    const bool real = ch < static_cast<int>(p.file.N);
    // The input-type rule applies to real channels, so the pseudo channel passes it.
    if (real && p.edition->calibrationByInputType && CalibrationBlockedFor(ChannelRecordAt(p, ch).channelMode))
      return 0;
  }
  if (p.engineeringDialogOpen) return 0;
  // The password comes after the other refusals, so nobody is asked for it on behalf of a command
  // that would then do nothing.
  if (AskCalibrationPassword(p.parameters.block, window) != 0) return 0;
  switch (command) {
    case kCmdLowCalibration:
    case kCmdHighCalibration:
      // The cursor level is read before the dialog opens and stays fixed while it runs. A nonzero
      // result can also mean that just the tag changed.
      if (RunTwoPointDialog(p, window, ch, command == kCmdHighCalibration, GetValueAtCursor(p, ch)) != 0) RefreshReadouts(p, window);
      break;
    case kCmdFixedCalibration:
      RunFixedDialog(p, window, ch);
      break;
    case kCmdTransferCalibration:
      TransferCalibration(p.file, p.calibration, AskCalibrationSource(window), HooksFor(p, window));
      break;
    case kCmdRestoreAllEu:
      RestoreEngineeringUnits(p.file, p.calibration, HooksFor(p, window));
      break;
    case kCmdEuSettings:
      OpenEuSettingsDialog(p, window, ch);
      break;
    case kCmdResetEu:
      ResetEngineeringUnits(p, window, ch);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace kx::pb
