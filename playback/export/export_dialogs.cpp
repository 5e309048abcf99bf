// The ASYST and spreadsheet comment dialogs of Save As.
#include "playback/export/export_dialogs.h"

#include <map>
#include <memory>

#include "platform/file.h"
#include "playback/export/parameter_bytes.h"
#include "playback/export/export_writers.h"
#include "playback/file/message_boxes.h"
#include "ui/base/codepage.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb {
namespace {

// Builds the two Save As comment dialogs and moves what the user confirms into the export job.
// RegisterExportDialogs stores the templates under the names that AsystDialog and
// SpreadsheetDialog later open, so it has to run before either of them. Each dialog fills its
// controls on WM_INITDIALOG, hooks both comment fields through SubclassCommentField, and reads the
// controls back on OK; Cancel leaves the job untouched. The spreadsheet dialog also carries its
// options and mark channel from run to run in SpreadsheetMemory and writes changed values to the
// parameter file.
constexpr PbString kTextBadChannel = static_cast<PbString>(119);
constexpr std::uint64_t kOptionsByte = 950, kMarkChannelByte = 989;
const ui::DWORD kEdit = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER} | ui::ES_AUTOHSCROLL;
const ui::DWORD kBox = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP} | ui::BS_AUTOCHECKBOX;

}  // namespace

void SubclassCommentField(ui::HWND field, const CursorTimeText& cursorTime) {
  // The new procedure needs the old one, which is known only once SubclassWindow returns. The
  // lambda therefore holds a shared cell that is filled afterwards and lives as long as the
  // procedure does.
  auto previous = std::make_shared<ui::WNDPROC>();
  *previous = ui::SubclassWindow(field, [previous, cursorTime](ui::HWND h, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // WM_KEYDOWN carries the virtual key, so 'Q' matches whatever the Shift or Caps Lock state;
    // the high bit of GetKeyState means Ctrl is down. With an empty cursorTime the key goes on to
    // the field.
    if (msg == ui::WM_KEYDOWN && w == 'Q' && (ui::GetKeyState(ui::VK_CONTROL) & 0x8000) && cursorTime) {
      const std::string text = cursorTime();
      // The text replaces the selection, or goes in at the caret when nothing is selected; TRUE
      // lets the user undo it.
      return ui::CallWindowProc(*previous, h, ui::EM_REPLACESEL, ui::TRUE, reinterpret_cast<ui::LPARAM>(text.c_str()));
    }
    // The key press also yields a character message, 'Q' - 0x40 = 0x11, which must not reach the
    // edit control as input.
    if (msg == ui::WM_CHAR && w == 0x11) return 0;  // the control character of Ctrl+Q
    return ui::CallWindowProc(*previous, h, msg, w, l);
  });
}

