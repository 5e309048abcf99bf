// Menus: trees of items with command ids, texts, checked and grayed states; menu bars attached
// to windows, pop-ups, the system menu, menu templates by name, and choosing an item (a grayed
// or disabled item is refused: no WM_COMMAND is sent).
#pragma once

#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : UINT {
  MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BYCOMMAND = 0x0000,
  MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
  MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080, MF_OWNERDRAW = 0x0100,
  MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000,
};
inline constexpr UINT kMenuFailed = 0xFFFFFFFF;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// `idOrPopup` is the command id, or the pop-up's HMENU with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrPopup, const std::string& text = {});
// Inserts before the item at `position` (MF_BYPOSITION; -1 or past the end appends) or before
// the item with command `position`.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup,
                const std::string& text = {});
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup,
                const std::string& text = {});
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a pop-up it removes
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps it
// Return the previous state (MF_GRAYED/MF_DISABLED or MF_CHECKED bits), kMenuFailed when the
// item does not exist. By command the search goes into pop-ups.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
std::string GetMenuText(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // kMenuFailed for pop-ups and bad positions
HMENU GetSubMenu(HMENU menu, int position);

HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);  // 0 hides the bar; the window keeps its client origin
BOOL DrawMenuBar(HWND hwnd);
// The window's system menu: a copy of the standard one that the program may extend; with
// `revert` the standard menu is restored.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Menu templates, registered by name (the resource names of the programs).
struct MenuTemplateItem {
  MenuTemplateItem(std::string text, UINT id = 0, UINT flags = 0, std::vector<MenuTemplateItem> popup = {})
      : text(std::move(text)), id(id), flags(flags), popup(std::move(popup)) {}
  std::string text;  // "-" is a separator
  UINT id = 0;
  UINT flags = 0;
  std::vector<MenuTemplateItem> popup;  // non-empty: a pop-up
};
void RegisterMenuTemplate(const std::string& name, std::vector<MenuTemplateItem> items);
HMENU LoadMenu(const std::string& name);  // 0 when there is no such template

// What a person's choice of a menu item does: WM_COMMAND (or WM_SYSCOMMAND for the system menu)
// to the window, unless the item is grayed or disabled. Returns whether it was sent.
bool ChooseMenuItem(HWND hwnd, UINT id);
bool ChooseSystemMenuItem(HWND hwnd, UINT id);

// A snapshot of a menu for hosts.
struct MenuItemView {
  UINT id = 0;
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP bits
  std::string text;
  std::vector<MenuItemView> popup;
};
std::vector<MenuItemView> SnapshotMenu(HMENU menu);

}  // namespace ui
