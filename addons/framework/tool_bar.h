// Tool bars of a frame: a titled row of command buttons that is docked at the top of its frame
// (one row per docked bar, in the order the bars were added) or floats in a small captioned
// window of its own, and that can be hidden. A double click on the free part of a bar floats a
// docked one and docks a floating one; closing a floating bar's window hides the bar. Buttons
// send their command to the frame; the frame sets their enabled and pressed states from the
// command states (a checked command shows its button pressed). A button shows its image (or,
// without one, its label) and its tip while the pointer rests on it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "addons/framework/command_table.h"
#include "addons/framework/tool_image.h"
#include "ui/window/window.h"

namespace addons {

// A tool-bar button: a command id, its short label, its tip and its image; id 0 is a gap.
struct ToolBarButton {
  ui::UINT id = 0;
  std::string label;
  std::string tip;
  const ToolImage* image = nullptr;
};

// The bitmaps of a row of tool buttons, deleted with it (after its windows).
class ToolBitmaps {
 public:
  ToolBitmaps() = default;
  ~ToolBitmaps() { clear(); }
  ToolBitmaps(const ToolBitmaps&) = delete;
  ToolBitmaps& operator=(const ToolBitmaps&) = delete;
  ui::HBITMAP add(const ToolImage& image);
  void clear();

 private:
  std::vector<ui::HBITMAP> handles_;
};

// The width of a tool button: its image and the face around it, or `labelWidth` for a label.
int ToolButtonWidth(const ToolBarButton& b, int labelWidth);
// Creates a tool button in `parent`: its image (a bitmap kept in `bitmaps`) or its label, and its tip.
ui::HWND CreateToolButton(ui::HWND parent, const ToolBarButton& b, ui::RECT where, ToolBitmaps& bitmaps);

// A tool button's enabled and pressed states from its command's state (a checked command shows
// its button pressed; a button without a command state is enabled and not pressed).
void ApplyToolButtonState(ui::HWND button, const std::optional<CommandState>& state);

class ToolBar {
 public:
  ToolBar(std::string title, std::vector<ToolBarButton> buttons, int buttonWidth = 28);
  ~ToolBar();
  ToolBar(const ToolBar&) = delete;
  ToolBar& operator=(const ToolBar&) = delete;

  // Creates the bar docked in `frame` (the frame calls it).
  bool Create(ui::HWND frame);
  const std::string& title() const { return title_; }
  const std::vector<ToolBarButton>& buttons() const { return buttons_; }
  ui::HWND hwnd() const { return hwnd_; }  // the docked row or the floating window
  ui::HWND button(ui::UINT id) const;
  bool floating() const { return floating_; }
  bool visible() const { return visible_; }
  int height() const { return height_; }
  void SetHeight(int height);
  // The width of the row of buttons.
  int RowWidth() const;

  // Floats the bar in its own window at the screen position (x, y), or docks it again.
  void Float(int x, int y);
  void Dock();
  void Show(bool show);

  // The enabled and pressed states of the buttons from the commands' states.
  void ApplyStates(const CommandRoute& route);
  // Places the docked row at `top` of the frame's client area, `width` wide.
  void PlaceDocked(int top, int width);

  // Called after the bar floated, docked, was shown or hidden (the frame lays itself out anew).
  std::function<void()> changed;

 private:
  void Build(ui::HWND parent);
  void DestroyBar();
  ui::LRESULT WindowProc(ui::HWND h, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);
  void Changed();

  std::string title_;
  std::vector<ToolBarButton> buttons_;
  int buttonWidth_;
  int height_ = 24;
  ui::HWND frame_ = 0;
  ui::HWND hwnd_ = 0;
  std::vector<std::pair<ui::UINT, ui::HWND>> windows_;
  ToolBitmaps bitmaps_;
  bool floating_ = false;
  bool visible_ = true;
};

}  // namespace addons
