// Internal to the Qt host: a window's menu bar and its system menu as Qt menus. Opening a menu
// sends WM_INITMENU (once per time the menus are entered) and WM_INITMENUPOPUP to the window and
// then shows the menu as the program left it; highlighting an item sends WM_MENUSELECT with the
// item, and leaving the menus sends the closing WM_MENUSELECT. Changes to the menus while they
// are open are shown when the menus close.
#pragma once

#include <QMenuBar>
#include <QPoint>

#include "ui/base/win_types.h"

namespace ui::qthost {

// Fills the bar with the window's menu (empty when it has none).
void FillMenuBar(QMenuBar* bar, HWND hwnd);
// While the window's menus are open a change to them is shown when they close: true then.
bool DeferMenuChange(HWND hwnd);
// Pops the window's system menu up at a screen point over `owner`; the items a program added
// are there and choosing one sends WM_SYSCOMMAND.
void ShowSystemMenu(QWidget* owner, HWND hwnd, QPoint at);

}  // namespace ui::qthost
