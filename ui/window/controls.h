// The built-in controls of dialogs: buttons (push, default, check, radio, group box, owner-drawn,
// bitmap), edit fields (text limit, selection, password echo), static texts, list boxes (item
// data, top index, tab stops, horizontal extent), combo boxes, scroll bars and the progress bar
// "msctls_progress32". Each is a window class whose procedure keeps the control's state and
// notifies the parent with WM_COMMAND.
#pragma once

#include <string>
#include <vector>

#include "ui/window/window.h"

namespace ui {

class DC;  // ui/draw/draw_dc.h

// Button styles and messages.
enum : DWORD {
  BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
  BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
  BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_BITMAP = 0x80,
  BS_NOTIFY = 0x4000,
};
enum : UINT { BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_GETSTATE = 0xF2, BM_SETSTATE = 0xF3,
              BM_SETSTYLE = 0xF4, BM_CLICK = 0xF5, BM_SETIMAGE = 0xF7, BM_GETIMAGE = 0xF6 };
enum : UINT { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8 };

// Edit styles and messages.
enum : DWORD { ES_LEFT = 0, ES_MULTILINE = 0x4, ES_UPPERCASE = 0x8, ES_PASSWORD = 0x20,
               ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000, ES_NUMBER = 0x2000 };
enum : UINT { EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_REPLACESEL = 0xC2, EM_LIMITTEXT = 0xC5,
              EM_SETLIMITTEXT = 0xC5, EM_GETLIMITTEXT = 0xD5, EM_SETPASSWORDCHAR = 0xCC,
              EM_GETPASSWORDCHAR = 0xD2, EM_SETREADONLY = 0xCF };

// List box styles and messages.
enum : DWORD { LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_OWNERDRAWFIXED = 0x10, LBS_HASSTRINGS = 0x40,
               LBS_USETABSTOPS = 0x80, LBS_WANTKEYBOARDINPUT = 0x400, LBS_STANDARD = 0xA00003 };
enum : UINT {
  LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182, LB_RESETCONTENT = 0x184,
  LB_SETSEL = 0x185, LB_SETCURSEL = 0x186, LB_GETSEL = 0x187, LB_GETCURSEL = 0x188,
  LB_GETTEXT = 0x189, LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B, LB_GETTOPINDEX = 0x18E,
  LB_FINDSTRING = 0x18F, LB_SETTABSTOPS = 0x192, LB_GETHORIZONTALEXTENT = 0x193,
  LB_SETHORIZONTALEXTENT = 0x194, LB_SETTOPINDEX = 0x197, LB_GETITEMDATA = 0x199,
  LB_SETITEMDATA = 0x19A, LB_SETITEMHEIGHT = 0x1A0, LB_GETITEMHEIGHT = 0x1A1,
};
constexpr LRESULT LB_ERR = -1;
// For hosts: the tab stops of a list box with LBS_USETABSTOPS in pixels from its left edge (the
// dialog units of LB_SETTABSTOPS through the dialog base units; none set: every 32 units). One
// stop repeats at its multiples; after the last of several, tabs go to multiples of the last.
std::vector<int> GetListTabStops(HWND list);
int NextListTabStop(int x, const std::vector<int>& stops);
// A report-style list: a list box with tab stops whose columns carry captions, which hosts show
// as a header above the rows, each caption where its column starts.
void SetListColumnCaptions(HWND list, std::vector<std::string> captions);
std::vector<std::string> GetListColumnCaptions(HWND list);

// Combo box styles and messages.
enum : DWORD { CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_SORT = 0x100 };
enum : UINT {
  CB_LIMITTEXT = 0x141, CB_ADDSTRING = 0x143, CB_DELETESTRING = 0x144, CB_GETCOUNT = 0x146,
  CB_GETCURSEL = 0x147, CB_GETLBTEXT = 0x148, CB_GETLBTEXTLEN = 0x149, CB_INSERTSTRING = 0x14A,
  CB_RESETCONTENT = 0x14B, CB_FINDSTRING = 0x14C, CB_SETCURSEL = 0x14E, CB_GETITEMDATA = 0x150,
  CB_SETITEMDATA = 0x151,
};
constexpr LRESULT CB_ERR = -1;

// Static styles.
enum : DWORD { SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_WHITERECT = 0x6, SS_BITMAP = 0xE };

// Scroll bars (child controls and window scroll bars).
enum : DWORD { SBS_HORZ = 0x0, SBS_VERT = 0x1 };
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2 };
enum : UINT { SBM_SETPOS = 0xE0, SBM_GETPOS = 0xE1, SBM_SETRANGE = 0xE2, SBM_GETRANGE = 0xE3 };
enum : WPARAM { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3,
                SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8 };
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);

// Progress bar.
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
enum : UINT { PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
              PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
              PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8 };

// Owner-drawn items: buttons with BS_OWNERDRAW and list boxes with LBS_OWNERDRAWFIXED. An
// owner-drawn list box without LBS_HASSTRINGS keeps the lParam of LB_ADDSTRING and
// LB_INSERTSTRING as the item's data (no text); LB_GETTEXT then gives that value, and
// LB_FINDSTRING looks for an item with that value.
// WM_MEASUREITEM (lParam points at MEASUREITEMSTRUCT) asks the parent once for the item height;
// WM_DRAWITEM (lParam points at DRAWITEMSTRUCT) asks it to draw with hDC, a context on the
// control's window surface (client coordinates of the control) clipped to rcItem, valid during
// the message.
enum : UINT { ODT_LISTBOX = 2, ODT_BUTTON = 4 };
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : UINT { ODS_SELECTED = 1, ODS_DISABLED = 4, ODS_FOCUS = 0x10 };
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  DC* hDC = nullptr;
  RECT rcItem{};
  LPARAM itemData = 0;
};

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  LPARAM itemData = 0;
};

// The class kind of a control window, for hosts.
enum class ControlKind { None, PushButton, CheckBox, RadioButton, GroupBox, OwnerDrawButton,
                         Edit, Static, ListBox, ComboBox, ScrollBar, Progress };
ControlKind KindOfControl(HWND hwnd);

// What a person does to a control (hosts and the scripted host): the same notifications as
// real input.
void UserClick(HWND control);                       // buttons: check/radio logic and BN_CLICKED
void UserType(HWND edit, const std::string& text);  // replaces the text key by key
void UserSelect(HWND listOrCombo, int index, bool doubleClick = false);

}  // namespace ui
