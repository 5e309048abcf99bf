// Dialog templates, creation of dialogs and their controls, the dialog window procedure with
// the default dialog behaviour, modal and modeless running, and the dialog item helpers.
#include "ui/window/dialog.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <map>
#include <mutex>

#include "ui/window/controls.h"
#include "ui/window/host.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/modal_owner.h"
#include "ui/window/window_registry.h"

namespace ui {

// Turns a registered template into a window with controls, routes its messages to the caller's
// procedure and moves the focus by keyboard. Modal, modeless and child dialogs share
// CreateFromTemplate, which attaches a DialogState to the window record, creates the controls and
// then sends WM_INITDIALOG. DialogWindowProc offers messages to the caller's procedure before
// DefDlgProc. DialogBoxParam loops until EndDialog sets the flag in that shared state, then reads
// the result from it. IsDialogMessage has to get a message before it is dispatched, so that Tab,
// arrows, Enter and Escape can act on the dialog.
struct DialogState {
  std::string templateName;
  DLGPROC proc;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  // Stays IDOK when the template has no default push button, so Enter then sends IDOK.
  int defId = IDOK;
};

namespace {

constexpr const char* kDialogClass = "#32770";
// Pixels for 4 horizontal and 8 vertical dialog units, shared by all dialogs.
std::atomic<int> gBaseUnitX{6};
std::atomic<int> gBaseUnitY{13};

// The lock guards both the map and the list of modeless windows.
struct Templates {
  std::mutex lock;
  std::map<std::string, DialogTemplate> byName;
  std::vector<HWND> modeless;
};

Templates& T() {
  // Never deleted, so the registry stays usable while static objects are being destroyed at exit.
  static Templates* t = new Templates;
  return *t;
}

std::shared_ptr<DialogState> StateOf(HWND dialog) {
  auto w = FindWindowRecord(dialog);
  return w ? w->dialog : nullptr;
}

DWORD ButtonType(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)) & BS_TYPEMASK; }

// The old button loses its default style before defId changes, since defId is the only record of
// which button that was. The new id is stored even if no push button has it.
void SetDefaultButton(HWND dialog, int id) {
  auto s = StateOf(dialog);
  if (!s) return;
  HWND old = GetDlgItem(dialog, s->defId);
  if (old && KindOfControl(old) == ControlKind::PushButton && ButtonType(old) == BS_DEFPUSHBUTTON) {
    SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  s->defId = id;
  HWND now = GetDlgItem(dialog, id);
  if (now && KindOfControl(now) == ControlKind::PushButton) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // Closing only reports IDCANCEL to the procedure; the window stays until the procedure ends
      // or destroys it. The button handle is 0 if the dialog has no such control.
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case DM_GETDEFID: {
      auto s = StateOf(dialog);
      return s ? MAKELPARAM(s->defId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: SetDefaultButton(dialog, static_cast<int>(wParam)); return TRUE;
    default: return DefWindowProc(dialog, msg, wParam, lParam);
  }
}

LRESULT DialogWindowProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer and the copied procedure stay alive for this call even if the procedure
  // destroys the dialog. Messages sent before CreateFromTemplate attaches the state find none and
  // get the default handling.
  auto s = StateOf(dialog);
  DLGPROC proc = s ? s->proc : DLGPROC{};
  INT_PTR handled = proc ? proc(dialog, msg, wParam, lParam) : 0;
  // A nonzero result means handled and becomes the message result; zero leads to the default.
  // WM_INITDIALOG is the exception: its zero must reach CreateFromTemplate, where it means that
  // the focus is not to be set.
  if (msg == WM_INITDIALOG || handled) return handled;
  return DefDlgProc(dialog, msg, wParam, lParam);
}

// Tests the control's own style bits and not those of its parents, so it also works while the
// dialog is still hidden, as when CreateFromTemplate looks for the first control.
bool Navigable(HWND h, bool needTabStop) {
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
  if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
  return !needTabStop || (style & WS_TABSTOP);
}

HWND CreateFromTemplate(const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM init, bool modal) {
  EnsureBuiltinClasses();
  RECT client = DialogUnitsToPixels(t.rect);
  auto probe = WindowRecord{};
  probe.style = t.style;
  // The template's rectangle describes the client area, so the frame is added around it: off.x at
  // the left, right and bottom, off.y at the top.
  POINT off = ClientOffset(probe);
  POINT origin{client.left, client.top};
  // A child's position stays relative to its parent; other dialogs are placed relative to the
  // owner's client area and need screen coordinates.
  if (owner && !(t.style & WS_CHILD)) ClientToScreen(owner, &origin);
  int width = client.width() + 2 * off.x;
  int height = client.height() + off.y + off.x;
  // Created hidden whatever the template says, so the procedure can fill the controls in
  // WM_INITDIALOG before anything shows. The callers show it afterwards.
  HWND dialog = CreateWindowEx(0, kDialogClass, t.caption, t.style & ~WS_VISIBLE, origin.x, origin.y,
                               width, height, owner, 0, 0);
  if (!dialog) return 0;
  auto state = std::make_shared<DialogState>();
  state->templateName = t.name;
  state->proc = std::move(proc);
  state->modal = modal;
  // Attached before the controls exist, so whatever they send the dialog during their creation
  // already reaches the procedure, ahead of WM_INITDIALOG.
  FindWindowRecord(dialog)->dialog = state;
  for (const auto& item : t.items) {
    RECT r = DialogUnitsToPixels(item.rect);
    HWND c = CreateWindowEx(0, item.className, item.text, (item.style | WS_CHILD), r.left, r.top,
                            r.width(), r.height(), dialog, static_cast<HMENU>(item.id));
    if (!c) {
      DestroyWindow(dialog);
      return 0;
    }
    if (item.textLimit > 0) SendMessage(c, EM_LIMITTEXT, static_cast<WPARAM>(item.textLimit), 0);
    // With several default push buttons in a template, the last one wins.
    if (KindOfControl(c) == ControlKind::PushButton && ButtonType(c) == BS_DEFPUSHBUTTON) state->defId = item.id;
  }
  HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
  LRESULT focusFirst = 0;
  try {
    focusFirst = SendMessage(dialog, WM_INITDIALOG, first, init);
  } catch (...) {
    // A dialog whose procedure failed while it was set up is not left behind: its procedure
    // belongs to a caller that is being left.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    throw;
  }
  // The procedure may have destroyed the dialog in WM_INITDIALOG, hence the IsWindow checks here
  // and on return. A zero result leaves the focus where the procedure put it.
  if (focusFirst && first && IsWindow(dialog)) {
    SetFocus(first);
    if (KindOfControl(first) == ControlKind::Edit) SendMessage(first, EM_SETSEL, 0, -1);
  }
  return IsWindow(dialog) ? dialog : 0;
}

}  // namespace

