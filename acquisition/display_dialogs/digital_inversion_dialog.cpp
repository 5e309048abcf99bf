// The Digital Input Inversions dialog.
#include "acquisition/display_dialogs/digital_inversion_dialog.h"

#include "acquisition/dialogs/dialog_helpers.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/dialog_messages.h"

namespace kx::acq {
namespace {

using namespace ui;

// Lets the user choose, by eight check boxes, which bits of the high byte of a 16-bit word are
// set. The run function registers the template, fills the boxes from the caller's word and on OK
// reads them back to build the new word; Cancel leaves it alone. Template, fill and read-back all
// count box ids up from kFirstInversionBox, so the ids must stay consecutive.
void RegisterTemplate() {
  DialogTemplate t{"DIGINVBOX", "", RECT{0, 0, 200, 70}, kDialogStyle, {}};
  for (int k = 0; k < 8; ++k) {
    // Four boxes to a row: k = 5 falls in column 1 of the second row, at x = 54, y = 24.
    const int x = 8 + 46 * (k % 4), y = 8 + 16 * (k / 4);
    t.items.push_back({kFirstInversionBox + k, "Button", "DI" + std::to_string(k), RECT{x, y, x + 40, y + 12},
                       kTabStop | BS_AUTOCHECKBOX, 0});
  }
  t.items.push_back({IDOK, "Button", "OK", RECT{40, 48, 90, 62}, kTabStop | BS_DEFPUSHBUTTON, 0});
  t.items.push_back({IDCANCEL, "Button", "Cancel", RECT{100, 48, 150, 62}, kTabStop, 0});
  RegisterTemplateOnce(std::move(t));
}

}  // namespace

// Boxes 0 and 3 checked give 0x0100 | 0x0800 = 0x0900.
std::uint16_t InversionWord(const bool (&checked)[8]) {
  unsigned w = 0;
  for (int k = 0; k < 8; ++k)
    if (checked[k]) w |= 1u << (8 + k);
  return static_cast<std::uint16_t>(w);
}

INT_PTR RunDigitalInversionDialog(HWND owner, const std::string& channelName, std::uint16_t& word) {
  RegisterTemplate();
  return DialogBox("DIGINVBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, DialogTitle(d, display_text::kInversionsTitle, channelName));
      for (int k = 0; k < 8; ++k)
        CheckDlgButton(d, kFirstInversionBox + k, (word >> (8 + k)) & 1 ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) return EndDialog(d, 0), TRUE;
    if (LOWORD(wParam) != IDOK) return FALSE;
    bool checked[8];
    for (int k = 0; k < 8; ++k) checked[k] = IsDlgButtonChecked(d, kFirstInversionBox + k) == BST_CHECKED;
    word = InversionWord(checked);
    EndDialog(d, 1);
    return TRUE;
  });
}

}  // namespace kx::acq
