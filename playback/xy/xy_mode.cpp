// The XY pane's width, its size under memory limits and the lines kept while it is away.
#include "playback/xy/xy_mode.h"

#include <algorithm>

namespace kx::pb {

// Sizes the XY pane and carries the cursor and limit lines across its removal and return.
// XyLineMemory keeps one set of lines per display mode, while the cursor from before the pane is
// shared by both modes.
int XyPaneWidth(int clientWidth, int textHeight, int leftEdge) {
  const int w = clientWidth - 2 * textHeight - leftEdge;
  return w > 0 ? w & ~1 : 0;
}

XyModeResult ChooseXyPaneSize(int n, const std::function<bool(int)>& allocate) {
  n = std::clamp(n, 0, 16);
  XyModeResult r{n, false};
  // The allocator is not called for size 0, so a result of 0 means no size was had.
  while (r.sixteenths > 0 && !allocate(r.sixteenths)) {
    --r.sixteenths;
    r.lowered = true;
  }
  return r;
}

XyLines XyLineMemory::Remove(const XyLines& lines, bool wholeFileMode, int halfWidth,
                             bool keepCursor) {
  const int mode = wholeFileMode ? 1 : 0;
  saved_[mode] = lines;
  hasSaved_[mode] = true;
  XyLines out = lines;
  // This is the cursor stored by the last Show without keepCursor, or 0 before any such call.
  if (!keepCursor) out.cursor = cursorBeforePane_;
  out.left = -halfWidth;
  out.right = halfWidth - 1;
  out.active = 0;
  return out;
}

XyLines XyLineMemory::Show(const XyLines& lines, bool wholeFileMode, int halfWidth,
                           bool keepCursor, bool limitsToScreen) {
  if (!keepCursor) cursorBeforePane_ = lines.cursor;
  XyLines out = lines;
  if (limitsToScreen) {
    out.left = -halfWidth;
    out.right = halfWidth - 1;
    return out;
  }
  const int mode = wholeFileMode ? 1 : 0;
  if (hasSaved_[mode]) out = saved_[mode];
  out.left = std::clamp(out.left, -halfWidth, halfWidth - 1);
  out.right = std::clamp(out.right, -halfWidth, halfWidth - 1);
  // Unlike std::clamp, this order is defined even when the limits have crossed, and the left limit
  // then wins.
  out.cursor = std::max(out.left, std::min(out.cursor, out.right));
  return out;
}

}  // namespace kx::pb
