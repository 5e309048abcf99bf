// Procedures and state of the built-in control classes.
#include "ui/window/controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "ui/window/host.h"
#include "ui/window/bitmap_button.h"
#include "ui/window/input_state.h"
#include "ui/window/dialog.h"
#include "ui/window/control_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/owner_draw.h"
#include "ui/window/text_compare.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

// Implements the built-in controls as window procedures, registered once from a table. Each
// procedure keeps its state beside the window through StateOf and its text in the window record,
// tells the host of visible changes with windowChanged, and reports to the parent by WM_COMMAND.
// List boxes and combo boxes share one set of item operations, with owner-drawn lists handled
// ahead of them. The functions at the end act as the user would, by sending the same messages, or
// serve scroll bars that are either controls or part of a window.
void Notify(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), static_cast<LPARAM>(control));
}

// No buffer size is passed, so the caller must provide room for the text and its terminator. The
// returned length leaves the terminator out: "abc" writes four bytes and returns 3.
LRESULT CopyText(const std::string& text, LPARAM out) {
  if (!out) return LB_ERR;
  std::memcpy(reinterpret_cast<char*>(out), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

const char* TextParam(LPARAM l) { return l ? reinterpret_cast<const char*>(l) : ""; }

// ---- buttons ----

DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(HWND hwnd) {
  DWORD t = ButtonType(hwnd);
  return KindOfControl(hwnd) == ControlKind::RadioButton && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

// Setting the state it already has does nothing, so the host hears only of real changes. The
// parent is not notified here; that is left to Click.
void SetCheck(HWND hwnd, UINT check) {
  auto& s = StateOf<ButtonState>(hwnd);
  if (s.check == check) return;
  s.check = check;
  CurrentHost().windowChanged(hwnd);
}

// Unchecks the other automatic radio buttons of the group that holds `hwnd`.
void CheckInGroup(HWND hwnd) {
  HWND dialog = GetParent(hwnd);
  // The walk ends when it comes round to the starting button or finds no further item. The button
  // itself is checked last, after the others of its group have been cleared.
  for (HWND other = GetNextDlgGroupItem(dialog, hwnd, FALSE); other && other != hwnd;
       other = GetNextDlgGroupItem(dialog, other, FALSE)) {
    if (ButtonType(other) == BS_AUTORADIOBUTTON) SetCheck(other, BST_UNCHECKED);
  }
  SetCheck(hwnd, BST_CHECKED);
}

void Click(HWND hwnd) {
  switch (ButtonType(hwnd)) {
    // The automatic types change state before the parent is notified, so a BN_CLICKED handler that
    // asks for the check state gets the new one. Types without a case here keep their state, and
    // the parent must change it.
    case BS_AUTOCHECKBOX: SetCheck(hwnd, StateOf<ButtonState>(hwnd).check ? BST_UNCHECKED : BST_CHECKED); break;
    // Steps through 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SetCheck(hwnd, (StateOf<ButtonState>(hwnd).check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(hwnd); break;
    default: break;
  }
  Notify(hwnd, BN_CLICKED);
}

// The pushed look while the mouse holds the button (or BM_SETSTATE says so).
void SetPushed(HWND hwnd, bool pushed) {
  auto& s = StateOf<ButtonState>(hwnd);
  // Repeated calls with the same value end here, which avoids needless drawing. The field is set
  // before any drawing starts, so that the new look is what gets drawn.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  if (IsOwnerDrawButton(hwnd)) DrawOwnerButtonChange(hwnd, ODA_SELECT);
  if (IsBitmapButton(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
  CurrentHost().windowChanged(hwnd);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return StateOf<ButtonState>(hwnd).check;
    case BM_SETCHECK: SetCheck(hwnd, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE: {
      auto& s = StateOf<ButtonState>(hwnd);
      return s.check | (s.pushed ? UINT{BST_PUSHED} : 0u) | (GetFocus() == hwnd ? UINT{BST_FOCUS} : 0u);
    }
    case BM_SETSTATE: SetPushed(hwnd, wParam != 0); return 0;
    case BM_SETSTYLE:
      // Only the low 16 bits, which hold the button styles, are replaced. A style of 0x50010000
      // with wParam 1 becomes 0x50010001, so the general window styles survive.
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
      return 0;
    case BM_CLICK: if (IsWindowEnabled(hwnd)) Click(hwnd); return 0;
    case BM_SETIMAGE: {
      auto& s = StateOf<ButtonState>(hwnd);
      auto old = s.image;
      s.image = static_cast<uintptr_t>(lParam);
      if (IsBitmapButton(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
      CurrentHost().windowChanged(hwnd);
      // The previous handle goes back to the caller. Nothing here frees either bitmap, so the
      // button never owns one.
      return static_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return static_cast<LRESULT>(StateOf<ButtonState>(hwnd).image);
    case WM_GETDLGCODE: {
      DWORD t = ButtonType(hwnd);
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(hwnd)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_KEYDOWN: if (wParam == VK_SPACE) Click(hwnd); return 0;
    case WM_LBUTTONDOWN: SetPushed(hwnd, true); return 0;
    // The button is released before the click is reported, because the parent's handler may
    // destroy the window, and SetPushed needs its record.
    case WM_LBUTTONUP: SetPushed(hwnd, false); Click(hwnd); return 0;
    case WM_PAINT:
      if (IsOwnerDrawButton(hwnd)) PaintOwnerDrawButton(hwnd);
      else if (IsBitmapButton(hwnd)) PaintBitmapButton(hwnd);
      else return DefWindowProc(hwnd, msg, wParam, lParam);
      return 0;
    case WM_ENABLE:
      if (IsOwnerDrawButton(hwnd) || IsBitmapButton(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      CurrentHost().windowChanged(hwnd);
      if (IsOwnerDrawButton(hwnd)) DrawOwnerButtonChange(hwnd, ODA_FOCUS);
      // Owner-drawn buttons report focus changes to the parent even without BS_NOTIFY; other types
      // do so only with that style.
      if ((StyleOf(hwnd) & BS_NOTIFY) || ButtonType(hwnd) == BS_OWNERDRAW) {
        Notify(hwnd, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      }
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// ---- edit fields ----

void EditReplaceSelection(HWND hwnd, const std::string& insert, bool notify) {
  auto w = FindWindowRecord(hwnd);
  auto& s = StateOf<EditState>(hwnd);
  int len = static_cast<int>(w->text.size());
  // The selection may run backwards, since EM_SETSEL accepts an end before the start, so the ends
  // are put in order and held inside the text.
  int a = std::clamp(std::min(s.selStart, s.selEnd), 0, len);
  int b = std::clamp(std::max(s.selStart, s.selEnd), 0, len);
  std::string text = w->text.substr(0, static_cast<size_t>(a));
  std::string tail = w->text.substr(static_cast<size_t>(b));
  // The limit applies to the text after the replacement. With limit 10, "abcdefgh" and 2 to 5
  // selected, five characters remain and five fit: inserting "1234567" gives "ab12345fgh", the
  // caret at 7, and EN_MAXTEXT.
  size_t room = static_cast<size_t>(std::max(0, s.limit - static_cast<int>(text.size() + tail.size())));
  std::string added = insert.substr(0, std::min(room, insert.size()));
  if (StyleOf(hwnd) & ES_UPPERCASE) {
    for (auto& c : added) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  w->text = text + added + tail;
  s.selStart = s.selEnd = a + static_cast<int>(added.size());
  CurrentHost().windowChanged(hwnd);
  // The notifications come after text and caret are final, because the parent's handler may read
  // or change the field. EN_MAXTEXT precedes EN_CHANGE, which is sent only if something was added
  // or removed.
  if (added.size() < insert.size()) Notify(hwnd, EN_MAXTEXT);
  if (notify && (!added.empty() || a != b)) Notify(hwnd, EN_CHANGE);
}

void EditChar(HWND hwnd, char c) {
  // Read-only stops typed characters only; EM_REPLACESEL and WM_SETTEXT do not pass through here
  // and still change the text.
  if (StyleOf(hwnd) & ES_READONLY) return;
  auto& s = StateOf<EditState>(hwnd);
  if (c == '\b') {
    // With no selection, Backspace first selects the character before the caret, and the empty
    // replacement then deletes it: in "abc" with the caret at 3, the range 2 to 3 goes and "ab" is
    // left. At the start of the text nothing is deleted and no EN_CHANGE follows.
    if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
    EditReplaceSelection(hwnd, "", true);
    return;
  }
  // Other control characters, such as Enter, Tab and Escape, are dropped, so typing cannot add a
  // line break.
  if (static_cast<unsigned char>(c) < 0x20) return;
  if ((StyleOf(hwnd) & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) return;
  EditReplaceSelection(hwnd, std::string(1, c), true);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = StateOf<EditState>(hwnd);
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & ES_PASSWORD) s.passwordChar = '*';
      return 0;
    case WM_SETTEXT: {
      auto w = FindWindowRecord(hwnd);
      // Text set this way is not cut to the limit, which governs insertions only. EN_CHANGE
      // follows even when the new text equals the old.
      w->text = TextParam(lParam);
      s.selStart = s.selEnd = 0;
      CurrentHost().windowChanged(hwnd);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: EditChar(hwnd, static_cast<char>(wParam)); return 0;
    // Zero lifts the limit to just below the largest int, so the room calculation still works in
    // int.
    case EM_LIMITTEXT: s.limit = wParam ? static_cast<int>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return s.limit;
    case EM_SETSEL: {
      int len = GetWindowTextLength(hwnd);
      int a = static_cast<int>(static_cast<intptr_t>(wParam));
      int b = static_cast<int>(lParam);
      if (a < 0) { s.selStart = s.selEnd = len; return 0; }  // -1: no selection
      s.selStart = std::min(a, len);
      // A negative or too large end means the end of the text: 0 and -1 on a five-character field
      // select 0 to 5, which is how UserType selects everything.
      s.selEnd = (b < 0 || b > len) ? len : b;
      CurrentHost().windowChanged(hwnd);
      return 0;
    }
    case EM_GETSEL: return MAKELPARAM(s.selStart, s.selEnd);
    case EM_REPLACESEL: EditReplaceSelection(hwnd, TextParam(lParam), true); return 0;
    case EM_SETPASSWORDCHAR: s.passwordChar = static_cast<char>(wParam); CurrentHost().windowChanged(hwnd); return 0;
    // Going through unsigned char keeps a character above 127 from coming back as a negative
    // number.
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(s.passwordChar);
    case EM_SETREADONLY:
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (StyleOf(hwnd) | ES_READONLY) : (StyleOf(hwnd) & ~ES_READONLY)));
      return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS: CurrentHost().windowChanged(hwnd); Notify(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: CurrentHost().windowChanged(hwnd); Notify(hwnd, EN_KILLFOCUS); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// ---- list and combo boxes ----

int InsertItem(HWND hwnd, ListState& s, int at, const std::string& text, bool sorted) {
  // The new item goes before the first one that sorts after it, ignoring case, so equal texts keep
  // the order in which they were added: "B" added to "a", "b", "c" lands at index 2. This relies
  // on the existing items being in order.
  if (sorted) {
    auto it = std::find_if(s.items.begin(), s.items.end(), [&](const ListItem& i) {
      return strcasecmp_portable(text, i.text) < 0;
    });
    at = static_cast<int>(it - s.items.begin());
  }
  // -1 and positions past the end both mean append.
  if (at < 0 || at > static_cast<int>(s.items.size())) at = static_cast<int>(s.items.size());
  s.items.insert(s.items.begin() + at, ListItem{text, 0});
  // Keeps the same item selected when its index moves: with item 2 selected, an insertion at 1
  // makes it item 3. No selection, -1, stays -1 because the position is never negative.
  if (s.current >= at) ++s.current;
  CurrentHost().windowChanged(hwnd);
  return at;
}

LRESULT FindItem(const ListState& s, int after, const std::string& prefix) {
  // The search begins behind the given item, wraps round and tries that item last: with four items
  // and a start of 2 the order is 3, 0, 1, 2. A start of -1 begins at item 0.
  int n = static_cast<int>(s.items.size());
  for (int k = 1; k <= n; ++k) {
    int i = (after + k + n) % n;
    if (strncasecmp_portable(s.items[static_cast<size_t>(i)].text, prefix) == 0) return i;
  }
  return LB_ERR;
}

// The index is unsigned, so a -1 from the caller turns into a huge value and fails this one test.
bool ValidIndex(const ListState& s, WPARAM i) { return i < s.items.size(); }

LRESULT ListCommon(HWND hwnd, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool sorted) {
  switch (msg) {
    case LB_ADDSTRING: return InsertItem(hwnd, s, -1, TextParam(lParam), sorted);
    // An explicit position is honoured even in a sorted list, which can leave its items out of
    // order.
    case LB_INSERTSTRING: return InsertItem(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)), TextParam(lParam), false);
    case LB_DELETESTRING:
      if (!ValidIndex(s, wParam)) return LB_ERR;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the selected item clears the selection. Deleting one above it moves the index
      // down, so that with item 3 selected and item 1 deleted, the selection becomes 2.
      if (s.current == static_cast<int>(wParam)) s.current = -1;
      else if (s.current > static_cast<int>(wParam)) --s.current;
      CurrentHost().windowChanged(hwnd);
      return static_cast<LRESULT>(s.items.size());
    case LB_RESETCONTENT: s.items.clear(); s.current = -1; s.top = 0; CurrentHost().windowChanged(hwnd); return 0;
    case LB_SETCURSEL: {
      int i = static_cast<int>(static_cast<intptr_t>(wParam));
      s.current = (i >= 0 && i < static_cast<int>(s.items.size())) ? i : -1;
      CurrentHost().windowChanged(hwnd);
      // Clearing the selection with -1 also returns LB_ERR, as the two values are the same, so
      // that result alone does not tell a caller that the index was bad.
      return s.current == i ? i : LB_ERR;
    }
    case LB_GETCURSEL: return s.current;
    case LB_GETSEL: return ValidIndex(s, wParam) ? (s.current == static_cast<int>(wParam) ? 1 : 0) : LB_ERR;
    case LB_GETTEXT: return ValidIndex(s, wParam) ? CopyText(s.items[wParam].text, lParam) : LB_ERR;
    case LB_GETTEXTLEN: return ValidIndex(s, wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : LB_ERR;
    case LB_GETCOUNT: return static_cast<LRESULT>(s.items.size());
    case LB_FINDSTRING: return FindItem(s, static_cast<int>(static_cast<intptr_t>(wParam)), TextParam(lParam));
    // Stored data of -1 looks the same as LB_ERR, so callers that store such values should check
    // the index themselves.
    case LB_GETITEMDATA: return ValidIndex(s, wParam) ? s.items[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
      if (!ValidIndex(s, wParam)) return LB_ERR;
      s.items[wParam].data = lParam;
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Owner-drawn list boxes: items that are data without text, and drawing on every change.
std::optional<LRESULT> OwnerDrawListMessage(HWND hwnd, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without LBS_HASSTRINGS an item is just the caller's LPARAM value, and the text messages below
  // work on that value. An empty result from this function means the message is not handled here
  // and ListBoxProc goes on with it.
  bool dataItems = !(StyleOf(hwnd) & LBS_HASSTRINGS);
  switch (msg) {
    case WM_CREATE: MeasureOwnerDrawList(hwnd); return 0;
    case WM_PAINT: PaintOwnerDrawList(hwnd); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A host that shows the list's own pixels passes clicks on: the item under the mouse.
      int index = s.top + GET_Y_LPARAM(lParam) / std::max(1, s.itemHeight);
      // The test for a negative y is needed because division rounds toward zero: -5 / 13 is 0 and
      // would hit the top item. With top 3 and height 13, a click at y 30 picks item 5. Clicks
      // below the last item do nothing.
      if (!IsWindowEnabled(hwnd) || GET_Y_LPARAM(lParam) < 0 || index >= static_cast<int>(s.items.size())) return 0;
      SetFocus(hwnd);
      UserSelect(hwnd, index, msg == WM_LBUTTONDBLCLK);
      return 0;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      if (!dataItems) {
        LRESULT r = ListCommon(hwnd, s, msg, wParam, lParam, StyleOf(hwnd) & LBS_SORT);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
      }
      // Data items have no text to compare, so they are placed unsorted even if the list has
      // LBS_SORT.
      int at = InsertItem(hwnd, s, msg == LB_ADDSTRING ? -1 : static_cast<int>(static_cast<intptr_t>(wParam)), "", false);
      s.items[static_cast<size_t>(at)].data = lParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LB_GETTEXT:
      if (!dataItems) break;
      if (!ValidIndex(s, wParam) || !lParam) return LB_ERR;
      // The value itself is copied, not a string, so the caller's buffer must hold an LPARAM, the
      // size that LB_GETTEXTLEN reports for such lists.
      std::memcpy(reinterpret_cast<void*>(lParam), &s.items[wParam].data, sizeof(LPARAM));
      return sizeof(LPARAM);
    case LB_GETTEXTLEN:
      if (!dataItems) break;
      return ValidIndex(s, wParam) ? static_cast<LRESULT>(sizeof(LPARAM)) : LB_ERR;
    case LB_FINDSTRING: {
      if (!dataItems) break;
      int n = static_cast<int>(s.items.size());
      for (int k = 1; k <= n; ++k) {
        int i = (static_cast<int>(static_cast<intptr_t>(wParam)) + k + n) % n;
        // Data items match on the whole value, in the same wrapping order as FindItem uses for
        // text.
        if (s.items[static_cast<size_t>(i)].data == lParam) return i;
      }
      return LB_ERR;
    }
    case LB_SETCURSEL: {
      // Saved first because the common handler overwrites it, and the drawing step needs both the
      // item that lost the selection and the one that gained it.
      int old = s.current;
      LRESULT r = ListCommon(hwnd, s, msg, wParam, lParam, false);
      DrawOwnerListSelection(hwnd, old, s.current);
      return r;
    }
    case LB_DELETESTRING:
    case LB_RESETCONTENT: {
      LRESULT r = ListCommon(hwnd, s, msg, wParam, lParam, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default: break;
  }
  return std::nullopt;
}

// The item a navigation key moves a list box's selection to from item `from`; -1 for other keys
// and empty lists.
int ListKeyTarget(HWND hwnd, const ListState& s, UINT vk, int from) {
  const int count = static_cast<int>(s.items.size());
  if (count == 0) return -1;
  RECT client{};
  GetClientRect(hwnd, &client);
  // A page is one row less than fits, so one row stays in view as context: a client height of 130
  // with rows of 13 moves by 9. Both max calls matter, against division by a zero height and
  // against a page of no rows in a very small list.
  const int page = std::max(1, (client.bottom - client.top) / std::max(1, s.itemHeight) - 1);
  switch (vk) {
    // With no selection, from is -1, and Down and Up both land on item 0 thanks to the clamp.
    case VK_DOWN: return std::clamp(from + 1, 0, count - 1);
    case VK_UP: return std::clamp(from - 1, 0, count - 1);
    case VK_NEXT: return std::clamp(from + page, 0, count - 1);
    case VK_PRIOR: return std::clamp(from - page, 0, count - 1);
    case VK_HOME: return 0;
    case VK_END: return count - 1;
    default: return -1;
  }
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = StateOf<ListState>(hwnd);
  if (IsOwnerDrawList(hwnd)) {
    // The optional tells an unhandled message from one handled with the result 0.
    if (auto r = OwnerDrawListMessage(hwnd, s, msg, wParam, lParam)) return *r;
  }
  switch (msg) {
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even for an empty list, where the validity test would fail it.
      if (!ValidIndex(s, wParam) && wParam != 0) return LB_ERR;
      s.top = static_cast<int>(wParam);
      CurrentHost().windowChanged(hwnd);
      return 0;
    case LB_SETTABSTOPS: {
      s.tabStops.clear();
      const int* stops = reinterpret_cast<const int*>(lParam);
      // The stops are copied in dialog units and turned into pixels when GetListTabStops is
      // called. A null array or a zero count leaves none, which brings back the default spacing
      // there.
      for (WPARAM i = 0; stops && i < wParam; ++i) s.tabStops.push_back(stops[i]);
      CurrentHost().windowChanged(hwnd);
      return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return s.horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s.horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_SETITEMHEIGHT: s.itemHeight = static_cast<int>(lParam); return 0;
    case LB_GETITEMHEIGHT: return s.itemHeight;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      int from = s.current;
      // A list that wants keyboard input asks its parent first: -2 the parent did all, -1 the
      // default action, an index the default action from that item.
      if (StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) {
        // The high word carries the current item, with no selection sent as 0 since the word
        // cannot hold a negative index.
        const LRESULT answer = SendMessage(GetParent(hwnd), WM_VKEYTOITEM,
                                           MAKEWPARAM(static_cast<unsigned>(wParam), static_cast<unsigned>(std::max(0, s.current))),
                                           static_cast<LPARAM>(hwnd));
        // The parent's handler may have destroyed the list, so this test must come before the
        // state is used again.
        if (answer == -2 || !IsWindow(hwnd)) return 0;
        // An answer of 7 to the Down key selects item 8, as the key's normal move then starts from
        // 7 rather than from the current item.
        if (answer >= 0) from = static_cast<int>(answer);
      }
      const int next = ListKeyTarget(hwnd, StateOf<ListState>(hwnd), static_cast<UINT>(wParam), from);
      // Going through UserSelect gives the parent the same notification for the keyboard as for
      // the mouse.
      if (next >= 0) UserSelect(hwnd, next);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (IsOwnerDrawList(hwnd)) DrawOwnerListFocus(hwnd);
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    default: return ListCommon(hwnd, s, msg, wParam, lParam, StyleOf(hwnd) & LBS_SORT);
  }
}

// Combo messages map onto the list messages of the same meaning.
struct ComboMap {
  UINT combo;
  UINT list;
};
// wParam and lParam are passed on unchanged, so a pair belongs here only if both messages give
// them the same meaning. Combo messages that are missing from the table fall to the switch in
// ComboBoxProc.
constexpr ComboMap kComboMap[] = {
    {CB_ADDSTRING, LB_ADDSTRING},     {CB_DELETESTRING, LB_DELETESTRING}, {CB_GETCOUNT, LB_GETCOUNT},
    {CB_GETCURSEL, LB_GETCURSEL},     {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
    {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_RESETCONTENT, LB_RESETCONTENT}, {CB_FINDSTRING, LB_FINDSTRING},
    {CB_SETCURSEL, LB_SETCURSEL},     {CB_GETITEMDATA, LB_GETITEMDATA},   {CB_SETITEMDATA, LB_SETITEMDATA},
};

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = StateOf<ListState>(hwnd);
  for (const auto& m : kComboMap) {
    if (m.combo != msg) continue;
    LRESULT r = ListCommon(hwnd, s, m.list, wParam, lParam, StyleOf(hwnd) & CBS_SORT);
    if (msg == CB_SETCURSEL) {
      auto w = FindWindowRecord(hwnd);
      // A combo box shows its selection as the window text, so the text follows the selection and
      // becomes empty when that is cleared.
      w->text = s.current >= 0 ? s.items[static_cast<size_t>(s.current)].text : std::string();
      CurrentHost().windowChanged(hwnd);
    }
    return r;
  }
  switch (msg) {
    case CB_LIMITTEXT: return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: Notify(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Notify(hwnd, CBN_KILLFOCUS); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// ---- scroll bars, progress bars, statics ----

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = StateOf<RangeState>(hwnd);
  switch (msg) {
    case SBM_SETPOS: {
      int old = s.pos;
      // std::clamp requires the lower bound not to exceed the upper one. The inner max ensures
      // that for a reversed range, which collapses to its minimum: 10 to 5 gives position 10.
      s.pos = std::clamp(static_cast<int>(wParam), s.minPos, std::max(s.minPos, s.maxPos));
      CurrentHost().windowChanged(hwnd);
      return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
      s.minPos = static_cast<int>(wParam);
      s.maxPos = static_cast<int>(lParam);
      s.pos = std::clamp(s.pos, s.minPos, std::max(s.minPos, s.maxPos));
      CurrentHost().windowChanged(hwnd);
      return 0;
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.minPos;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.maxPos;
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = StateOf<RangeState>(hwnd);
  // Taken before the switch because the messages that move the bar return the previous position.
  // Those cases break to the shared clamp and host update at the end, while the others return
  // directly.
  int old = s.pos;
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT prev = MAKELPARAM(s.minPos, s.maxPos);
      s.minPos = LOWORD(static_cast<uintptr_t>(lParam));
      s.maxPos = HIWORD(static_cast<uintptr_t>(lParam));
      return prev;
    }
    case PBM_SETRANGE32: s.minPos = static_cast<int>(wParam); s.maxPos = static_cast<int>(lParam); return 0;
    case PBM_GETRANGE: return wParam ? s.minPos : s.maxPos;
    case PBM_SETPOS: s.pos = static_cast<int>(wParam); break;
    case PBM_DELTAPOS: s.pos += static_cast<int>(wParam); break;
    case PBM_SETSTEP: { int prev = s.step; s.step = static_cast<int>(wParam); return prev; }
    // Stepping past the end wraps by the excess: in the range 0 to 100, a step of 10 from 95 gives
    // 105 and then 5. Landing exactly on 100 does not wrap.
    case PBM_STEPIT: s.pos += s.step; if (s.pos > s.maxPos) s.pos = s.minPos + (s.pos - s.maxPos); break;
    case PBM_GETPOS: return s.pos;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  s.pos = std::clamp(s.pos, s.minPos, std::max(s.minPos, s.maxPos));
  CurrentHost().windowChanged(hwnd);
  return old;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct BuiltinClass {
  const char* name;
  LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM);
  UINT style = 0;
};
// KindOfControl recognises controls by these names, so a renamed or added class needs a matching
// change there. The list box asks for CS_DBLCLKS because Windows-style classes get double-click
// messages only with it, and owner-drawn lists handle them.
constexpr BuiltinClass kBuiltinClasses[] = {
    {"Button", ButtonProc},       {"Edit", EditProc},           {"Static", StaticProc},
    {"ListBox", ListBoxProc, CS_DBLCLKS}, {"ComboBox", ComboBoxProc}, {"ScrollBar", ScrollBarProc},
    {"msctls_progress32", ProgressProc},
};

}  // namespace

void EnsureBuiltinClasses() {
  static std::once_flag once;
  // Callers may come from several threads and more than once; the classes are registered a single
  // time, and later callers wait until that is done.
  std::call_once(once, [] {
    for (const auto& c : kBuiltinClasses) {
      WNDCLASS wc;
      wc.lpszClassName = c.name;
      wc.lpfnWndProc = c.proc;
      wc.style = c.style;
      RegisterClass(wc);
    }
    RegisterDialogClass();
  });
}

// The decision rests on the class name, ignoring case, and for buttons on the type bits of the
// style as well. A button's kind can therefore change at run time through BM_SETSTYLE, and a class
// registered under another name gives None.
ControlKind KindOfControl(HWND hwnd) {
  std::string cls = GetClassName(hwnd);
  auto is = [&](const char* n) { return strcasecmp_portable(cls, n) == 0; };
  if (is("Button")) {
    switch (ButtonType(hwnd)) {
      case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return ControlKind::CheckBox;
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
      case BS_GROUPBOX: return ControlKind::GroupBox;
      case BS_OWNERDRAW: return ControlKind::OwnerDrawButton;
      default: return ControlKind::PushButton;
    }
  }
  if (is("Edit")) return ControlKind::Edit;
  if (is("Static")) return ControlKind::Static;
  if (is("ListBox")) return ControlKind::ListBox;
  if (is("ComboBox")) return ControlKind::ComboBox;
  if (is("ScrollBar")) return ControlKind::ScrollBar;
  if (is(PROGRESS_CLASS)) return ControlKind::Progress;
  return ControlKind::None;
}

std::vector<int> GetListTabStops(HWND list) {
  // StateOf casts the stored state without checking its type, so the kind must be known before it
  // is read as a list's.
  if (KindOfControl(list) != ControlKind::ListBox) return {};
  const std::vector<int>& units = StateOf<ListState>(list).tabStops;
  std::vector<int> pixels;
  // A list without stops of its own gets a single one at 32 dialog units. Only the left edge of
  // the converted rectangle is used.
  for (int u : units.empty() ? std::vector<int>{32} : units) pixels.push_back(DialogUnitsToPixels(RECT{u, 0, u, 0}).left);
  return pixels;
}

// Several stops are absolute positions, and past the last one its multiples apply: with 40 and
// 100, x 50 goes to 100 and x 120 to 200. A single stop is a repeating width, so 64 takes x 64 on
// to 128. The stops must be in ascending order.
int NextListTabStop(int x, const std::vector<int>& stops) {
  if (stops.empty()) return x;
  for (int s : stops)
    if (stops.size() > 1 && s > x) return s;
  // At least 1, so that a zero stop cannot cause a division by zero.
  const int every = std::max(stops.back(), 1);
  return (x / every + 1) * every;
}

void SetListColumnCaptions(HWND list, std::vector<std::string> captions) {
  if (KindOfControl(list) != ControlKind::ListBox) return;
  StateOf<ListState>(list).columnCaptions = std::move(captions);
  CurrentHost().windowChanged(list);
}

std::vector<std::string> GetListColumnCaptions(HWND list) {
  return KindOfControl(list) == ControlKind::ListBox ? StateOf<ListState>(list).columnCaptions : std::vector<std::string>{};
}

void UserClick(HWND control) {
  // A disabled parent also blocks the click, as is the case for a dialog whose own modal child is
  // open.
  if (!IsWindowEnabled(control) || !IsWindowEnabled(GetParent(control))) return;
  SetFocus(control);
  // Moving the focus runs handlers that may destroy the control, hence the second look at it.
  if (IsWindow(control)) SendMessage(control, BM_CLICK, 0, 0);
}

void UserType(HWND edit, const std::string& text) {
  if (!IsWindowEnabled(edit)) return;
  SetFocus(edit);
  // Everything is selected first, so the first accepted character replaces the old text and the
  // rest follow it. As each one arrives as WM_CHAR, the read-only, digits-only and length rules
  // apply just as for real typing.
  SendMessage(edit, EM_SETSEL, 0, -1);
  if (text.empty()) {
    // With no characters to send, a Backspace deletes the selected text.
    SendMessage(edit, WM_CHAR, '\b', 0);
    return;
  }
  for (char c : text) SendMessage(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
}

void UserSelect(HWND control, int index, bool doubleClick) {
  if (!IsWindowEnabled(control)) return;
  bool combo = KindOfControl(control) == ControlKind::ComboBox;
  SendMessage(control, combo ? UINT{CB_SETCURSEL} : UINT{LB_SETCURSEL}, static_cast<WPARAM>(index), 0);
  if (combo || (StyleOf(control) & LBS_NOTIFY)) {
    // The set-selection messages do not notify the parent themselves, so a choice by the user is
    // reported here and one made by the program stays silent. On a double click the selection
    // change is reported first, so the parent already knows the item.
    Notify(control, combo ? UINT{CBN_SELCHANGE} : UINT{LBN_SELCHANGE});
    if (doubleClick) Notify(control, combo ? CBN_DBLCLK : LBN_DBLCLK);
  }
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL /*redraw*/) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), 0));
  auto w = FindWindowRecord(hwnd);
  if (!w) return 0;
  // Each bar has its own group of keys, four apart: position, minimum and maximum. For bar 1 these
  // are 0x5004, 0x5005 and 0x5006. The other scroll functions must use the same layout.
  int key = 0x5000 + bar * 4;
  int old = static_cast<int>(w->extra[key]);
  int lo = static_cast<int>(w->extra[key + 1]);
  int hi = static_cast<int>(w->extra[key + 2]);
  w->extra[key] = std::clamp(pos, lo, std::max(lo, hi));
  CurrentHost().windowChanged(hwnd);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  auto w = FindWindowRecord(hwnd);
  return w ? static_cast<int>(w->extra[0x5000 + bar * 4]) : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL /*redraw*/) {
  if (bar == SB_CTL) {
    SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
    return TRUE;
  }
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  int key = 0x5000 + bar * 4;
  w->extra[key + 1] = minPos;
  w->extra[key + 2] = maxPos;
  // A position outside the new range is pulled to its nearest end: 80 becomes 50 when the range
  // shrinks to 0 to 50.
  w->extra[key] = std::clamp(static_cast<int>(w->extra[key]), minPos, std::max(minPos, maxPos));
  CurrentHost().windowChanged(hwnd);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  if (bar == SB_CTL) {
    // The two pointers travel as message parameters, and the scroll bar's procedure skips a null
    // one, just as the code for window bars does below.
    SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
    return TRUE;
  }
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  int key = 0x5000 + bar * 4;
  if (minPos) *minPos = static_cast<int>(w->extra[key + 1]);
  if (maxPos) *maxPos = static_cast<int>(w->extra[key + 2]);
  return TRUE;
}

}  // namespace ui