void RegisterExportDialogs() {
  ui::RegisterStrings(std::map<ui::UINT, std::string>{{119, "Channel number is invalid."}});
  // Without WS_TABSTOP here, only the first button of the group is given one.
  const ui::DWORD radio = ui::DWORD{ui::WS_VISIBLE} | ui::BS_AUTORADIOBUTTON;
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "ASYSTBOX", "ASYST Comments and Data Type", ui::RECT{0, 0, 300, 96}, ui::DialogTemplate{}.style,
      {{kAsystRateText, "Static", "", ui::RECT{6, 6, 294, 16}, ui::WS_VISIBLE},
       {kAsystComment1, "Edit", "", ui::RECT{6, 20, 294, 32}, kEdit},
       {kAsystComment2, "Edit", "", ui::RECT{6, 38, 294, 50}, kEdit},
       {kAsystIntegerButton, "Button", "&Integer", ui::RECT{6, 56, 80, 66}, radio | ui::WS_GROUP | ui::WS_TABSTOP},
       {kAsystRealButton, "Button", "&Real", ui::RECT{86, 56, 160, 66}, radio},
       {ui::IDOK, "Button", "OK", ui::RECT{180, 76, 230, 90}, ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP} | ui::BS_DEFPUSHBUTTON},
       {ui::IDCANCEL, "Button", "Cancel", ui::RECT{240, 76, 294, 90}, ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP}}}});
  // The order is the bit order of the kSheet options: entry i stands for bit i, from 0x01 for the
  // sample rate to 0x10 for relative time. Reordering the labels would change what each box
  // switches.
  const char* const boxes[] = {"Sample Rate", "Comments", "User Annotation", "Engineering Units", "Relative Time"};
  ui::DialogTemplate sheet{"LOTUSBOX", "Spreadsheet Comments", ui::RECT{0, 0, 300, 120}, ui::DialogTemplate{}.style, {}};
  sheet.items.push_back({kSheetRateText, "Static", "", ui::RECT{6, 6, 294, 16}, ui::WS_VISIBLE});
  sheet.items.push_back({kSheetComment1, "Edit", "", ui::RECT{6, 20, 294, 32}, kEdit});
  sheet.items.push_back({kSheetComment2, "Edit", "", ui::RECT{6, 36, 294, 48}, kEdit});
  // Three boxes to a row, 96 units apart, rows 12 apart: i = 4 lands in column 1 of row 1, at left
  // 102 and top 66. The third place of that row is left for the date box.
  for (int i = 0; i < 5; ++i)
    sheet.items.push_back({kSheetFirstBox + i, "Button", boxes[i], ui::RECT{6 + 96 * (i % 3), 54 + 12 * (i / 3), 98 + 96 * (i % 3), 64 + 12 * (i / 3)}, kBox});
  // Its id is not kSheetFirstBox + 5, since 2409 belongs to the mark channel field; the loops over
  // five boxes skip it and it is handled separately.
  sheet.items.push_back({kSheetDateTimeBox, "Button", "Date and Time", ui::RECT{198, 66, 294, 76}, kBox});
  // The channel whose event marks the sheet lists.
  sheet.items.push_back({-1, "Static", "Channel", ui::RECT{6, 84, 40, 94}, ui::WS_VISIBLE});
  sheet.items.push_back({kSheetMarkChannel, "Edit", "", ui::RECT{42, 82, 76, 94}, kEdit});
  sheet.items.push_back({ui::IDOK, "Button", "OK", ui::RECT{180, 100, 230, 114},
                         ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP} | ui::BS_DEFPUSHBUTTON});
  sheet.items.push_back({ui::IDCANCEL, "Button", "Cancel", ui::RECT{240, 100, 294, 114}, ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP}});
  ui::RegisterDialogTemplate(sheet);
}

int AsystDialog(ui::HWND owner, ExportJob& job, const std::string& rateText, const CursorTimeText& cursorTime) {
  // The six spaces set the rate statement apart from the user's comment and count towards the 64
  // characters of the line.
  const std::string start = rateText + "      ";
  const auto proc = [&](ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      ui::SetDlgItemText(dialog, kAsystRateText, start);
      ui::CheckRadioButton(dialog, kAsystIntegerButton, kAsystRealButton,
                          job.dataType == kAsystInteger ? kAsystIntegerButton : kAsystRealButton);
      // What the fixed start leaves of 64 characters: a 30-character rate text makes a start of 36
      // and leaves 28. The lower bound keeps a long start from giving a negative number, which the
      // cast would turn into a huge limit.
      const int room = std::max<int>(0, 64 - static_cast<int>(start.size()));
      ui::SendDlgItemMessage(dialog, kAsystComment1, ui::EM_LIMITTEXT, static_cast<ui::WPARAM>(room), 0);
      ui::SendDlgItemMessage(dialog, kAsystComment2, ui::EM_LIMITTEXT, 64, 0);
      SubclassCommentField(ui::GetDlgItem(dialog, kAsystComment1), cursorTime);
      SubclassCommentField(ui::GetDlgItem(dialog, kAsystComment2), cursorTime);
      ui::SetFocus(ui::GetDlgItem(dialog, kAsystComment1));
      // FALSE keeps the focus just set; TRUE would let the dialog choose its own first control.
      return ui::FALSE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(wParam);
    if (id == ui::IDOK) {
      job.dataType = ui::IsDlgButtonChecked(dialog, kAsystRealButton) == ui::BST_CHECKED ? kAsystReal : kAsystInteger;
      // The output's header keeps its texts in the OEM character set, as the data file does.
      job.headerComment = ui::ansiToOem((start + ui::GetDlgItemText(dialog, kAsystComment1)).substr(0, 64));
      // The cut comes before the conversion, so the 64 counts characters as typed.
      job.secondComment = ui::ansiToOem(ui::GetDlgItemText(dialog, kAsystComment2).substr(0, 64));
      ui::EndDialog(dialog, 1);
    } else if (id == ui::IDCANCEL) {
      ui::EndDialog(dialog, 0);
    }
    return ui::TRUE;
  };
  // Anything but 1 counts as Cancel.
  return ui::DialogBox("ASYSTBOX", owner, proc) == 1 ? 1 : 0;
}

