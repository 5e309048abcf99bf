// The main window's menu bar KX361AC: every command of the command table that has a menu item,
// by menu, with the keys of the accelerator table beside the items they reach. The positions
// the program reaches by number are fixed here: the Scaling menu, the View menu and its add-on
// submenu (whose last item, the add-ons' web page, stays below the sorted add-on items); the
// first five menus are the ones a program started with "-S" grays.
#pragma once

#include <vector>

#include "ui/window/menu.h"

namespace kx::acq {

inline constexpr int kViewMenuPosition = 2;
inline constexpr int kAddOnSubmenuPosition = 11;

// The menu bar's items.
std::vector<ui::MenuTemplateItem> MenuBarTemplate();

// Registers the menu and accelerator templates named KX361AC (once per process).
void RegisterMenuTemplates();

}  // namespace kx::acq
