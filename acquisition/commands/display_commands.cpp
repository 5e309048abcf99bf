// The display commands.
#include "acquisition/commands/display_commands.h"

#include <algorithm>

#include "acquisition/commands/display_mode_commands.h"
#include "acquisition/commands/scaling_commands.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_keyboard.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/display/sample_rate.h"
#include "acquisition/display_dialogs/palette_dialog.h"
#include "acquisition/display_dialogs/preference_dialogs.h"
#include "acquisition/menu/menu_checks.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/mouse_handlers.h"
#include "acquisition/program/command_table.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_menu_state.h"
#include "acquisition/view/program_scaling.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

// Turns display menu commands into changes of the file header or the settings, then has the
// display laid out or painted again. DispatchDisplayCommand ends the selection overlay and filters
// the calibration commands, then offers the id to the scaling, the display mode and the view
// dispatcher; the first that returns true ends the chain. The dialog helpers mostly edit a local
// copy and store it only on OK, while the palette dialog works on the live table and is undone
// from a saved copy. Compression and skip factor changes also ask the producer to restart.
constexpr std::uintptr_t kDisplayTimer = 1;

// A stored setting of 0 or less counts as 1, which also keeps the cast from wrapping: -3 gives 1,
// not 4294967293.
std::uint32_t Compression(const ChannelTable& s) {
  return static_cast<std::uint32_t>(std::max(1, s.header.compressionSetting));
}

// A new compression: the header keeps it, the producer takes it at a restart of the scan.
void TakeCompression(ProgramState& s, ui::HWND window, std::uint32_t compression) {
  // The comparison uses the clamped value, so choosing 1 while the header holds 0 changes nothing
  // and restarts nothing.
  if (compression == Compression(s)) return;
  s.header.compressionSetting = static_cast<std::int32_t>(compression);
  RequestProducerRestart(s);
  RelayoutDisplay(s, window);
}

void RunCompression(ProgramState& s, ui::HWND window) {
  std::uint32_t compression = Compression(s);
  // A skip factor or rate divisor stored as 0 enters the step calculation as 1.
  const std::uint32_t step = SkipColumnsFor(std::max<std::uint16_t>(1, s.settings.skipFactor),
                                            std::max<std::uint16_t>(1, s.header.rateDivisor));
  if (RunCompressionDialog(window, compression, step)) TakeCompression(s, window, compression);
}

// An interval of 0 means that no timer runs: going from 200 to 0 only kills the timer, from 0 to
// 200 only sets it. Cancel or an unchanged value leaves a running timer undisturbed.
void RunUpdateInterval(DeviceBinding& s, ui::HWND window) {
  long value = s.settings.updateInterval;
  if (!RunIntegerDialog(window, IntegerPreference::updateInterval, value) || value == s.settings.updateInterval) return;
  // This tests the old interval, so it has to come before the new value is stored.
  if (s.settings.updateInterval != 0) ui::KillTimer(window, kDisplayTimer);
  s.settings.updateInterval = static_cast<std::uint16_t>(value);
  if (value != 0) ui::SetTimer(window, kDisplayTimer, static_cast<ui::UINT>(value));
}

void RunScrollLimit(ProgramState& s, ui::HWND window) {
  long value = s.settings.scrollLimit;
  if (!RunIntegerDialog(window, IntegerPreference::scrollLimit, value)) return;
  s.settings.scrollLimit = static_cast<std::uint16_t>(value);
  RelayoutDisplay(s, window);
}

void RunSkipFactor(ProgramState& s, ui::HWND window) {
  long value = s.settings.skipFactor;
  if (!RunIntegerDialog(window, IntegerPreference::skipFactor, value)) return;
  s.settings.skipFactor = static_cast<std::uint16_t>(value);
  // Without an open acquisition and its control block the factor is only stored. Otherwise the
  // columns are set from the new factor before the restart is requested.
  if (s.acquisitionOpen && s.controlBlock() != nullptr) {
    SetCompressorColumns(s);
    RequestProducerRestart(s);
  }
  RelayoutDisplay(s, window);
}

void RunGridSpacing(ProgramState& s, ui::HWND window) {
  // The spacing sits above the two low bits: a field of 22 gives 5 here. The old field goes into
  // WithGridSpacing along with the new spacing, because it also holds those two bits.
  long value = s.header.slotsAndGrid >> 2;
  if (!RunIntegerDialog(window, IntegerPreference::gridSpacing, value)) return;
  s.header.slotsAndGrid = WithGridSpacing(s.header.slotsAndGrid, static_cast<unsigned>(value));
  RelayoutDisplay(s, window);
}

