// Test support: what a toolbox's buttons show, named by the acquisition command each posts (the
// first of the two-way buttons): the ones enabled and the ones pressed.
#pragma once

#include <set>

#include "addons/zezadod/toolbox_app.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"

namespace kx::zezadod::test {

inline ui::HWND Button(const ToolboxApp& app, ui::UINT id) {
  if (ui::HWND b = app.control->button(id)) return b;
  return app.format->button(id);
}

inline std::set<ui::UINT> EnabledButtons(const ToolboxApp& app) {
  std::set<ui::UINT> ids;
  for (const ToolboxButton& b : ToolboxButtons())
    if (ui::IsWindowEnabled(Button(app, b.id))) ids.insert(b.posts);
  return ids;
}

inline std::set<ui::UINT> PressedButtons(const ToolboxApp& app) {
  std::set<ui::UINT> ids;
  for (const ToolboxButton& b : ToolboxButtons())
    if (ui::SendMessage(Button(app, b.id), ui::BM_GETSTATE, 0, 0) & ui::BST_PUSHED) ids.insert(b.posts);
  return ids;
}

}  // namespace kx::zezadod::test
