// GORANGEBOX over the range search.
#include "playback/measure/range_dialog.h"

#include <map>

#include "playback/file/message_boxes.h"
#include "playback/measure/range_search.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Asks for a lower and an upper limit and searches one channel, forward or backward from the
// cursor, for a scan inside or outside them. Each search button runs the same path: remember the
// texts, parse them, convert them to counts, then search. A failure at any of these checks shows a
// message and keeps the dialog open, and only a match sets the target scan. The strings and the
// template must be registered before the dialog is run.
PbString Text(int id) { return static_cast<PbString>(id); }

// Shows the message first and then puts the focus on the field at fault; kNoField leaves the focus
// where it is.
void Refuse(ui::HWND dialog, int message, int field) {
  MessageById(dialog, Text(message));
  if (field != kNoField) ui::SetFocus(ui::GetDlgItem(dialog, field == kLowerField ? kRangeLowerEdit : kRangeUpperEdit));
}

}  // namespace

void RegisterRangeDialog() {
  ui::RegisterStrings(std::map<ui::UINT, std::string>{
      {107, "Value is invalid."},
      {137, "Lower limit must be less than or equal to upper limit."},
      {138, "No points before cursor inside range on channel %s."},
      {139, "No points before cursor outside range on channel %s."},
      {140, "No points after cursor inside range on channel %s."},
      {141, "No points after cursor outside range on channel %s."},
      {273, "At least one limit must be entered."},
      {274, "Limit is outside dynamic range."}});
  const ui::DWORD button = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  const ui::DWORD edit = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER} | ui::ES_AUTOHSCROLL;
  // Labels use the id -1 because no code addresses them. Enter triggers the default button, the
  // forward search inside the range.
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "GORANGEBOX", "Search for data range", ui::RECT{0, 0, 220, 84}, ui::DialogTemplate{}.style,
      {{-1, "Static", "Lower limit", ui::RECT{6, 8, 56, 18}, ui::WS_VISIBLE},
       {kRangeLowerEdit, "Edit", "", ui::RECT{60, 6, 130, 18}, edit},
       {-1, "Static", "Upper limit", ui::RECT{6, 24, 56, 34}, ui::WS_VISIBLE},
       {kRangeUpperEdit, "Edit", "", ui::RECT{60, 22, 130, 34}, edit},
       {kRangeUnitTag, "Static", "", ui::RECT{136, 14, 176, 24}, ui::WS_VISIBLE},
       {kRangeInsideForward, "Button", "Inside Range >>", ui::RECT{114, 42, 214, 54}, button | ui::BS_DEFPUSHBUTTON},
       {kRangeOutsideForward, "Button", "Outside &Range >>", ui::RECT{114, 56, 214, 68}, button},
       {kRangeInsideBackward, "Button", "<< &Inside Range", ui::RECT{6, 42, 106, 54}, button},
       {kRangeOutsideBackward, "Button", "<< &Outside Range", ui::RECT{6, 56, 106, 68}, button},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{85, 70, 135, 82}, button}}});
}

int RangeSearchDialog(ui::HWND owner, OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                      ScanRange cursorColumn, int decimals, RangeSearchMemory& memory, std::int64_t& targetScan) {
  const ChannelRecord record = file.record(channel);
  const auto proc = [&](ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SendDlgItemMessage(dialog, kRangeLowerEdit, ui::EM_LIMITTEXT, 15, 0);
      ui::SendDlgItemMessage(dialog, kRangeUpperEdit, ui::EM_LIMITTEXT, 15, 0);
      ui::SetDlgItemText(dialog, kRangeUnitTag, std::string(unitTagText(record)));
      // The remembered limits are offered only for the channel they were typed for, as another
      // channel may have other units and scaling. The focus then goes to the forward button, so
      // Enter repeats the search at once.
      if (memory.channel == static_cast<int>(channel)) {
        ui::SetDlgItemText(dialog, kRangeLowerEdit, memory.lowerText);
        ui::SetDlgItemText(dialog, kRangeUpperEdit, memory.upperText);
        ui::SetFocus(ui::GetDlgItem(dialog, kRangeInsideForward));
        return ui::FALSE;
      }
      // Without remembered limits the fields stay blank and the dialog sets the initial focus
      // itself.
      return ui::TRUE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(wParam);
    if (id == ui::IDCANCEL) {
      ui::EndDialog(dialog, 0);
      return ui::TRUE;
    }
    // Relies on the four search buttons having consecutive ids, with kRangeInsideForward the
    // lowest and kRangeOutsideBackward the highest; a new id between them would be taken for a
    // search.
    if (id < kRangeInsideForward || id > kRangeOutsideBackward) return ui::FALSE;
    const bool forward = id == kRangeInsideForward || id == kRangeOutsideForward;
    const bool inside = id == kRangeInsideForward || id == kRangeInsideBackward;
    // Stored before the checks, so even refused limits come back the next time the dialog opens on
    // this channel.
    memory.channel = static_cast<int>(channel);
    memory.lowerText = ui::GetDlgItemText(dialog, kRangeLowerEdit).substr(0, 15);
    memory.upperText = ui::GetDlgItemText(dialog, kRangeUpperEdit).substr(0, 15);
    const RangeLimits limits = ParseRangeLimits(memory.lowerText, memory.upperText);
    if (limits.message) {
      Refuse(dialog, limits.message, limits.field);
      return ui::TRUE;
    }
    // The search works on counts, so the limits are converted with the channel's slope and
    // intercept; this step can refuse limits that parsed correctly.
    const CountLimits counts = CountLimitsFor(record.calSlope, record.calIntercept, decimals, limits);
    if (counts.message) {
      Refuse(dialog, counts.message, counts.field);
      return ui::TRUE;
    }
    // A display column can cover several scans, and the search starts from the edge in its own
    // direction: for scans 40 to 43 that is 43 going forward and 40 going backward.
    const std::int64_t from = forward ? cursorColumn.last : cursorColumn.first;
    const auto found = FindRangeScan(file, buffer, channel, from, forward, inside, counts);
    if (!found) {
      // Channels are numbered from 1 for the user, so channel 0 is reported as 1.
      MessageByIdWithText(dialog, Text(NoRangeMatchMessage(forward, inside)), std::to_string(channel + 1));
      return ui::TRUE;
    }
    targetScan = *found;
    ui::EndDialog(dialog, 1);
    return ui::TRUE;
  };
  return static_cast<int>(ui::DialogBox("GORANGEBOX", owner, proc)) == 1 ? 1 : 0;
}

}  // namespace kx::pb
