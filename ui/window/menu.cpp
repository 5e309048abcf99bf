// The menu table of this process: items, states, insertion and removal, templates, the system
// menu, and choosing items.
#include "ui/window/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "ui/window/host.h"
#include "ui/window/message_queue.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

// Keeps the menus in one table keyed by handle, where an item names its pop-up by handle, so
// walking a tree means a fresh lookup at each level. Edits share one course: take the lock, find
// the item, change it, release the lock, then have Changed tell the host about the windows on
// record. Choosing an item first checks that it can be reached through enabled pop-ups and then
// posts its command to the window. Templates are turned into menus through the same append calls
// that programs use.
struct Item {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  HMENU popup = 0;
};

struct MenuData {
  bool isPopup = false;
  std::vector<Item> items;
};

// The lock is recursive because some functions re-enter it while holding it: SnapshotMenu calls
// itself for pop-ups, and DetachMenuFromWindow calls DestroyMenu.
struct MenuTable {
  std::recursive_mutex lock;
  std::map<HMENU, MenuData> menus;
  std::map<HWND, HMENU> systemMenus;
  std::map<std::string, std::vector<MenuTemplateItem>> templates;
  std::set<HWND> windowsWithMenus;
  // Handles start above the 16-bit command ids: a search by command also matches a pop-up by
  // its handle, so a small handle would be taken for the command of the same number.
  HMENU next = 0x10000;
};

// Created on first use and never deleted, so the table can still be used while static objects are
// being destroyed at exit.
MenuTable& T() {
  static MenuTable* t = new MenuTable;
  return *t;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

// Takes no lock itself: the caller must hold it, and for as long as the pointer is used, since
// another thread may erase the menu.
MenuData* Find(HMENU menu) {
  auto it = T().menus.find(menu);
  return it == T().menus.end() ? nullptr : &it->second;
}

// Locates an item by position or by command (searching pop-ups for a command).
std::pair<MenuData*, size_t> Locate(HMENU menu, UINT item, UINT flags) {
  // Returns the menu that directly holds the item, which may be a nested pop-up, so callers edit
  // the right vector. With items {10, pop-up {20}}, command 20 gives the pop-up's data and index
  // 0, while position 1 gives the outer menu and index 1.
  MenuData* m = Find(menu);
  if (!m) return {nullptr, 0};
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return {nullptr, 0};
    return {m, item};
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.popup) {
      // The contents of a pop-up are searched before its own handle and before later items, so of
      // two items with the same command the first in depth-first order is found.
      auto inner = Locate(it.popup, item, flags);
      if (inner.first) return inner;
      if (it.popup == item) return {m, i};
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return {m, i};
    }
  }
  return {nullptr, 0};
}

Item MakeItem(UINT flags, uintptr_t idOrPopup, const std::string& text) {
  Item it;
  // The flags word carries both how to address the item and its state; MF_BYPOSITION belongs to
  // the call and must not be stored.
  it.flags = flags & ~MF_BYPOSITION;
  it.text = text;
  if (flags & MF_POPUP) it.popup = static_cast<HMENU>(idOrPopup);
  else it.id = static_cast<UINT>(idOrPopup);
  return it;
}

void Changed() {
  std::vector<HWND> windows;
  {
    std::lock_guard guard(T().lock);
    // The windows are copied so that the host is called without the lock. A menu does not record
    // which windows show it, so each window in the set is notified after an edit.
    windows.assign(T().windowsWithMenus.begin(), T().windowsWithMenus.end());
  }
  for (HWND h : windows) CurrentHost().menuChanged(h);
}

HMENU NewMenu(bool popup) {
  std::lock_guard guard(T().lock);
  // Handles only count up, so a stale handle does not soon come to name a newer menu.
  HMENU h = T().next++;
  T().menus[h].isPopup = popup;
  return h;
}

HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU m = NewMenu(popup);
  for (const auto& t : items) {
    if (t.text == "-") AppendMenu(m, MF_SEPARATOR, 0);
    else if (!t.popup.empty()) AppendMenu(m, MF_POPUP | t.flags, Build(t.popup, true), t.text);
    else AppendMenu(m, MF_STRING | t.flags, t.id, t.text);
  }
  return m;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  std::vector<HMENU> popups;
  {
    std::lock_guard guard(T().lock);
    MenuData* m = Find(menu);
    if (!m) return FALSE;
    // The pop-up handles are saved before the erase, which destroys the items that hold them. As
    // this menu is already gone when the recursion starts, a handle met twice just returns FALSE.
    for (const auto& it : m->items) {
      if (it.popup) popups.push_back(it.popup);
    }
    T().menus.erase(menu);
  }
  for (HMENU p : popups) DestroyMenu(p);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard guard(T().lock);
  return Find(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrPopup, const std::string& text) {
  {
    std::lock_guard guard(T().lock);
    MenuData* m = Find(menu);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
  }
  Changed();
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const std::string& text) {
  {
    std::lock_guard guard(T().lock);
    MenuData* m;
    size_t index;
    if (flags & MF_BYPOSITION) {
      m = Find(menu);
      if (!m) return FALSE;
      // Clamping makes -1 an append: as a UINT it is 0xFFFFFFFF, so with three items the index
      // becomes 3, the end.
      index = std::min<size_t>(position, m->items.size());
    } else {
      // By command, the new item goes into whichever pop-up holds the found item, not necessarily
      // into `menu`.
      auto [found, i] = Locate(menu, position, flags);
      if (!found) return FALSE;
      m = found;
      index = i;
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(index),
                    MakeItem(flags, idOrPopup, text));
  }
  Changed();
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const std::string& text) {
  {
    std::lock_guard guard(T().lock);
    auto [m, i] = Locate(menu, position, flags);
    if (!m) return FALSE;
    // The whole item is replaced, so a check mark or grayed state survives only if the caller
    // passes it again in `flags`.
    m->items[i] = MakeItem(flags, idOrPopup, text);
  }
  Changed();
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  {
    std::lock_guard guard(T().lock);
    auto [m, i] = Locate(menu, position, flags);
    if (!m) return FALSE;
    // Only the link goes; a pop-up stays in the table under its handle and remains the caller's to
    // destroy or reuse.
    m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
  }
  Changed();
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  HMENU popup = 0;
  {
    std::lock_guard guard(T().lock);
    auto [m, i] = Locate(menu, position, flags);
    if (!m) return FALSE;
    // Read before RemoveMenu, because the handle is lost with the item.
    popup = m->items[i].popup;
  }
  if (!RemoveMenu(menu, position, flags)) return FALSE;
  if (popup) DestroyMenu(popup);
  return TRUE;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  UINT old;
  {
    std::lock_guard guard(T().lock);
    auto [m, i] = Locate(menu, item, flags);
    if (!m) return kMenuFailed;
    Item& it = m->items[i];
    old = it.flags & (MF_GRAYED | MF_DISABLED);
    // Only the two enable bits change, and passing neither enables the item. MF_BYPOSITION |
    // MF_GRAYED (0x401) leaves just 0x1, so addressing bits do not leak into the state.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  }
  Changed();
  return old;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  UINT old;
  {
    std::lock_guard guard(T().lock);
    auto [m, i] = Locate(menu, item, flags);
    if (!m) return kMenuFailed;
    Item& it = m->items[i];
    old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  }
  Changed();
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard guard(T().lock);
  auto [m, i] = Locate(menu, item, flags);
  if (!m) return kMenuFailed;
  const Item& it = m->items[i];
  if (it.popup) {
    MenuData* sub = Find(it.popup);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // The item count sits above the low byte: a grayed pop-up with three items gives 0x300 | 0x1 |
    // 0x10 = 0x311. Eight items would set the same bit as MF_SEPARATOR, so callers must test
    // MF_POPUP first.
    return (count << 8) | (it.flags & kStateBits) | MF_POPUP;
  }
  return it.flags & (kStateBits | MF_SEPARATOR);
}

std::string GetMenuText(HMENU menu, UINT item, UINT flags) {
  std::lock_guard guard(T().lock);
  auto [m, i] = Locate(menu, item, flags);
  return m ? m->items[i].text : std::string();
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
  std::lock_guard guard(T().lock);
  auto [m, i] = Locate(menu, item, flags);
  if (!m) return 0;
  const std::string& text = m->items[i].text;
  // Without a usable buffer the full length is returned, which lets a caller measure first and
  // then allocate one byte more for the terminator.
  if (!buffer || size <= 0) return static_cast<int>(text.size());
  // One byte is kept for the terminator: "&Close" with size 4 stores "&Cl" and returns 3.
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard guard(T().lock);
  MenuData* m = Find(menu);
  // -1 tells an unknown handle from an empty menu, which gives 0.
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard guard(T().lock);
  MenuData* m = Find(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge index.
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return kMenuFailed;
  const Item& it = m->items[static_cast<size_t>(position)];
  return it.popup ? kMenuFailed : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard guard(T().lock);
  MenuData* m = Find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
  return m->items[static_cast<size_t>(position)].popup;
}

void AttachMenuToWindow(HMENU /*menu*/, HWND hwnd) {
  std::lock_guard guard(T().lock);
  // Only the window is remembered, as a target for Changed; attaching it again has no effect on
  // the set.
  T().windowsWithMenus.insert(hwnd);
}

void DetachMenuFromWindow(HMENU /*menu*/, HWND hwnd) {
  std::lock_guard guard(T().lock);
  T().windowsWithMenus.erase(hwnd);
  auto it = T().systemMenus.find(hwnd);
  if (it != T().systemMenus.end()) {
    HMENU sys = it->second;
    // The system menu belongs to the window's entry here and dies with it. The menu bar is left
    // alone.
    T().systemMenus.erase(it);
    DestroyMenu(sys);
  }
}

HMENU GetMenu(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  return w && !w->menuHidden ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  auto w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  RECT before;
  // The client area is measured on both sides of the change, because a bar that appears or
  // vanishes can resize it; a geometry notice goes out only if the two rectangles differ.
  GetClientRect(hwnd, &before);
  w->menu = menu;
  w->menuHidden = menu == 0;
  if (menu) AttachMenuToWindow(menu, hwnd);
  CurrentHost().menuChanged(hwnd);
  RECT after;
  GetClientRect(hwnd, &after);
  if (!(before == after)) NotifyGeometry(hwnd, false, true);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  CurrentHost().menuChanged(hwnd);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return 0;
  HMENU existing = 0;
  {
    std::lock_guard guard(T().lock);
    auto it = T().systemMenus.find(hwnd);
    if (it != T().systemMenus.end()) existing = it->second;
  }
  if (existing && !revert) return existing;
  // Reverting throws away the program's additions along with the old menu. The rebuilt one is
  // stored, but the call returns 0, so the caller has to ask again without `revert` to get its
  // handle.
  if (existing) DestroyMenu(existing);
  HMENU sys = CreatePopupMenu();
  AppendMenu(sys, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(sys, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(sys, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(sys, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(sys, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(sys, MF_SEPARATOR, 0);
  AppendMenu(sys, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  std::lock_guard guard(T().lock);
  T().systemMenus[hwnd] = sys;
  // From here on, edits the program makes to its system menu reach the host for this window.
  T().windowsWithMenus.insert(hwnd);
  return revert ? 0 : sys;
}

void RegisterMenuTemplate(const std::string& name, std::vector<MenuTemplateItem> items) {
  std::lock_guard guard(T().lock);
  T().templates[name] = std::move(items);
}

HMENU LoadMenu(const std::string& name) {
  std::vector<MenuTemplateItem> items;
  {
    std::lock_guard guard(T().lock);
    auto it = T().templates.find(name);
    if (it == T().templates.end()) return 0;
    // Copied so that Build, which notifies the host on each append, runs without the lock. Each
    // load yields an independent menu.
    items = it->second;
  }
  return Build(items, false);
}

namespace {

// Whether a person can reach the command: the item and every pop-up on the way to it are
// neither grayed nor disabled (a grayed pop-up does not open).
bool Reachable(HMENU menu, UINT id) {
  MenuData* m = Find(menu);
  if (!m) return false;
  for (const Item& it : m->items) {
    // Skipping a grayed pop-up skips everything below it. If a command appears twice, one enabled
    // path is enough.
    if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) continue;
    if (it.popup ? Reachable(it.popup, id) : it.id == id) return true;
  }
  return false;
}

bool ChooseFrom(HWND hwnd, HMENU menu, UINT id, UINT message) {
  if (!menu) return false;
  {
    std::lock_guard guard(T().lock);
    if (!Reachable(menu, id)) return false;
  }
  // Posted after the lock is released, so the window handles the choice later from its own message
  // loop. MAKEWPARAM puts 0 in the high word for WM_COMMAND; WM_SYSCOMMAND carries the bare id.
  PostMessage(hwnd, message, message == WM_COMMAND ? MAKEWPARAM(id, 0) : id, 0);
  return true;
}

}  // namespace

bool ChooseMenuItem(HWND hwnd, UINT id) {
  // A window disabled by a modal box refuses its menu too, and a hidden bar counts as no menu.
  return IsWindowEnabled(hwnd) && ChooseFrom(hwnd, GetMenu(hwnd), id, WM_COMMAND);
}

bool ChooseSystemMenuItem(HWND hwnd, UINT id) {
  // GetSystemMenu builds the standard menu on demand, so this works even if the program never
  // asked for one.
  return IsWindowEnabled(hwnd) && ChooseFrom(hwnd, GetSystemMenu(hwnd, FALSE), id, WM_SYSCOMMAND);
}

std::vector<MenuItemView> SnapshotMenu(HMENU menu) {
  std::lock_guard guard(T().lock);
  std::vector<MenuItemView> out;
  MenuData* m = Find(menu);
  if (!m) return out;
  for (const auto& it : m->items) {
    MenuItemView v;
    v.id = it.id;
    v.state = it.flags & (kStateBits | MF_SEPARATOR);
    v.text = it.text;
    if (it.popup) {
      // kStateBits leaves MF_POPUP out, so it is set again from the handle. The result holds
      // copies throughout, so a host can read it without the lock.
      v.state |= MF_POPUP;
      v.popup = SnapshotMenu(it.popup);
    }
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace ui