void RegisterDialogClass() {
  WNDCLASS wc;
  wc.lpszClassName = kDialogClass;
  wc.lpfnWndProc = DialogWindowProc;
  RegisterClass(wc);
}

void RegisterDialogTemplate(DialogTemplate t) {
  std::lock_guard guard(T().lock);
  std::string name = t.name;
  T().byName[name] = std::move(t);
}

// The pointer outlives the lock because std::map doesn't move its elements when others are added.
// Registering the same name again changes the template behind it.
const DialogTemplate* FindDialogTemplate(const std::string& name) {
  std::lock_guard guard(T().lock);
  auto it = T().byName.find(name);
  return it == T().byName.end() ? nullptr : &it->second;
}

std::vector<std::string> RegisteredDialogTemplateNames() {
  std::lock_guard guard(T().lock);
  std::vector<std::string> names;
  for (const auto& [name, t] : T().byName) names.push_back(name);
  return names;
}

RECT DialogUnitsToPixels(const RECT& r) {
  const int x = gBaseUnitX, y = gBaseUnitY;
  // Each edge is scaled and truncated separately, so adjoining rectangles still share an edge.
  // With units of 6 by 13, the point (100, 50) becomes (150, 81), as 50 * 13 / 8 is 81.25.
  return RECT{r.left * x / 4, r.top * y / 8, r.right * x / 4, r.bottom * y / 8};
}

// Affects dialogs created later; existing ones keep the pixel sizes computed at creation.
// Nonpositive values are ignored.
void SetDialogBaseUnits(int averageCharWidth, int charHeight) {
  if (averageCharWidth <= 0 || charHeight <= 0) return;
  gBaseUnitX = averageCharWidth;
  gBaseUnitY = charHeight;
}

SIZE GetDialogBaseUnits() { return SIZE{gBaseUnitX, gBaseUnitY}; }

BOOL MapDialogRect(HWND /*dialog*/, RECT* rect) {
  if (!rect) return FALSE;
  *rect = DialogUnitsToPixels(*rect);
  return TRUE;
}

