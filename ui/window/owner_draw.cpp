// Owner-drawn buttons and list boxes (see owner_draw.h): the measure and draw requests sent to
// the parent, with the item rectangles and the selected, focus and disabled states.
#include "ui/window/owner_draw.h"

#include "ui/window/control_state.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_surface.h"

namespace ui {
namespace {

// Turns painting and state changes of owner-drawn buttons and lists into WM_DRAWITEM requests that
// the parent answers before the call returns. The button and list functions work out the state
// bits and the rectangle; SendDrawItem fills the record, lends it a device context and sends it.
// Lists read the control's ListState, whose top, current and itemHeight decide which rows are
// drawn and where. State is read at the moment of drawing, so callers change the selection, pushed
// flag or focus first and ask for the drawing afterwards.
UINT CommonState(HWND control) { return IsWindowEnabled(control) ? 0u : UINT{ODS_DISABLED}; }

void SendDrawItem(HWND control, UINT type, UINT item, UINT action, UINT state, const RECT& rect,
                  LPARAM data) {
  HWND parent = GetParent(control);
  if (!parent) return;
  DRAWITEMSTRUCT d;
  d.CtlType = type;
  d.CtlID = static_cast<UINT>(GetDlgCtrlID(control));
  d.itemID = item;
  d.itemAction = action;
  d.itemState = state;
  d.hwndItem = control;
  d.rcItem = rect;
  d.itemData = data;
  // The context and the record are lent only for the SendMessage below: both are gone when this
  // function returns. Without a context the request still goes out, with a null hDC.
  d.hDC = GetDC(control);
  const Rect clip{rect.left, rect.top, rect.right, rect.bottom};
  if (d.hDC) d.hDC->selectClipRect(&clip);
  SendMessage(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
  if (d.hDC) ReleaseDC(control, d.hDC);
}

UINT ButtonDrawState(HWND button) {
  UINT state = CommonState(button);
  if (StateOf<ButtonState>(button).pushed) state |= ODS_SELECTED;
  if (GetFocus() == button) state |= ODS_FOCUS;
  return state;
}

// The item that shows the focus frame: the selection, else the first item.
int CaretIndex(const ListState& s) { return s.current >= 0 ? s.current : 0; }

// A partly visible last row counts as in view. With top 3, itemHeight 16 and a client height of
// 40, index 5 is row 2 and starts at 32, so it is drawn; index 6 starts at 48 and is not.
bool InView(HWND list, const ListState& s, int index) {
  RECT client;
  GetClientRect(list, &client);
  int row = index - s.top;
  return index >= 0 && index < static_cast<int>(s.items.size()) && row >= 0 &&
         row * s.itemHeight < client.height();
}

// Draws one list item when it is in view.
void DrawListItem(HWND list, int index, UINT action) {
  auto& s = StateOf<ListState>(list);
  // Also guards the items access below: an index of -1 (no selection) or one past the end stops
  // here.
  if (!InView(list, s, index)) return;
  RECT client;
  GetClientRect(list, &client);
  int row = index - s.top;
  UINT state = CommonState(list);
  if (index == s.current) state |= ODS_SELECTED;
  // With no selection, item 0 gets the focus state without the selected state.
  if (GetFocus() == list && index == CaretIndex(s)) state |= ODS_FOCUS;
  RECT rect{0, row * s.itemHeight, client.right, (row + 1) * s.itemHeight};
  SendDrawItem(list, ODT_LISTBOX, static_cast<UINT>(index), action, state,
               rect, s.items[static_cast<size_t>(index)].data);
}

}  // namespace

bool IsOwnerDrawButton(HWND button) { return (StyleOf(button) & BS_TYPEMASK) == BS_OWNERDRAW; }

// The parent draws through the context that SendDrawItem obtains, not through the one in ps.
void PaintOwnerDrawButton(HWND button) {
  PAINTSTRUCT ps;
  BeginPaint(button, &ps);
  RECT client;
  GetClientRect(button, &client);
  SendDrawItem(button, ODT_BUTTON, 0, ODA_DRAWENTIRE, ButtonDrawState(button), client, 0);
  EndPaint(button, &ps);
}

void DrawOwnerButtonChange(HWND button, UINT action) {
  RECT client;
  GetClientRect(button, &client);
  SendDrawItem(button, ODT_BUTTON, 0, action, ButtonDrawState(button), client, 0);
}

bool IsOwnerDrawList(HWND list) { return (StyleOf(list) & LBS_OWNERDRAWFIXED) != 0; }

void MeasureOwnerDrawList(HWND list) {
  auto& s = StateOf<ListState>(list);
  RECT client;
  GetClientRect(list, &client);
  MEASUREITEMSTRUCT m;
  m.CtlType = ODT_LISTBOX;
  m.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
  m.itemWidth = static_cast<UINT>(client.width());
  // Prefilled with the current height, so a parent that leaves the record alone changes nothing.
  m.itemHeight = static_cast<UINT>(s.itemHeight);
  if (HWND parent = GetParent(list)) {
    SendMessage(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
  }
  // Only 1 to 255 is accepted; 0, 256 or a negative value stored in the unsigned field keeps the
  // old height.
  if (m.itemHeight > 0 && m.itemHeight < 256) s.itemHeight = static_cast<int>(m.itemHeight);
}

void PaintOwnerDrawList(HWND list) {
  PAINTSTRUCT ps;
  BeginPaint(list, &ps);
  auto& s = StateOf<ListState>(list);
  if (s.items.empty()) {
    // An empty list still shows where the focus is.
    if (GetFocus() == list) {
      // 0xFFFFFFFF is -1 as an unsigned item number and stands for no item.
      SendDrawItem(list, ODT_LISTBOX, 0xFFFFFFFF, ODA_FOCUS, CommonState(list) | ODS_FOCUS,
                   RECT{0, 0, ps.rcPaint.right, s.itemHeight}, 0);
    }
  } else {
    for (int i = s.top; InView(list, s, i); ++i) DrawListItem(list, i, ODA_DRAWENTIRE);
  }
  EndPaint(list, &ps);
}

// s.current must already be newIndex, because DrawListItem takes the selected state from there;
// the old row then comes out unselected.
void DrawOwnerListSelection(HWND list, int oldIndex, int newIndex) {
  if (oldIndex == newIndex) return;
  DrawListItem(list, oldIndex, ODA_SELECT);
  DrawListItem(list, newIndex, ODA_SELECT);
}

void DrawOwnerListFocus(HWND list) {
  auto& s = StateOf<ListState>(list);
  if (s.items.empty()) {
    RECT client;
    GetClientRect(list, &client);
    // The request is sent without ODS_FOCUS too, so that the parent can remove the frame when the
    // focus has gone.
    UINT state = CommonState(list) | (GetFocus() == list ? UINT{ODS_FOCUS} : 0u);
    SendDrawItem(list, ODT_LISTBOX, 0xFFFFFFFF, ODA_FOCUS, state, RECT{0, 0, client.right, s.itemHeight}, 0);
    return;
  }
  DrawListItem(list, CaretIndex(s), ODA_FOCUS);
}

}  // namespace ui
