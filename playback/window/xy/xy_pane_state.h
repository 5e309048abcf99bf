// What the window keeps of the XY pane: the pixel map and the measured areas, the trace with the
// XY points of its drawn columns, the lines kept while the pane is away, the crosshair, and the
// XY values shown in the status line's live and marker fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "playback/xy/xy_areas.h"
#include "playback/xy/xy_mode.h"
#include "playback/xy/xy_trace.h"

namespace kx::pb {

// A value in the live or marker field in place of the user's kind (kind -1: the user's kind).
// An unset value shows "OVERFLOWED".
struct XyReadout {
  int kind = -1;
  std::optional<double> value;
};

// What the trace's points are computed from: a change of any of them draws the trace anew.
struct XyTraceKey {
  int width = 0, height = 0, compression = 0, expansion = 0;
  unsigned method = 0;
  int xChannel = -1, yChannel = -1;
  XyAxis x, y;
  bool operator==(const XyTraceKey& o) const {
    return width == o.width && height == o.height && compression == o.compression && expansion == o.expansion &&
           method == o.method && xChannel == o.xChannel && yChannel == o.yChannel && x.assigned == o.x.assigned &&
           x.offset == o.x.offset && x.scale == o.x.scale && y.assigned == o.y.assigned && y.offset == o.y.offset &&
           y.scale == o.y.scale;
  }
};

struct XyPaneState {
  std::unique_ptr<XyPixelMap> map;
  std::unique_ptr<XyAreas> areas;
  std::size_t memoryLimit = SIZE_MAX;  // bytes the pixel map may take (tests)
  XyTrace trace;
  XyTraceKey key;
  bool resetPending = true;
  std::map<long, ui::Point> points;  // the XY points of the drawn columns, as they were drawn
  XyLineMemory lines;
  int rememberedSize = 8;  // the size Exit/Enter XY gives the pane back

  bool crosshairShown = false;
  ui::Point crosshairAt{};                 // pane pixel of the crosshair on the screen
  std::optional<ui::Point> freeCrosshair;  // put there by the mouse, until the cursor moves
  std::int64_t freeCursorColumn = 0;       // the cursor's absolute column when it was put there
  bool paneDrag = false;
  bool dataCursorBefore = false;
  ui::Point pressedAt{};

  bool areasShown = false;  // the filled plane is shown inverted
  XyReadout live, marker;
};

}  // namespace kx::pb