INT_PTR DialogBoxParam(const std::string& templateName, HWND owner, DLGPROC proc, LPARAM init) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  if (!t) return -1;
  HWND dialog = 0;
  // Destroyed after the owner is enabled again, so that activation returns to the owner.
  struct Cleanup {
    // A reference, because the handle is assigned only after this object is built.
    HWND& dialog;
    HWND top;
    ~Cleanup() {
      if (dialog && IsWindow(dialog)) DestroyWindow(dialog);
      if (top && IsWindow(top)) SetActiveWindow(top);
    }
  } cleanup{dialog, TopLevelWindowOf(owner)};
  // Must be declared after cleanup: locals are destroyed in reverse order, so this one goes first.
  ModalOwner modalOwner(owner);
  HWND top = modalOwner.window();
  dialog = CreateFromTemplate(*t, top, std::move(proc), init, true);
  if (!dialog) return -1;
  // Holding the state keeps the flag and result readable even if the window is destroyed during
  // the loop.
  auto state = StateOf(dialog);
  // A procedure that calls EndDialog in WM_INITDIALOG gets its result returned without the dialog
  // being shown.
  if (!state->ended) {
    ShowWindow(dialog, SW_SHOW);
    SetActiveWindow(dialog);
    CurrentHost().dialogShown(dialog, templateName);
    RunModalLoop(dialog, [state] { return state->ended; });
  }
  return state->ended ? state->result : 0;
}

// Only records the result and hides the window. DialogBoxParam destroys a modal dialog once its
// loop has returned; a modeless one remains until someone calls DestroyWindow.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto s = StateOf(dialog);
  if (!s) return FALSE;
  s->ended = true;
  s->result = result;
  ShowWindow(dialog, SW_HIDE);
  CurrentHost().wake();
  return TRUE;
}

// A window without dialog state, such as one already destroyed, counts as ended.
bool IsDialogEnded(HWND dialog) {
  auto s = StateOf(dialog);
  return !s || s->ended;
}

std::string DialogTemplateName(HWND dialog) {
  auto s = StateOf(dialog);
  return s ? s->templateName : std::string();
}

HWND CreateDialogParam(const std::string& templateName, HWND owner, DLGPROC proc, LPARAM init) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  if (!t) return 0;
  HWND dialog = CreateFromTemplate(*t, TopLevelWindowOf(owner), std::move(proc), init, false);
  if (!dialog) return 0;
  if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
  {
    std::lock_guard guard(T().lock);
    T().modeless.push_back(dialog);
  }
  CurrentHost().modelessDialogShown(dialog, templateName);
  return IsWindow(dialog) ? dialog : 0;
}

HWND CreateChildDialog(const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM init) {
  DialogTemplate child = t;
  // WS_CHILD makes CreateFromTemplate keep the position relative to the parent; the styles of a
  // free-standing window are dropped.
  child.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME)) | WS_CHILD;
  HWND dialog = CreateFromTemplate(child, parent, std::move(proc), init, false);
  if (dialog) ShowWindow(dialog, SW_SHOW);
  return dialog;
}

HWND GetModelessDialog() {
  std::lock_guard guard(T().lock);
  auto& m = T().modeless;
  // Destroyed dialogs are dropped here and nowhere else, which leaves the most recently created
  // living one at the back.
  m.erase(std::remove_if(m.begin(), m.end(), [](HWND h) { return !IsWindow(h); }), m.end());
  return m.empty() ? 0 : m.back();
}

