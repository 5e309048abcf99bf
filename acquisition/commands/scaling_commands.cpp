// The Scaling menu's commands.
#include "acquisition/commands/scaling_commands.h"

#include "acquisition/control/channel_naming.h"
#include "acquisition/display/live_display.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/display_dialogs/digital_inversion_dialog.h"
#include "acquisition/display_dialogs/scale_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/view/program_menu_state.h"
#include "acquisition/view/program_scaling.h"
#include "ui/window/menu.h"

namespace kx::acq {
namespace {

// Runs the Scaling menu on the channel behind the selected waveform. DispatchScalingCommand
// screens the id and the channel, then calls a dialog loop, a zoom, a plot switch or a direct
// change. New scales and offsets go through SetChannelScale, while the plot mode and the gain byte
// are written straight into the record and followed by a new layout. Record checks no range, so
// its callers must pass a valid channel index.
ChannelRecord& Record(ChannelTable& s, int c) { return s.channels[static_cast<std::size_t>(c)]; }

ScaleDialogInput ScaleInputFor(const ProgramState& s, int c, int lastDirection) {
  const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
  ScaleDialogInput in;
  in.channel = {r.calSlope, r.calIntercept, r.displayScale, r.displayOffset, DecimalPlacesFor(r.calSlope)};
  in.channelIndex = c;
  in.channelName = ChannelName(s, c);
  in.maxScale = CurrentMaxScale(s);
  in.gridSpacing = GridSpacingPixels(s.header.slotsAndGrid >> 2);
  const DisplaySettings* st = ShownDisplay(s);
  // A strip height of 0 tells the dialog that no display is shown.
  in.stripHeight = st ? st->waveforms.stripHeight : 0;
  in.enabled = s.enabled;
  in.lastDirection = lastDirection;
  return in;
}

// Limits (501) for the selected channel; Division (513) also for each channel it steps to.
void RunScaleDialogs(ProgramState& s, ui::HWND window, bool division) {
  int c = SelectedWaveformChannel(s);
  int direction = 0;
  // The dialog's result names the next channel, and one outside the table ends the loop. The step
  // is followed whether or not the values were accepted, and the input is built anew each round,
  // so it shows what was just stored.
  while (c >= 0 && c < static_cast<int>(kChannelTableSize)) {
    ScaleDialogResult out;
    const ScaleDialogInput in = ScaleInputFor(s, c, direction);
    const ui::INT_PTR ok = division ? RunDivisionDialog(window, in, out) : RunLimitsDialog(window, in, out);
    if (ok) SetChannelScale(s, window, c, static_cast<float>(out.scale), static_cast<float>(out.offset));
    c = out.step.channel;
    direction = out.step.direction;
  }
}

void SetPlottedDigital(ProgramState& s, ui::HWND window, int c, bool digital) {
  ChannelRecord& r = Record(s, c);
  r.channelMode = static_cast<std::uint16_t>(digital ? (r.channelMode | kInputShownDigital)
                                                     : (r.channelMode & ~kInputShownDigital));
  CheckMenuCommand(s, kCmdDigitalPlot, digital);
  CheckMenuCommand(s, kCmdAnalogPlot, !digital);
  RelayoutDisplay(s, window);
}

// Digital Plot: the channel is plotted as bit rows whatever the answer; OK keeps the new
// inversions of its eight inputs in the record's gain byte.
void RunDigitalPlot(ProgramState& s, ui::HWND window, int c) {
  SetPlottedDigital(s, window, c, true);
  // The dialog takes the inversions in the high byte: a gain byte of 0x05 goes in as 0x0500 and is
  // shifted back to 0x05.
  std::uint16_t word = static_cast<std::uint16_t>(Record(s, c).gainRange << 8);
  if (RunDigitalInversionDialog(window, ChannelName(s, c), word)) {
    Record(s, c).gainRange = static_cast<std::uint8_t>(word >> 8);
    RelayoutDisplay(s, window);
  }
  // Needed after Cancel too, since the plot mode has already changed.
  UpdateMenuState(s);
}

void Zoom(ProgramState& s, ui::HWND window, int c, bool grow, bool toSelection) {
  const ChannelRecord& r = Record(s, c);
  const ScaleOffset now{r.displayScale, r.displayOffset};
  const float maxScale = CurrentMaxScale(s);
  const DisplaySettings* st = ShownDisplay(s);
  std::optional<ScaleOffset> next;
  // Fitting to the selection needs the shown layout; without one, the fixed step is used even if a
  // selection was shown.
  if (toSelection && st != nullptr) {
    const int k = SelectedWaveform(s);
    const Strip& strip = st->waveforms.strip[static_cast<std::size_t>(st->waveforms.stripOf(k))];
    // The overlay has already been ended by DispatchDisplayCommand when this runs, so ending it
    // must leave these rows in place.
    const SelectionRows rows{s.mouse.band.selection.top, s.mouse.band.selection.bottom};
    next = grow ? GrowToSelection(now, rows, strip, st->waveforms, st->layout, maxScale)
                : ShrinkToSelection(now, rows, strip, st->waveforms, st->layout, maxScale);
  } else {
    next = grow ? GrowStep(now, maxScale) : ShrinkStep(now);
  }
  // An empty result leaves the scale as it is.
  if (next) SetChannelScale(s, window, c, next->scale, next->offset);
}

}  // namespace

bool DispatchScalingCommand(ProgramState& s, ui::HWND window, ui::UINT command, bool hadSelection) {
  // Id 504 lies inside the range but is not taken, so it passes on to the next dispatcher.
  const bool scaling = command == kCmdUndo || (command >= kCmdLimits && command <= kCmdDivision && command != 504);
  if (!scaling) return false;
  const int c = SelectedWaveformChannel(s);
  // With no channel selected the command is still taken, and nothing happens; this holds for Undo
  // too.
  if (c < 0) return true;
  switch (command) {
    case kCmdUndo: UndoChannelScale(s, window); break;
    case kCmdLimits: RunScaleDialogs(s, window, false); break;
    case kCmdDivision: RunScaleDialogs(s, window, true); break;
    case kCmdShowDynamicRange: SetChannelScale(s, window, c, 1.0f, 0.0f); break;
    case kCmdGrow: Zoom(s, window, c, true, hadSelection); break;
    case kCmdShrink: Zoom(s, window, c, false, hadSelection); break;
    // Only the sign of the scale changes: 2.0 with offset 0.5 becomes -2.0 with 0.5, and a second
    // Invert restores it.
    case kCmdInvert: SetChannelScale(s, window, c, -Record(s, c).displayScale, Record(s, c).displayOffset); break;
    case kCmdWaveformDown1: MoveSelectedWaveform(s, window, -1); break;
    case 508: MoveSelectedWaveform(s, window, -10); break;
    case 509: MoveSelectedWaveform(s, window, 1); break;
    case kCmdWaveformUp10: MoveSelectedWaveform(s, window, 10); break;
    case kCmdAnalogPlot:
      SetPlottedDigital(s, window, c, false);
      UpdateMenuState(s);
      break;
    case kCmdDigitalPlot: RunDigitalPlot(s, window, c); break;
    default: break;
  }
  return true;
}

}  // namespace kx::acq
