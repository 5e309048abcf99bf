// The Qt host's menus: the menu bar and the system menu built from the window's menus, with the
// messages a program gets while a person works in them.
#include "ui/qt/qt_menu.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <map>

#include "ui/window/host.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace ui::qthost {
namespace {

constexpr UINT kSystemMenuFlag = 0x2000;  // MF_SYSMENU in WM_MENUSELECT

// The windows whose menus are open, and whether their menus changed meanwhile.
std::map<HWND, bool>& OpenMenus() {
  static auto* open = new std::map<HWND, bool>;
  return *open;
}

void FillMenu(QWidget* target, HWND hwnd, HMENU menu, bool system);

// After a menu hid: when none of Qt's menus is up any more, the window's menus are left.
void LeaveMenusLater(HWND hwnd) {
  QTimer::singleShot(0, [hwnd] {
    auto it = OpenMenus().find(hwnd);
    if (it == OpenMenus().end() || QApplication::activePopupWidget()) return;
    const bool changed = it->second;
    OpenMenus().erase(it);
    if (!IsWindow(hwnd)) return;
    SendMessage(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (changed) CurrentHost().menuChanged(hwnd);
  });
}

// A pop-up of the window's menu: opening it tells the program first and then shows the items
// as the program left them.
QMenu* MakePopup(QWidget* parent, HWND hwnd, HMENU owner, int position, bool system, const QString& text) {
  auto* popup = new QMenu(text, parent);
  const HMENU menu = system ? owner : GetSubMenu(owner, position);
  QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, hwnd, menu, position, system] {
    if (!IsWindow(hwnd)) return;
    if (OpenMenus().emplace(hwnd, false).second) SendMessage(hwnd, WM_INITMENU, system ? menu : GetMenu(hwnd), 0);
    SendMessage(hwnd, WM_INITMENUPOPUP, menu, MAKELPARAM(system ? 0 : position, system ? 1 : 0));
    for (QMenu* inner : popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) inner->deleteLater();
    popup->clear();
    FillMenu(popup, hwnd, menu, system);
  });
  QObject::connect(popup, &QMenu::aboutToHide, popup, [hwnd] { LeaveMenusLater(hwnd); });
  QObject::connect(popup, &QMenu::hovered, popup, [hwnd, menu, system](QAction* action) {
    if (!IsWindow(hwnd)) return;
    const UINT id = action->data().toUInt();
    UINT flags = system ? kSystemMenuFlag : 0;
    if (!action->isEnabled()) flags |= MF_GRAYED;
    if (action->isChecked()) flags |= MF_CHECKED;
    if (action->menu()) flags |= MF_POPUP;
    SendMessage(hwnd, WM_MENUSELECT, MAKEWPARAM(id, flags), menu);
  });
  return popup;
}

void FillMenu(QWidget* target, HWND hwnd, HMENU menu, bool system) {
  const std::vector<MenuItemView> items = SnapshotMenu(menu);
  for (int position = 0; position < static_cast<int>(items.size()); ++position) {
    const MenuItemView& item = items[static_cast<std::size_t>(position)];
    const bool enabled = !(item.state & (MF_GRAYED | MF_DISABLED));
    if (item.state & MF_SEPARATOR) {
      if (auto* m = qobject_cast<QMenu*>(target)) m->addSeparator();
      continue;
    }
    QString text = QString::fromLatin1(item.text.c_str());
    if (item.state & MF_POPUP) {
      QMenu* popup = MakePopup(target, hwnd, menu, position, false, text);
      popup->setEnabled(enabled);
      // Highlighting a pop-up's title reports its position.
      popup->menuAction()->setData(position);
      if (auto* bar = qobject_cast<QMenuBar*>(target)) bar->addMenu(popup);
      else static_cast<QMenu*>(target)->addMenu(popup);
      continue;
    }
    text.replace('\t', "    ");
    auto* action = new QAction(text, target);
    action->setEnabled(enabled);
    action->setCheckable(item.state & MF_CHECKED);
    action->setChecked(item.state & MF_CHECKED);
    action->setData(item.id);
    const UINT id = item.id;
    QObject::connect(action, &QAction::triggered, action, [hwnd, id, system] {
      system ? ChooseSystemMenuItem(hwnd, id) : ChooseMenuItem(hwnd, id);
    });
    target->addAction(action);
  }
}

}  // namespace

void FillMenuBar(QMenuBar* bar, HWND hwnd) {
  bar->clear();
  for (QMenu* inner : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) inner->deleteLater();
  if (HMENU menu = GetMenu(hwnd)) FillMenu(bar, hwnd, menu, false);
}

bool DeferMenuChange(HWND hwnd) {
  auto it = OpenMenus().find(hwnd);
  if (it == OpenMenus().end()) return false;
  it->second = true;
  return true;
}

void ShowSystemMenu(QWidget* owner, HWND hwnd, QPoint at) {
  QMenu* popup = MakePopup(owner, hwnd, GetSystemMenu(hwnd, FALSE), 0, true, QString());
  QObject::connect(popup, &QMenu::aboutToHide, popup, &QObject::deleteLater);
  popup->popup(at);
}

}  // namespace ui::qthost