namespace {

bool IsInDialog(HWND dialog, HWND h) {
  for (; h; h = GetParent(h)) {
    if (h == dialog) return true;
    // Stops at the first window that isn't a child, so a popup owned by the dialog doesn't count
    // as part of it.
    if (!(GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return false;
}

void MoveFocus(HWND dialog, HWND next) {
  if (!next) return;
  SetFocus(next);
  if (KindOfControl(next) == ControlKind::Edit) SendMessage(next, EM_SETSEL, 0, -1);
  (void)dialog;
}

bool HandleDialogKey(HWND dialog, const MSG& m) {
  HWND focus = GetFocus();
  // With the focus elsewhere, Tab starts at the first or last control, and arrow keys are consumed
  // without effect.
  if (!IsInDialog(dialog, focus)) focus = 0;
  LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, m.wParam, 0) : 0;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (m.wParam) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      MoveFocus(dialog, GetNextDlgTabItem(dialog, focus, shift ? TRUE : FALSE));
      return true;
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
      if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
      HWND next = GetNextDlgGroupItem(dialog, focus, (m.wParam == VK_LEFT || m.wParam == VK_UP) ? TRUE : FALSE);
      if (!next || next == focus) return true;
      MoveFocus(dialog, next);
      // Arrow keys between radio buttons also select the button they reach, through the same click
      // as a mouse.
      if ((code & DLGC_RADIOBUTTON) && ButtonType(next) == BS_AUTORADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
      return true;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return false;
      // A focused push button answers Enter itself, otherwise the default button does. LOWORD
      // strips the DC_HASDEFID mark that DM_GETDEFID puts in the high word.
      int id = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(focus)
                                                                    : LOWORD(static_cast<uintptr_t>(SendMessage(dialog, DM_GETDEFID, 0, 0)));
      HWND button = GetDlgItem(dialog, id);
      // A disabled button swallows the key, while a missing one still produces the command, with
      // handle 0.
      if (button && !IsWindowEnabled(button)) return true;
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), static_cast<LPARAM>(button));
      return true;
    }
    case VK_ESCAPE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return true;
      SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
      return true;
    }
    default: return false;
  }
}

}  // namespace

// TRUE means the message has been fully processed, dispatch included, so the caller must not
// dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog) || !IsInDialog(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN && IsWindowEnabled(dialog) && HandleDialogKey(dialog, *msg)) {
    NoteInputMessage(*msg);
    return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const std::string& text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

std::string GetDlgItemText(HWND dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c || !buffer || size <= 0) return 0;
  return static_cast<UINT>(SendMessage(c, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The value 0xFFFFFFFF gives "-1" when signed and "4294967295" otherwise.
  std::string text = isSigned ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  return SetDlgItemText(dialog, id, text);
}

// Accepts digits with spaces around them and, if signed, one leading sign. Anything else gives 0
// with ok FALSE, so only ok tells a failure from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
  if (ok) *ok = FALSE;
  std::string text = GetDlgItemText(dialog, id);
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (isSigned && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t end = text.find_last_not_of(' ') + 1;
  if (i >= end) return 0;
  uint64_t v = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checked after each digit, so v can't overflow its 64 bits however long the text is. The
    // signed limit lets 2147483648 through for the negative case; the check after the loop rejects
    // it without a minus.
    if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  if (isSigned && !negative && v > 0x7FFFFFFFull) return 0;
  if (ok) *ok = TRUE;
  return negative ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

// Goes by id alone, so a checkId outside the range clears the whole range.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (HWND c : GetChildren(dialog)) {
    int id = GetDlgCtrlID(c);
    if (id >= firstId && id <= lastId) SendMessage(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = GetChildren(dialog);
  if (all.empty()) return 0;
  auto at = std::find(all.begin(), all.end(), control);
  int n = static_cast<int>(all.size());
  // An unknown control starts just outside the list: going forward from n - 1, the first step
  // lands on 0; going back from 0, it lands on n - 1.
  int start = at == all.end() ? (previous ? 0 : n - 1) : static_cast<int>(at - all.begin());
  for (int k = 1; k <= n; ++k) {
    // Adding n keeps the index positive: with n = 5, start 0 and k = 3 backwards, -3 becomes 2.
    // The last step, k = n, tests the starting control itself.
    int i = ((start + (previous ? -k : k)) % n + n) % n;
    if (Navigable(all[static_cast<size_t>(i)], true)) return all[static_cast<size_t>(i)];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = GetChildren(dialog);
  auto at = std::find(all.begin(), all.end(), control);
  if (at == all.end()) return 0;
  size_t pos = static_cast<size_t>(at - all.begin());
  auto starts = [&](size_t i) { return (GetWindowLongPtr(all[i], GWL_STYLE) & WS_GROUP) != 0; };
  // A group runs from a control with WS_GROUP, or from the first child, up to the next control
  // with WS_GROUP.
  size_t first = pos;
  while (first > 0 && !starts(first)) --first;
  size_t last = pos + 1;
  while (last < all.size() && !starts(last)) ++last;
  size_t count = last - first;
  for (size_t k = 1; k < count; ++k) {
    // Wraps within the group. For a group at 2 to 4 with pos 2, one step back gives (0 + 3 - 1) %
    // 3 = 2, which is control 4. Adding count first keeps the unsigned value from going below
    // zero.
    size_t off = previous ? (pos - first + count - k) % count : (pos - first + k) % count;
    HWND h = all[first + off];
    if (Navigable(h, false)) return h;
  }
  return control;
}

}  // namespace ui
