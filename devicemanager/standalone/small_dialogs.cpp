// The input box and the warning that can be switched off.
#include "devicemanager/standalone/small_dialogs.h"

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/help.h"

namespace kx::dm {
namespace {

using namespace ui;

// Provides a text input box, a warning with a check box to switch it off, and the handling of a
// form's maximize and minimize commands. Both dialogs work on a local copy that the dialog
// procedure fills while the controls exist, and the caller's variable is written after DialogBox
// has returned. InputQuery writes it back only after OK, ShowWarningOnce however the box was
// closed.
void registerTemplates() {
  if (FindDialogTemplate(kWarningOnceTemplate)) return;  // registered by an earlier opening
  RegisterDialogTemplate({kInputQueryTemplate, "", RECT{0, 0, 200, 70},
                          kFormStyle,
                          {{kInputQueryPrompt, "Static", "", RECT{8, 6, 192, 26}, WS_VISIBLE, 0},
                           {kInputQueryEdit, "Edit", "", RECT{8, 28, 192, 40}, kTabStop | WS_BORDER | ES_AUTOHSCROLL, 255},
                           {IDOK, "Button", "OK", RECT{88, 50, 138, 64}, kTabStop | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{142, 50, 192, 64}, kTabStop, 0}}});
  // 169 pixels high; the check box sits at 8, 121 pixels (dialog units are 6 x 13 pixels per
  // 4 x 8, so 121 pixels are about 74 units down).
  RegisterDialogTemplate({kWarningOnceTemplate, "Dialog Title", RECT{0, 0, 220, 104},
                          kFormStyle,
                          {{kWarningText, "Static", "", RECT{8, 8, 212, 48}, WS_VISIBLE, 0},
                           {IDOK, "Button", "OK", RECT{56, 54, 106, 68}, kTabStop | BS_DEFPUSHBUTTON, 0},
                           {kWarningHelp, "Button", "&Help", RECT{114, 54, 164, 68}, kTabStop, 0},
                           {kWarningDontShow, "Button", "Don't show this again.", RECT{5, 74, 215, 84},
                            kTabStop | BS_AUTOCHECKBOX, 0}}});
}

}  // namespace

// The low four bits of a system command are used by Windows itself and must be masked off: 0xF032,
// from a double click on the caption, becomes 0xF030, SC_MAXIMIZE. Maximize returns true without
// resizing anything. Minimize acts on the main window, or on the form when there is none.
bool FormSystemCommand(HWND form, WPARAM command, HWND mainWindow) {
  if ((command & 0xFFF0) == SC_MAXIMIZE) return true;
  if ((command & 0xFFF0) == SC_MINIMIZE) {
    ShowWindow(mainWindow ? mainWindow : form, SW_MINIMIZE);
    return true;
  }
  return false;
}

bool InputQuery(HWND owner, const std::string& caption, const std::string& prompt, std::string& value) {
  registerTemplates();
  std::string typed = value;
  const INT_PTR result = DialogBox(kInputQueryTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetWindowText(d, caption);
      SetDlgItemText(d, kInputQueryPrompt, prompt);
      SetDlgItemText(d, kInputQueryEdit, typed);
      SetFocus(GetDlgItem(d, kInputQueryEdit));
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
      // The text is copied before the dialog ends, as the edit control is gone once DialogBox
      // returns.
      typed = GetDlgItemText(d, kInputQueryEdit);
      EndDialog(d, IDOK);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  });
  // Any result but IDOK, a dialog that could not be opened included, leaves the caller's value
  // untouched.
  if (result != IDOK) return false;
  value = typed;
  return true;
}

// The dialog appears whatever warningOff holds, so a caller that wants to respect the switch must
// test it first. A value of 1 ticks the box; any other value leaves it clear.
void ShowWarningOnce(HWND owner, const std::string& text, const std::string& helpFile, int16_t& warningOff) {
  registerTemplates();
  bool checked = warningOff == 1;
  DialogBox(kWarningOnceTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetDlgItemText(d, kWarningText, text);
      CheckDlgButton(d, kWarningDontShow, checked ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kWarningHelp:
        // Help leaves the warning open, so it still has to be closed with OK or Cancel.
        WinHelp(d, helpFile, HELP_CONTEXT, 9);
        return TRUE;
      case IDOK:
      case IDCANCEL:
        // Cancel reads the box as well, so a tick made before closing that way is kept.
        checked = IsDlgButtonChecked(d, kWarningDontShow) == BST_CHECKED;
        EndDialog(d, LOWORD(wParam));
        return TRUE;
      default:
        return FALSE;
    }
  });
  warningOff = checked ? 1 : 0;
}

}  // namespace kx::dm