// Without a window or a surface the answer is false, so callers then take the path for more
// colours.
bool TwoColourDisplay(ui::HWND window) {
  const ui::Surface* surface = window ? ui::GetWindowSurface(window) : nullptr;
  return surface != nullptr && surface->caps().numColors == 2;
}

// The number is the low four bits, so it is always 0 to 15 and can index the palette table as it
// is.
unsigned PaletteNumber(const ChannelTable& s) { return s.header.paletteOptions & 15u; }

void SetPaletteNumber(ProgramState& s, ui::HWND window, unsigned number) {
  // The high four bits stay as they are, among them bit 7, which Units per Division toggles: 0x83
  // with number 5 becomes 0x85.
  s.header.paletteOptions = static_cast<std::uint8_t>((s.header.paletteOptions & 0xF0) | (number & 15));
  RelayoutDisplay(s, window);
  if (window) ui::InvalidateRect(window, nullptr, true);
}

// Next and Previous Palette: a 2-colour display alternates between two palettes.
void StepPalette(ProgramState& s, ui::HWND window, int step) {
  const unsigned number = PaletteNumber(s);
  // With two colours the direction does not matter and only bit 0 counts: 0 goes to 1, 1 to 0, and
  // a stored 6 to 1.
  const unsigned next = TwoColourDisplay(window) ? (number & 1u) ^ 1u : SteppedPaletteNumber(number, step);
  SetPaletteNumber(s, window, next);
}

void RunUserPalette(ProgramState& s, ui::HWND window) {
  // The whole table is copied first because the dialog's apply callback writes into the live one.
  const PaletteTable before = s.settings.palettes;
  PaletteDialogState d;
  d.table = &s.settings.palettes;
  d.number = PaletteNumber(s);
  d.chosen = ChoiceOf(s.settings.palettes[d.number]);
  d.parameterFilePath = s.parameterFile.path;
  // Apply stores the colours and selects the palette at once, so the user sees the effect while
  // the dialog is still open.
  d.apply = [&s, window](unsigned number, const PaletteChoice& chosen) {
    StoreChoice(s.settings.palettes[number & 15], chosen);
    SetPaletteNumber(s, window, number);
  };
  if (RunPaletteDialog(window, d) == 0) {
    // Cancelled after a change: the palettes and the number of the dialog's start again.
    s.settings.palettes = before;
    SetPaletteNumber(s, window, d.number);
    return;
  }
  // OK keeps the palette it was given on, as the parameter file now has it; colours only applied
  // to another palette were shown, not kept.
  const auto kept = s.settings.palettes[d.number & 15];
  // The accepted palette was copied out before the table is put back, or it would be lost here.
  // With 2 and 5 changed and OK given on 5, palette 5 is new and 2 is as before.
  s.settings.palettes = before;
  s.settings.palettes[d.number & 15] = kept;
}

void RunFormatDialog(ProgramState& s, ui::HWND window) {
  FormatEntry entry;
  const unsigned perStrip = s.header.screenFormat == 2 ? 2 : 1;
  if (RunScreenFormatDialog(window, perStrip, s.header.stripCount, entry)) SetScreenFormat(s, window, entry.code());
}

// A toggle of a header option bit: the menu check follows, the display is drawn again.
void ToggleHeaderBit(ProgramState& s, ui::HWND window, ui::UINT command, std::uint8_t& field, std::uint8_t bit) {
  // The field must be one of the header's own, since the check mark is read back from the header
  // after the flip.
  field = static_cast<std::uint8_t>(field ^ bit);
  CheckMenuCommand(s, command, DisplayOptionOn(s.header, command).value_or(false));
  RelayoutDisplay(s, window);
}

// Keeps the two cursor bits opposed: 0x01 becomes 0x20, and the next toggle brings back 0x01. The
// layout does not change, so a repaint is enough.
void ToggleCurrentData(ProgramState& s, ui::HWND window) {
  std::uint8_t& o = s.header.displayOptions;
  o = static_cast<std::uint8_t>(o ^ kDisplayDataCursor);
  // Bit 5 says that bit 0 is clear.
  o = static_cast<std::uint8_t>((o & kDisplayDataCursor) ? (o & ~kDisplayNoDataCursor) : (o | kDisplayNoDataCursor));
  CheckMenuCommand(s, kCmdCurrentData, DisplayOptionOn(s.header, kCmdCurrentData).value_or(false));
  if (window) ui::InvalidateRect(window, nullptr, false);
}

