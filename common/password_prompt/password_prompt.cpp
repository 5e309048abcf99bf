// The password prompt (see password_prompt.h).
#include "common/password_prompt/password_prompt.h"

#include <string>

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"

namespace kx {
namespace {

using namespace ui;

// Asks for the stored password in a modal dialog and turns the outcome into 0 for allowed or 1 for
// refused. The template is registered on first use, and the dialog procedure does the comparison
// itself, so the typed text never leaves it.
void RegisterPasswordTemplate() {
  if (FindDialogTemplate("PASSWORDBOX")) return;
  constexpr DWORD tab = DWORD{WS_VISIBLE} | WS_TABSTOP;
  constexpr DWORD password = tab | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD;
  RegisterDialogTemplate({"PASSWORDBOX", "Password", RECT{0, 0, 160, 64},
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          {{-1, "Static", "&Password:", RECT{8, 10, 60, 20}, WS_VISIBLE, 0},
                           {kPasswordEdit, "Edit", "", RECT{64, 8, 152, 20}, password, kPasswordChars},
                           {IDOK, "Button", "OK", RECT{24, 40, 74, 54}, tab | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{86, 40, 136, 54}, tab, 0}}});
}

}  // namespace

int AskStoredPassword(const StoredPassword& stored, HWND owner) {
  if (!stored.isSet()) return 0;
  RegisterPasswordTemplate();
  const INT_PTR result = DialogBox("PASSWORDBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      // FALSE tells the dialog code that the focus has been set here and must not be moved to the
      // default control.
      SetFocus(GetDlgItem(d, kPasswordEdit));
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      const std::string typed = GetDlgItemText(d, kPasswordEdit).substr(0, kPasswordChars);
      const bool accepted = LOWORD(wParam) == IDOK && stored.matches(typed);
      // The edit field is emptied on OK and Cancel alike, before the dialog ends.
      SetDlgItemText(d, kPasswordEdit, "");
      EndDialog(d, accepted ? 1 : 0);
      return TRUE;
    }
    return FALSE;
  });
  // The dialog's 1 means accepted, so the value is inverted here; every other result counts as
  // refused.
  return result == 1 ? 0 : 1;
}

}  // namespace kx
