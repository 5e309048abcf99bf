// The Options menu's display choices.
#include "playback/window/options/option_commands.h"

#include <map>

#include "playback/file/message_boxes.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {

namespace {

constexpr std::uint8_t kUnitsPerDivision = 0x80;  // header byte 67 bit 7
constexpr std::uint8_t kTimeFieldBits = 0x30;     // header byte 67 bits 4-5

// The limit display state (header byte 65 bits 2-3): bit 0 the limit and frequency display's
// switch, bit 1 the acquisition assignments; the limit display shows in states 1 and 2.
void StepLimitState(ViewState& v, unsigned toggle) {
  const unsigned state = ((v.displayOptions2 & kDisplayLimitMask) >> 2) ^ toggle;
  v.displayOptions2 = static_cast<std::uint8_t>((v.displayOptions2 & ~kDisplayLimitMask) | (state << 2));
  v.readoutMode = state;
}

void SetTimeField(ViewState& v, unsigned field) {
  v.timeReadout = field;
  v.paletteOptions = static_cast<std::uint8_t>((v.paletteOptions & ~kTimeFieldBits) | (field << 4));
}

}  // namespace

void RegisterOptionTexts() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {146, "Edit Compression Compressed Data Display must not be MxMn to show live data."},
  };
  ui::RegisterStrings(kTexts);
}

bool LiveModeAllowed(unsigned mode, unsigned columnMethod) { return mode == 0 || columnMethod != kMethodMxMn; }

unsigned MarkerModeOf(ui::UINT command) {
  // The two ids just past the items act as the last two items.
  const ui::UINT item = command > kCmdMarkerCyclesPerMinute ? command - 2 : command;
  return item - kCmdMarkerTime;
}

int OptionCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  ViewState& v = p.file.view;
  // Whether the strips change (a repaint), their readout column, or only the status line.
  bool repaint = false;
  bool readouts = false;
  switch (command) {
    case kCmdDataDisplay:
      v.displayOptions ^= kDisplayDataDisplay;
      readouts = true;
      break;
    case kCmdLimitFrequencyDisplay:
      StepLimitState(v, 1);
      readouts = true;
      break;
    case kCmdAcquisitionAssignments:
      StepLimitState(v, 3);
      readouts = true;
      break;
    case kCmdPercentEof:
      v.displayOptions ^= kDisplayEofField;
      break;
    case kCmdCursorTime: SetTimeField(v, 0); break;
    case kCmdStartTime: SetTimeField(v, 1); break;
    case kCmdEndTime: SetTimeField(v, 2); break;
    case kCmdTimePerDivision: SetTimeField(v, 3); break;
    case kCmdUnitsPerDivision:
      v.paletteOptions ^= kUnitsPerDivision;
      readouts = true;
      break;
    case kCmdLiveFromBeginning:
    case kCmdLiveDifferenceFromTm:
    case kCmdLiveChangeFromTm:
    case kCmdLiveSlopeToTm:
      if (!LiveModeAllowed(command - kCmdLiveFromBeginning, v.columnMethod)) {
        MessageById(window, kStrLiveNeedsTime);
        return 0;
      }
      v.liveDisplayMode = command - kCmdLiveFromBeginning;
      break;
    case kCmdRawUnsignedData:
      p.rawUnsigned = !p.rawUnsigned;
      repaint = true;
      break;
    default:
      if (command >= kCmdMarkerTime && command <= kCmdMarkerCyclesPerMinute + 2) v.markerDisplayMode = MarkerModeOf(command);
      break;
  }
  if (repaint) ui::InvalidateRect(window, nullptr, false);
  if (readouts) ReadoutOptionChanged(p, window, command);
  // The limit state also decides whether the spectrum pane carries its frequency labels.
  const bool limitStateChanged = command == kCmdLimitFrequencyDisplay || command == kCmdAcquisitionAssignments;
  if (limitStateChanged && SpectrumShown(p)) RedrawSpectrum(p, window);
  DrawStatusText(p, window);
  RefreshTitleAndMenus(p);
  return 0;
}

}  // namespace kx::pb
