// Test support: the sample dialog.
#include "sample_dialog.h"

#include "ui/window/controls.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"

namespace ui::test {

// Builds a dialog template and moves a SampleValues struct into its controls and back. Once the
// template is registered, the procedure made by SampleDialogProc fills the controls through Init
// on WM_INITDIALOG and reads them through Commit on OK or on a double click in the list. Commit
// changes no setting until the size has passed its check, so a refused or cancelled dialog leaves
// the settings as they were; the two counters change at once.
void RegisterSampleDialog() {
  constexpr DWORD tab = DWORD{WS_VISIBLE} | WS_TABSTOP;
  constexpr DWORD visible = WS_VISIBLE;
  DialogTemplate t;
  t.name = "SAMPLEBOX";
  t.caption = "Sample Settings";
  t.rect = RECT{20, 20, 260, 190};
  t.items = {
      {-1, "Static", "File &size (KB):", RECT{8, 8, 80, 18}, WS_VISIBLE, 0},
      {kSizeEdit, "Edit", "", RECT{84, 6, 150, 18}, tab | WS_BORDER | ES_NUMBER, 8},
      {kExitCheck, "Button", "&Exit on full", RECT{8, 24, 120, 34}, tab | BS_AUTOCHECKBOX, 0},
      {-1, "Button", "Mode", RECT{8, 38, 120, 84}, visible | BS_GROUPBOX, 0},
      {kModeFirst, "Button", "&Continuous", RECT{14, 48, 110, 58}, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
      {kModeFirst + 1, "Button", "&Triggered", RECT{14, 60, 110, 70}, visible | BS_AUTORADIOBUTTON, 0},
      {kModeLast, "Button", "&Burst", RECT{14, 72, 110, 82}, visible | BS_AUTORADIOBUTTON, 0},
      {kChannelList, "ListBox", "", RECT{130, 24, 230, 84}, tab | WS_GROUP | WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 0},
      {kSpeedCombo, "ComboBox", "", RECT{8, 92, 120, 140}, tab | CBS_DROPDOWNLIST, 0},
      {kPasswordEdit, "Edit", "", RECT{130, 92, 230, 104}, tab | WS_BORDER | ES_PASSWORD, 16},
      {kProgress, PROGRESS_CLASS, "", RECT{8, 112, 230, 120}, WS_VISIBLE, 0},
      {IDOK, "Button", "OK", RECT{8, 150, 58, 164}, tab | BS_DEFPUSHBUTTON, 0},
      {IDCANCEL, "Button", "Cancel", RECT{64, 150, 114, 164}, tab, 0},
      {kNextButton, "Button", "&Next", RECT{120, 150, 170, 164}, tab, 0},
      {kPreviousButton, "Button", "&Previous", RECT{176, 150, 226, 164}, tab, 0},
  };
  RegisterDialogTemplate(t);
}

namespace {

// Lists are filled before their selection is set, since an index means nothing in an empty list.
void Init(HWND d, const SampleValues& v) {
  SetDlgItemInt(d, kSizeEdit, v.size, FALSE);
  CheckDlgButton(d, kExitCheck, v.exitOnFull ? BST_CHECKED : BST_UNCHECKED);
  // The modes map onto consecutive ids: v.mode = 1 checks 2411 and clears 2410 and 2412.
  CheckRadioButton(d, kModeFirst, kModeLast, kModeFirst + v.mode);
  for (const char* name : {"Channel 1", "Channel 2", "Channel 3", "Channel 4"}) {
    SendDlgItemMessage(d, kChannelList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  SendDlgItemMessage(d, kChannelList, LB_SETCURSEL, static_cast<WPARAM>(v.channel), 0);
  for (const char* speed : {"Slow", "Normal", "Fast"}) {
    SendDlgItemMessage(d, kSpeedCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(speed));
  }
  // The search starts from the top (-1) and yields the index that CB_SETCURSEL needs; the default
  // "Normal" was added second, so it gives 1.
  LRESULT i = SendDlgItemMessage(d, kSpeedCombo, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(v.speed.c_str()));
  SendDlgItemMessage(d, kSpeedCombo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  SetDlgItemText(d, kPasswordEdit, v.password);
  SendDlgItemMessage(d, kProgress, PBM_SETPOS, 40, 0);
}

bool Commit(HWND d, SampleValues& v) {
  BOOL ok = FALSE;
  UINT size = GetDlgItemInt(d, kSizeEdit, &ok, FALSE);
  // A failed conversion also returns 0, but ok tells it apart from a typed 0; both are refused,
  // and 99999999 itself is still accepted.
  if (!ok || size == 0 || size > 99999999) {
    ++v.refusals;
    MessageBox(d, "The file size must be between 1 and 99999999 KB.", "Sample", MB_OK | MB_ICONEXCLAMATION);
    // The focus moves only after the message box has closed, putting the user back in the field to
    // correct.
    SetFocus(GetDlgItem(d, kSizeEdit));
    return false;
  }
  v.size = size;
  v.exitOnFull = IsDlgButtonChecked(d, kExitCheck) == BST_CHECKED;
  // Reverses the mapping in Init, so a checked 2412 gives mode 2; with no button checked, v.mode
  // keeps its earlier value.
  for (int id = kModeFirst; id <= kModeLast; ++id) {
    if (IsDlgButtonChecked(d, id)) v.mode = id - kModeFirst;
  }
  v.channel = static_cast<int>(SendDlgItemMessage(d, kChannelList, LB_GETCURSEL, 0, 0));
  v.speed = GetDlgItemText(d, kSpeedCombo);
  v.password = GetDlgItemText(d, kPasswordEdit);
  return true;
}

}  // namespace

// The lambda captures the pointer, not a copy, so the struct must outlive every dialog that uses
// the procedure. TRUE marks a message as handled, and FALSE leaves it to the dialog's default
// handling.
DLGPROC SampleDialogProc(SampleValues* values) {
  return [values](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      Init(d, *values);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK:
        if (Commit(d, *values)) EndDialog(d, 1);
        return TRUE;
      case IDCANCEL: EndDialog(d, 0); return TRUE;
      case kNextButton:
        ++values->nextClicks;
        // Makes Next the default button, so that Enter then presses it instead of OK.
        SendMessage(d, DM_SETDEFID, kNextButton, 0);
        return TRUE;
      case kPreviousButton: SendMessage(d, DM_SETDEFID, kPreviousButton, 0); return TRUE;
      case kChannelList:
        // The notification code is tested first, so a mere selection change never runs Commit or
        // shows its message box. A refused size keeps the dialog open here too.
        if (HIWORD(wParam) == LBN_DBLCLK && Commit(d, *values)) EndDialog(d, 2);
        return TRUE;
      default: return FALSE;
    }
  };
}

}  // namespace ui::test