int SpreadsheetDialog(ui::HWND owner, ExportJob& job, const std::string& rateText, unsigned channels,
                      SpreadsheetMemory& memory, const CursorTimeText& cursorTime) {
  const auto proc = [&](ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM) -> ui::INT_PTR {
    if (msg == ui::WM_INITDIALOG) {
      for (int bit = 0; bit < 5; ++bit)
        ui::CheckDlgButton(dialog, kSheetFirstBox + bit, (memory.options >> bit) & 1 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
      ui::CheckDlgButton(dialog, kSheetDateTimeBox, memory.options & kSheetDateTime ? ui::BST_CHECKED : ui::BST_UNCHECKED);
      ui::SetDlgItemText(dialog, kSheetRateText, rateText);
      ui::SendDlgItemMessage(dialog, kSheetComment1, ui::EM_LIMITTEXT, 80, 0);
      ui::SendDlgItemMessage(dialog, kSheetComment2, ui::EM_LIMITTEXT, 80, 0);
      ui::SendDlgItemMessage(dialog, kSheetMarkChannel, ui::EM_LIMITTEXT, 3, 0);
      // A remembered 0 leaves the field blank, which OK reads back as 0.
      if (memory.markChannel != 0 && job.eventMarksShown)
        ui::SetDlgItemText(dialog, kSheetMarkChannel, std::to_string(memory.markChannel));
      ui::EnableWindow(ui::GetDlgItem(dialog, kSheetMarkChannel), job.eventMarksShown ? ui::TRUE : ui::FALSE);
      SubclassCommentField(ui::GetDlgItem(dialog, kSheetComment1), cursorTime);
      SubclassCommentField(ui::GetDlgItem(dialog, kSheetComment2), cursorTime);
      return ui::TRUE;
    }
    if (msg != ui::WM_COMMAND) return ui::FALSE;
    const int id = ui::LOWORD(wParam);
    if (id == ui::IDCANCEL) {
      ui::EndDialog(dialog, 0);
    } else if (id == ui::IDOK) {
      // While event marks are not shown the field is disabled, so the remembered channel passes to
      // the job unchanged and byte 989 is not written.
      unsigned mark = memory.markChannel;
      if (job.eventMarksShown) {
        const std::string text = ui::GetDlgItemText(dialog, kSheetMarkChannel);
        // Stays TRUE for an empty field, which means no mark channel and is not an error.
        ui::BOOL ok = ui::TRUE;
        mark = text.empty() ? 0 : ui::GetDlgItemInt(dialog, kSheetMarkChannel, &ok, ui::FALSE);
        // With 16 channels, 16 is accepted and 17 refused; a typed 0 is the same as none.
        if (!ok || mark > channels) {
          MessageById(dialog, kTextBadChannel);
          ui::SendDlgItemMessage(dialog, kSheetMarkChannel, ui::EM_SETSEL, 0, -1);
          ui::SetFocus(ui::GetDlgItem(dialog, kSheetMarkChannel));
          // Leaves the dialog open before the job, the memory or the parameter file has been
          // changed.
          return ui::TRUE;
        }
        if (mark != memory.markChannel) {
          memory.markChannel = mark;
          const std::uint8_t byte = static_cast<std::uint8_t>(mark);
          WriteParameterBytes(dialog, memory.parameterFile, kMarkChannelByte, &byte, 1);
        }
      }
      std::uint8_t options = 0;
      for (int bit = 0; bit < 5; ++bit)
        if (ui::IsDlgButtonChecked(dialog, kSheetFirstBox + bit) == ui::BST_CHECKED) options |= static_cast<std::uint8_t>(1 << bit);
      if (ui::IsDlgButtonChecked(dialog, kSheetDateTimeBox) == ui::BST_CHECKED) options |= kSheetDateTime;
      // Options and mark channel go into the job before BuildSpreadsheetTexts receives it, so that
      // it is handed this run's choices; keep this order.
      job.sheetOptions = options;
      job.markChannel = mark;
      BuildSpreadsheetTexts(job, rateText, ui::ansiToOem(ui::GetDlgItemText(dialog, kSheetComment1)),
                            ui::ansiToOem(ui::GetDlgItemText(dialog, kSheetComment2)));
      if (options != memory.options) {
        memory.options = options;
        // The file holds the options with their two lowest bits inverted: the default 0x03 is
        // stored as 0, and 0x09 as 0x0A. The memory keeps the plain value.
        const std::uint8_t byte = static_cast<std::uint8_t>(options ^ 3);
        WriteParameterBytes(dialog, memory.parameterFile, kOptionsByte, &byte, 1);
      }
      ui::EndDialog(dialog, 1);
    }
    return ui::TRUE;
  };
  return ui::DialogBox("LOTUSBOX", owner, proc) == 1 ? 1 : 0;
}

}  // namespace kx::pb
