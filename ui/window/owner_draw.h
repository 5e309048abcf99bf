// Internal to the window layer: owner-drawn buttons (BS_OWNERDRAW) and list boxes
// (LBS_OWNERDRAWFIXED) ask their parent to draw them. A list box asks once, when it is created,
// for its item height (WM_MEASUREITEM); then WM_DRAWITEM goes to the parent for the whole
// control or each visible item when it is painted (ODA_DRAWENTIRE), for the items whose
// selection changed (ODA_SELECT), and for the focus item when the control gains or loses the
// focus (ODA_FOCUS). The drawing goes to the control's window surface, clipped to the item.
#pragma once

#include "ui/base/win_types.h"

namespace ui {

bool IsOwnerDrawButton(HWND button);
void PaintOwnerDrawButton(HWND button);                  // on WM_PAINT
void DrawOwnerButtonChange(HWND button, UINT action);    // ODA_SELECT or ODA_FOCUS

bool IsOwnerDrawList(HWND list);
void MeasureOwnerDrawList(HWND list);                    // on WM_CREATE
void PaintOwnerDrawList(HWND list);                      // on WM_PAINT
void DrawOwnerListSelection(HWND list, int oldIndex, int newIndex);
void DrawOwnerListFocus(HWND list);

}  // namespace ui
