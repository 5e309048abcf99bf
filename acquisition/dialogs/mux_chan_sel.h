// MuxChanSel, the channel grid control: its geometry (label column, column heads, one cell
// per channel, the help text under the grid), its painting (grid lines with every fourth line
// heavier, channel numbers, the device and multiplexer row labels, a check for an analog
// channel, a filled box for a digital input, a bar joining a differential channel to its
// partner 8 on, a dotted frame round the focused cell) and its window procedure, which drives a
// ChannelGrid by keys and mouse.
#pragma once

#include <string>

#include "acquisition/control/channel_grid.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/window.h"

namespace kx::acq {

inline constexpr char kChannelGridClass[] = "MuxChanSel";

struct ChannelGridLayout {
  int left = 0, top = 0;            // the first cell's top-left corner
  int cellWidth = 1, cellHeight = 1;
  unsigned columns = 16, rows = 16;
  int charHeight = 13;

  // The cell under a point, -1 outside the grid.
  int cellAt(int x, int y) const;
  ui::Rect cellRect(unsigned cell) const;
};

ChannelGridLayout LayoutChannelGrid(const ChannelGridRules& rules, int width, int height,
                                    const ui::TextMetrics& font);

// The first row's label: "KX-" and the model of the device's group.
std::string GridDeviceName(const DeviceGroups& groups, bool bxVariant);

struct ChannelGridLook {
  std::string deviceName;
  std::string help;   // lines separated by '\n'
  bool focused = false;
};

void PaintChannelGrid(ui::DC& dc, int width, int height, const ChannelGrid& grid, const ChannelGridLook& look);
// Frames the focused cell with a dotted pattern (focused) or the window colour.
void DrawCellFocus(ui::DC& dc, const ChannelGridLayout& layout, unsigned cell, bool focused);

// Registers the window class once. The control drives the grid attached to it; without one it
// paints nothing but its background.
void RegisterChannelGridClass();
void AttachChannelGrid(ui::HWND control, ChannelGrid* grid, const std::string& deviceName);

}  // namespace kx::acq
