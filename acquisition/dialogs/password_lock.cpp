// The password lock (see password_lock.h).
#include "acquisition/dialogs/password_lock.h"

#include <cstring>

#include "acquisition/dialogs/template_style.h"
#include "acquisition/messages/message_boxes.h"
#include "common/parameter_file/parameter_patch.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

using namespace ui;

// Sets a new access password and hands the stored one to the shared prompt. On OK the first field
// is turned into its stored form at once, and the second field is checked against that form, not
// against the first text. Only a match reaches StorePassword, which updates the parameter block in
// memory and then patches the file. Both fields are blanked before the dialog closes, whether by
// OK or by Cancel.
void RegisterTemplates() {
  constexpr DWORD password = kEditStyle | ES_PASSWORD;
  RegisterTemplateOnce({"NEWPASSWDBOX", "New Password", RECT{0, 0, 180, 80}, kDialogStyle,
                        {{-1, "Static", "&New Password:", RECT{8, 10, 78, 20}, WS_VISIBLE, 0},
                         {kNewPasswordEdit, "Edit", "", RECT{82, 8, 172, 20}, password, kPasswordChars},
                         {-1, "Static", "&Verify Password:", RECT{8, 28, 78, 38}, WS_VISIBLE, 0},
                         {kVerifyPasswordEdit, "Edit", "", RECT{82, 26, 172, 38}, password, kPasswordChars},
                         {IDOK, "Button", "OK", RECT{34, 56, 84, 70}, kTabStop | BS_DEFPUSHBUTTON, 0},
                         {IDCANCEL, "Button", "Cancel", RECT{96, 56, 146, 70}, kTabStop, 0}}});
}

// The typed text, at most 8 characters.
std::string Entry(HWND d, int id) { return GetDlgItemText(d, id).substr(0, kPasswordChars); }

StringId MessageOf(ParameterFileError e) {
  switch (e) {
    case ParameterFileError::cannotOpen: return StringId::cannotOpen;
    case ParameterFileError::cannotSeek: return StringId::cannotSeek;
    case ParameterFileError::cannotClose: return StringId::cannotClose;
    // Takes every other error as a write failure; none does not get here, because StorePassword
    // tests for it first.
    default: return StringId::cannotWrite;
  }
}

// Stores the stored form in memory and in the parameter file's field.
void StorePassword(DeviceBinding& s, HWND owner, const StoredPassword& p) {
  // Memory comes before the file, so after a failed write AskPassword already asks for the new
  // password; the user sees a warning and the dialog still ends with 1.
  std::memcpy(s.parameterFile.block.accessPassword, p.bytes().data(), StoredPassword::kBytes);
  const ParameterFileError e = writeParameterPatches(s.parameterFile.path, {accessPasswordPatch(p)});
  if (e != ParameterFileError::none) WarnBoxS(owner, MessageOf(e), s.parameterFile.path);
}

}  // namespace

int AskPassword(DeviceBinding& s, HWND owner) {
  return AskStoredPassword(storedPasswordOf(s.parameterFile.block), owner);
}

INT_PTR RunNewPasswordDialog(ProgramState& s, HWND owner) {
  RegisterTemplates();
  return DialogBox("NEWPASSWDBOX", owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      SetFocus(GetDlgItem(d, kNewPasswordEdit));
      // FALSE keeps the focus set above; TRUE would let the dialog manager choose the first
      // control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
      const StoredPassword typed = StoredPassword::fromEntry(Entry(d, kNewPasswordEdit));
      if (!typed.matches(Entry(d, kVerifyPasswordEdit))) {
        MessageBeep(0);
        SetFocus(d);
        return TRUE;
      }
      // Blanked before storing, because StorePassword may put up a warning box while this dialog
      // is still open.
      SetDlgItemText(d, kNewPasswordEdit, "");
      SetDlgItemText(d, kVerifyPasswordEdit, "");
      StorePassword(s, d, typed);
      EndDialog(d, 1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      SetDlgItemText(d, kNewPasswordEdit, "");
      SetDlgItemText(d, kVerifyPasswordEdit, "");
      EndDialog(d, 0);
      return TRUE;
    }
    return FALSE;
  });
}

}  // namespace kx::acq
