// The baud rate dialog.
#include "devicemanager/baud/baud_dialog.h"

#include "devicemanager/globals/global_helpers.h"

#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using namespace ui;

// Builds the nine-button rate dialog and runs it against one parameter file. ShowChangeBaud
// registers the template, works out the file's path once and hands both to a message callback. On
// opening, activate settles which buttons are enabled and which is checked; later clicks go
// through select and showSelection, and OK passes the chosen code to WriteBaudCode. The caller's
// BaudSelection is the state they all share, so it changes while the dialog is still open.
void registerTemplate() {
  if (FindDialogTemplate(kChangeBaudTemplate)) return;
  DialogTemplate t{kChangeBaudTemplate, "Select New Baud Rate", RECT{0, 0, 200, 90},
                   kFormStyle, {}};
  for (std::size_t i = 0; i < kBaudChoices; ++i) {
    // Buttons fill column by column: index 7 gives column 2, row 1 and the rectangle 136, 24, 192,
    // 36.
    const int column = static_cast<int>(i / 3), row = static_cast<int>(i % 3);
    const RECT r{8 + 64 * column, 8 + 16 * row, 64 + 64 * column, 20 + 16 * row};
    t.items.push_back({kBaudButton + static_cast<int>(i), "Button", BaudChoices()[i].caption, r,
                       kTabStop | BS_AUTORADIOBUTTON, 0});
  }
  t.items.push_back({IDOK, "Button", "OK", RECT{44, 68, 96, 82}, kTabStop | BS_DEFPUSHBUTTON, 0});
  t.items.push_back({IDCANCEL, "Button", "Cancel", RECT{104, 68, 156, 82}, kTabStop, 0});
  RegisterDialogTemplate(t);
}

// With no button selected the radio group is left untouched; OK's state is set either way.
void showSelection(HWND d, const BaudSelection& selection) {
  if (selection.button)
    CheckRadioButton(d, kBaudButton, kBaudButton + static_cast<int>(kBaudChoices) - 1,
                     kBaudButton + static_cast<int>(*selection.button));
  EnableWindow(GetDlgItem(d, IDOK), selection.writable() ? TRUE : FALSE);
}

// Activation: the model's rates, then the stored rate.
void activate(HWND d, const TMyGlobals& entry, const std::string& path, BaudSelection& selection) {
  const auto highRates = HighRateButtons(entry.modelCode);
  // The choice is kept from the dialog's last use, which may have been for another instrument; a
  // high rate this model does not offer is not kept, so that OK cannot store for the instrument a
  // rate it cannot be opened at. The instrument's own stored rate is still shown below.
  if (highRates && selection.button && *selection.button >= kFirstHighRate &&
      !(*highRates)[*selection.button - kFirstHighRate])
    selection = BaudSelection{};
  // Shown before the early returns below, so that OK's state is right even when no file can be
  // read.
  showSelection(d, selection);
  if (path.empty()) {
    MessageBox(d, "Invalid serial number \"" + entry.serialNumber + "\".", "", MB_OK);
    return;
  }
  if (!highRates) {
    MessageBox(d, UnsupportedModelText(entry.modelCode), "", MB_OK);
    return;
  }
  // Done before the file is read, so a read error still leaves the model's buttons set.
  for (std::size_t k = 0; k < 3; ++k)
    EnableWindow(GetDlgItem(d, kBaudButton + static_cast<int>(kFirstHighRate + k)), (*highRates)[k]);
  ParameterFileError error = ParameterFileError::none;
  const auto code = ReadBaudCode(path, &error);
  if (!code) {
    MessageBox(d, ParameterFileErrorText(error, path), "", MB_OK);
    return;
  }
  // A code that belongs to no button, such as 1234, leaves the kept selection in place.
  if (const auto button = BaudChoiceOf(*code)) selection.select(*button);
  showSelection(d, selection);
}

}  // namespace

void ShowChangeBaud(HWND owner, const TMyGlobals& entry, const std::string& programFolder, BaudSelection& selection) {
  registerTemplate();
  const bool plain = entry.serialNumber.empty() || IsPlainName(entry.serialNumber);
  // An empty path marks a serial number unfit as a folder name; activate reports it and OK then
  // writes nothing.
  const std::string path = plain ? BaudParameterFile(programFolder, entry.serialNumber) : "";
  DialogBox(kChangeBaudTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      activate(d, entry, path, selection);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= kBaudButton && id < kBaudButton + static_cast<int>(kBaudChoices)) {
      selection.select(static_cast<std::size_t>(id - kBaudButton));
      showSelection(d, selection);
      return TRUE;
    }
    if (id == IDOK) {
      // Returning without EndDialog keeps the dialog open, as does a failed write below.
      if (!selection.writable() || path.empty()) return TRUE;
      const ParameterFileError error = WriteBaudCode(path, selection.chosen);
      if (error != ParameterFileError::none) {
        MessageBox(d, ParameterFileErrorText(error, path), "", MB_OK);
        return TRUE;
      }
      EndDialog(d, IDOK);
      return TRUE;
    }
    if (id == IDCANCEL) {
      // Cancel skips the write, but a rate clicked before it stays in the selection.
      EndDialog(d, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  });
}

}  // namespace kx::dm
