// Sizing the XY pane (SetXyMode without the window): the pane width, the size lowered step by
// step while the pixel map cannot be had, and the cursor and limit lines saved per display
// mode while the pane is away.
#pragma once

#include <functional>

namespace kx::pb {

// Client width minus twice the text height minus the pane's left edge, rounded down to an
// even number (0 when nothing is left).
int XyPaneWidth(int clientWidth, int textHeight, int leftEdge);

struct XyModeResult {
  int sixteenths = 0;  // the size given to the pane
  bool lowered = false;  // message 72 "Not enough memory for a larger XY bottom pane."
};

// Tries sizes n, n - 1, .. 1 with `allocate` (true when the pixel map for that size was had);
// 0 when none succeeds. n is clamped to 0 .. 16.
XyModeResult ChooseXyPaneSize(int n, const std::function<bool(int sixteenths)>& allocate);

// The lines the pane's coming and going keep: cursor, left and right limit columns (relative
// to the screen centre) and the active line (0 cursor, 1 left, 2 right limit).
struct XyLines {
  int cursor = 0;
  int left = 0;
  int right = 0;
  int active = 0;
};

// The saved lines of the two display modes (whole file at expansion 1, or not).
class XyLineMemory {
 public:
  // Pane removed: saves `lines` for the mode; the limits become -hs .. hs - 1, the active line
  // the cursor, and the cursor goes back to where it was before the pane unless `keepCursor`.
  XyLines Remove(const XyLines& lines, bool wholeFileMode, int halfWidth, bool keepCursor);
  // Pane shown: remembers the cursor (unless `keepCursor`); the saved lines of the mode come
  // back, the limits clamped to -hs .. hs - 1 and the cursor into the limits. With
  // `limitsToScreen` (a spectrum between cursor and marker) only the limits are reset.
  XyLines Show(const XyLines& lines, bool wholeFileMode, int halfWidth, bool keepCursor,
               bool limitsToScreen);

 private:
  XyLines saved_[2]{};
  bool hasSaved_[2]{};
  int cursorBeforePane_ = 0;
};

}  // namespace kx::pb
