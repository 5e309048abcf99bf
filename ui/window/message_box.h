// Message boxes: OK, OK/Cancel, Yes/No, Yes/No/Cancel ... with a chosen default button, an icon,
// task- or system-modal; the owner is disabled while the box is up and messages keep flowing.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : UINT {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
  MB_APPLMODAL = 0x0000, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000, MB_SETFOREGROUND = 0x10000,
};

// The result ids of the buttons of a box type, in order ("OK", "Cancel" ...).
std::vector<int> MessageBoxButtons(UINT type);
int MessageBoxDefaultResult(UINT type);
const char* MessageBoxButtonText(int result);  // "OK", "Cancel", "Yes" ...

// Shows the box through the host; returns the chosen button's id (IDOK, IDYES ...).
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

}  // namespace ui