// Limit Display: off, or on in mode 1.
void ToggleLimitDisplay(ProgramState& s, ui::HWND window) {
  std::uint8_t& o = s.header.displayOptions2;
  // Any mode other than 0 counts as on and is switched to 0. Switching on again gives mode 1,
  // whichever mode was set before.
  const bool on = (o & kDisplayLimitMask) == 0;
  o = static_cast<std::uint8_t>((o & ~kDisplayLimitMask) | (on ? 0x04 : 0));
  CheckMenuCommand(s, kCmdLimitDisplay, on);
  RelayoutDisplay(s, window);
}

// True means that the id belongs here, not that something changed: a cancelled dialog also returns
// true.
bool DispatchViewCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdCompressionDialog: RunCompression(s, window); break;
    case kCmdCompressionDouble: TakeCompression(s, window, DoubledCompression(Compression(s))); break;
    case kCmdCompressionHalve: TakeCompression(s, window, HalvedCompression(Compression(s))); break;
    case kCmdUpdateInterval: RunUpdateInterval(s, window); break;
    case kCmdScrollLimit: RunScrollLimit(s, window); break;
    case kCmdSkipFactor: RunSkipFactor(s, window); break;
    case kCmdNextPalette: StepPalette(s, window, +1); break;
    case kCmdPreviousPalette: StepPalette(s, window, -1); break;
    case kCmdUserPalette:
      // On a 2-colour display the command is taken without opening the dialog.
      if (!TwoColourDisplay(window)) RunUserPalette(s, window);
      break;
    case kUserFormatCommand: RunFormatDialog(s, window); break;
    case kCmdCurrentData: ToggleCurrentData(s, window); break;
    case kCmdDataDisplay: ToggleHeaderBit(s, window, command, s.header.displayOptions, kDisplayDataDisplay); break;
    case kCmdLimitDisplay: ToggleLimitDisplay(s, window); break;
    case kCmdUnitsPerDivision: ToggleHeaderBit(s, window, command, s.header.paletteOptions, 0x80); break;
    case kCmdGrids:
      ToggleHeaderBit(s, window, command, s.header.displayOptions2, kDisplayGrids);
      // Published after the toggle, so that the header goes out with the new grid bit.
      PublishFileHeader(s);
      break;
    case kCmdGridSpacing: RunGridSpacing(s, window); break;
    case kCmdAnnotationDisplay:
      ToggleHeaderBit(s, window, command, s.header.displayOptions2, kDisplayUserAnnotation);
      break;
    default:
      // The format ids are consecutive, one for each entry of kScreenFormats, so the distance from
      // the first id is the format index: first + 3 selects format 3.
      if (command >= kFormatCommandFirst && command < kFormatCommandFirst + kScreenFormats.size()) {
        SetScreenFormat(s, window, static_cast<int>(command - kFormatCommandFirst));
        break;
      }
      return false;
  }
  return true;
}

}  // namespace

// A negative value returns before the header is touched. The format is stored before the layout
// runs, because the layout works from the header.
void SetScreenFormat(ProgramState& s, ui::HWND window, int indexOrCode) {
  if (indexOrCode < 0) return;
  StoreScreenFormat(s.header, indexOrCode);
  // An assignment being typed ends with the format it was started in.
  if (ChannelBeingAssigned(s)) {
    s.channelKeys->assignment.reset();
    ui::DestroyCaret();
  }
  // The layout keeps the selected waveform within the new count and checks the format's item.
  RelayoutDisplay(s, window);
  if (window) ui::InvalidateRect(window, nullptr, true);
}

bool DispatchDisplayCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  // Read before the overlay is ended, so that Grow and Shrink learn whether a selection was shown
  // when the command came.
  const bool selectionShown = s.mouse.band.selectionShown;
  if (!(command == kCmdCopy && selectionShown)) EndSelectionOverlay(s, window);
  if (command == kCmdLowCalibration || command == kCmdHighCalibration || command == kCmdFixedCalibration) {
    // The calibration commands run only while the menu offers them for the selected channel.
    UpdateMenuState(s);
    if (IsMenuCommandGrayed(s, command)) return true;
  }
  return DispatchScalingCommand(s, window, command, selectionShown) || DispatchDisplayModeCommand(s, window, command) ||
         DispatchViewCommand(s, window, command);
}

}  // namespace kx::acq
