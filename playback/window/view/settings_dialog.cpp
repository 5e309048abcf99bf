// The Channel Settings dialog (see settings_dialog.h).
#include "playback/window/view/settings_dialog.h"

#include <array>
#include <cmath>

#include "common/data_file_header.h"
#include "playback/calibration/channel_units.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/screen_formats.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/view/list_clipboard.h"
#include "playback/window/dialogs/nav_buttons.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Shows the settings of one channel as rows of text in a modal dialog and steps through the other
// channels. Each time a channel is shown, its input is gathered from the open file, turned into
// rows and put in the list box. The channel index, the rows and the button state live in the
// function that runs the dialog, so they last from one message to the next and To Clipboard can
// use the rows on display.
constexpr int kTabStopUnits = 104;

// A template already registered under this name is kept, so repeated runs register it once.
void RegisterTemplate() {
  if (ui::FindDialogTemplate("SETTINGSBOX")) return;
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "SETTINGSBOX", "Channel Settings", ui::RECT{0, 0, 260, 230}, ui::DialogTemplate{}.style,
      {{kSettingsList, "ListBox", "", ui::RECT{6, 6, 254, 196},
        button | ui::WS_BORDER | ui::WS_VSCROLL | ui::WS_HSCROLL | ui::LBS_USETABSTOPS},
       {kNextButtonId, "Button", "&Next", ui::RECT{6, 206, 56, 220}, button},
       {kPreviousButtonId, "Button", "&Previous", ui::RECT{62, 206, 112, 220}, button},
       {kSettingsToClipboard, "Button", "&To Clipboard", ui::RECT{118, 206, 198, 220}, button},
       {kCancelButtonId, "Button", "Cancel", ui::RECT{204, 206, 254, 220}, button | ui::BS_DEFPUSHBUTTON}}});
}

// The list is emptied first because LB_ADDSTRING adds to what is there, and the previous channel's
// rows would stay above the new ones.
void ShowListing(ui::HWND d, const std::vector<std::string>& rows) {
  ui::SendDlgItemMessage(d, kSettingsList, ui::LB_RESETCONTENT, 0, 0);
  for (const std::string& row : rows) {
    ui::SendDlgItemMessage(d, kSettingsList, ui::LB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(row.c_str()));
  }
}

}  // namespace

// The channel index is not range-checked here; the dialog starts from one it has checked against
// the displayed channel count.
ChannelSettingsInput ChannelSettingsInputFor(const PlaybackProgram& p, unsigned channel) {
  const OpenFileState& file = p.file;
  ChannelSettingsInput in;
  in.channel = channel;
  in.record = file.record(channel);
  in.naming.fileKind = file.field<std::uint8_t>(27);
  in.naming.zeroBased = (file.fileFlags() & kFileChannelsFromZero) != 0;
  in.naming.records = file.R;
  in.sampleInterval = file.sampleInterval();
  in.packed = file.isPacked();
  in.gain = static_cast<std::uint32_t>(channelGain(in.record));
  const ChannelUnits units = ComputeChannelUnits(file, channel);
  in.levels = InputLevels{units.units.unitText, units.units.top, units.units.bottom, units.decimals};
  in.readoutDecimals = ChannelReadoutDecimals(in.record);
  std::array<char, 40> annotation{};
  const auto* block = reinterpret_cast<const std::uint8_t*>(file.annotationText.data());
  const int length = GetUserAnnotation(std::span<const std::uint8_t>(block, file.annotationText.size()),
                                       static_cast<int>(channel), static_cast<int>(file.N), in.naming.fileKind, annotation);
  // The text is taken by its returned length, not up to a NUL, and a negative length gives an
  // empty annotation.
  in.annotation.assign(annotation.data(), static_cast<std::size_t>(std::max(0, length)));
  in.filePath = file.fileName;
  return in;
}

int RunChannelSettingsDialog(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen) return 0;
  const int selected = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // The channels the display shows (a card recording's event-marker channel is not listed).
  const int n = static_cast<int>(EditionOf(p.file).displayChannels(p.file));
  // A negative index means the selected strip has no channel; one at or past the count is a
  // channel the display does not list.
  if (selected < 0 || selected >= n) return 0;
  RegisterTemplate();
  int ch = selected;
  NavButtons buttons;
  std::vector<std::string> rows;
  // Step 0 is the first showing; later calls pass on the step StepNavChannel reports. `ch` must
  // already be the channel wanted, as the rows are built from it.
  auto show = [&](ui::HWND d, int step) {
    rows = ChannelSettingsRows(ChannelSettingsInputFor(p, static_cast<unsigned>(ch)));
    ShowListing(d, rows);
    // The state before the update is kept because ApplyNavButtons takes both the old and the new
    // one.
    const NavButtons before = buttons;
    UpdateNextPrevButtons(buttons, ch, step, true, n);
    ApplyNavButtons(d, before, buttons);
  };
  return static_cast<int>(ui::DialogBox("SETTINGSBOX", window, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      const int stop = kTabStopUnits;
      // With a count of 1 the distance repeats across the row: stops at 104, 208 and so on, in
      // dialog units, where 4 make one average character width, so 26 characters apart.
      ui::SendDlgItemMessage(d, kSettingsList, ui::LB_SETTABSTOPS, 1, reinterpret_cast<ui::LPARAM>(&stop));
      show(d, 0);
      ui::SetFocus(ui::GetDlgItem(d, kCancelButtonId));
      // FALSE keeps the dialog manager from moving the focus away from Cancel, where it was just
      // set.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    // Channel stepping is tried first; the switch sees only the commands it did not take.
    if (StepNavChannel(ui::LOWORD(w), ch, n, [&](int step) { show(d, step); })) return ui::TRUE;
    switch (ui::LOWORD(w)) {
      case kSettingsToClipboard:
        CopyListToClipboard(window, d, SettingsClipboardText(rows), MarksText::noMemoryToCopyListing);
        return ui::TRUE;
      case kCancelButtonId:
        // -1 tells a dialog that ran from the 0 returned above when none was opened.
        ui::EndDialog(d, -1);
        return ui::TRUE;
      default:
        return ui::FALSE;
    }
  }));
}

}  // namespace kx::pb
