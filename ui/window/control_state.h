// Internal to the window layer: the state the built-in controls keep beside their windows,
// shared by the control procedures and the owner-drawing of their items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/window/controls.h"
#include "ui/window/window_registry.h"

namespace ui {

struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;  // held down by the mouse or BM_SETSTATE
  uintptr_t image = 0;  // BS_BITMAP buttons: the bitmap shown (BM_SETIMAGE)
};

struct EditState : ControlState {
  int limit = 30000;
  int selStart = 0;
  int selEnd = 0;
  char passwordChar = 0;
};

struct ListItem {
  std::string text;
  LPARAM data = 0;
};
struct ListState : ControlState {
  std::vector<ListItem> items;
  int current = -1;
  int top = 0;
  int horizontalExtent = 0;
  std::vector<int> tabStops;             // dialog units
  std::vector<std::string> columnCaptions;  // report-style lists
  int itemHeight = 13;  // owner-drawn lists: what the parent answered to WM_MEASUREITEM
};

struct RangeState : ControlState {
  int minPos = 0;
  int maxPos = 100;
  int pos = 0;
  int step = 10;
};

template <typename T>
T& StateOf(HWND hwnd) {
  auto w = FindWindowRecord(hwnd);
  if (!w->control) w->control = std::make_shared<T>();
  return static_cast<T&>(*w->control);
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

}  // namespace ui
