// Dialogs: templates as data (named in capitals, controls with ids, kinds, texts, rectangles in
// dialog units, styles and text limits), modal dialogs that disable their owner and nest inside
// any message, modeless dialogs with message routing, dialog procedures keyed by control ids,
// keyboard navigation, default buttons and the item helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/window/window.h"

namespace ui {

using DLGPROC = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

// Dialog-manager messages and codes.
enum : UINT { DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1 };
constexpr WORD DC_HASDEFID = 0x534B;
enum : UINT { DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_CENTER = 0x0800, DS_SYSMODAL = 0x02 };
enum : LRESULT { DLGC_WANTARROWS = 0x01, DLGC_WANTTAB = 0x02, DLGC_WANTALLKEYS = 0x04,
                 DLGC_WANTCHARS = 0x80, DLGC_BUTTON = 0x2000, DLGC_RADIOBUTTON = 0x40,
                 DLGC_DEFPUSHBUTTON = 0x10, DLGC_UNDEFPUSHBUTTON = 0x20, DLGC_HASSETSEL = 0x08,
                 DLGC_STATIC = 0x100 };

// One control of a template. `rect` is left, top, right, bottom in dialog units.
struct DialogItemTemplate {
  int id = -1;
  std::string className;  // "Button", "Edit", "Static", "ListBox", "ComboBox", "ScrollBar",
                          // "msctls_progress32" or a window class of the program
  std::string text;
  RECT rect{};
  DWORD style = WS_VISIBLE;
  int textLimit = 0;  // edit controls: 0 = no limit
};

struct DialogTemplate {
  std::string name;  // "FILESIZEBOX"
  std::string caption;
  RECT rect{};       // dialog units
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::vector<DialogItemTemplate> items;
};

void RegisterDialogTemplate(DialogTemplate t);
const DialogTemplate* FindDialogTemplate(const std::string& name);

// Dialog units to pixels: a horizontal unit is a quarter of the dialog font's average character
// width, a vertical unit an eighth of its height (6 x 13 pixels unless the host, which knows the
// font it shows dialogs in, sets them).
BOOL MapDialogRect(HWND dialog, RECT* rect);
RECT DialogUnitsToPixels(const RECT& r);
void SetDialogBaseUnits(int averageCharWidth, int charHeight);
SIZE GetDialogBaseUnits();
// The names of the templates registered so far, in name order.
std::vector<std::string> RegisteredDialogTemplateNames();

// Runs a modal dialog; returns the EndDialog result, -1 when the template is missing or the
// dialog cannot be created. The owner is disabled while it runs and enabled again afterwards,
// also when a message handler throws.
INT_PTR DialogBoxParam(const std::string& templateName, HWND owner, DLGPROC proc, LPARAM init);
inline INT_PTR DialogBox(const std::string& templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(templateName, owner, std::move(proc), 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);
// A modeless dialog; the main loop routes its keys through IsDialogMessage.
HWND CreateDialogParam(const std::string& templateName, HWND owner, DLGPROC proc, LPARAM init);
HWND GetModelessDialog();
// A dialog from a template as a child of `parent` (the extra controls of a common dialog);
// its position is in the parent's client coordinates.
HWND CreateChildDialog(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM init);
// Keyboard navigation for a dialog: Tab and Shift+Tab, arrows within a group, Enter for the
// default button, Esc for Cancel. Returns TRUE when the message was for the dialog (it has then
// been processed).
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The name of the template a dialog was made from ("" for other windows).
std::string DialogTemplateName(HWND dialog);
bool IsDialogEnded(HWND dialog);

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const std::string& text);
std::string GetDlgItemText(HWND dialog, int id);
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// *ok (may be null) is FALSE for empty or non-numeric text or a value out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

}  // namespace ui
