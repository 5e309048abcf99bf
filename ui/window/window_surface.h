// Window surfaces: the backing store of a window that draws, device contexts on it, and
// scrolling its content.
//
// A window gets a store (a colour surface marked as a window store, so its counters count the
// pixels blitted into the window) the first time a device context is asked for it; windows that
// never draw have none and the host shows its own background for them. The store has the size
// of the client area: it follows size changes, keeping the pixels that stay and filling the
// grown part white. The default window painter (ui/window/window.h) presents the store.
//
// Device contexts on a window draw in client coordinates. GetDC gives one that lives until
// ReleaseDC; a window of a class with CS_OWNDC has one context of its own whose state (pens,
// brushes, font, modes, origins, clip) persists: GetDC and BeginPaint always give that one and
// ReleaseDC leaves it alone. BeginPaint (ui/window/window.h) clips its context to the paint
// rectangle.
#pragma once

#include <vector>

#include "ui/draw/draw_dc.h"
#include "ui/window/window.h"

namespace ui {

// The store of a window, created when `create` is set and it has none; null for a window of
// another process or a destroyed one.
Surface* GetWindowSurface(HWND hwnd, bool create = true);

DC* GetDC(HWND hwnd);
// 1 when the context was released (or is the window's own), 0 for an unknown one.
int ReleaseDC(HWND hwnd, DC* dc);

// Scrolls the client area (or `scroll`, client coordinates) by (dx, dy) within `clip`; the
// area the move uncovers is invalidated, and so is the moved copy of a pending invalid area.
// Child windows are not moved.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// Scrolls pixels of a context without invalidating anything; `update` receives the bounding
// rectangle of the uncovered area (logical coordinates), empty when nothing was uncovered.
BOOL ScrollDC(DC* dc, int dx, int dy, const RECT* scroll, const RECT* clip, RECT* update);

// Copies the store of a window into an XRGB image (the default window painter); the part of
// the image the store does not cover is left as it is.
void PresentWindowSurface(HWND hwnd, uint32_t* pixels, int32_t width, int32_t height,
                          int32_t stride);
// Copies `area` (client coordinates) of the store of a window into an XRGB image of the size
// of `area`, whose first pixel stands for the area's top-left corner; the part the store does
// not cover is left as it is. Hosts repaint only what changed with it, unless a window painter
// was set (SetWindowPainter), which presents whole windows.
void PresentWindowSurfaceArea(HWND hwnd, const RECT& area, uint32_t* pixels, int32_t stride);
bool WindowPainterWasSet();

// A window whose store was drawn into, and the bounding rectangle of what was drawn (client
// coordinates; the whole client when the drawing calls left no pixels to point at). A part of
// the store kept as a column ring moved left by -scrollDx (see Surface::scrollRingLeft): a host
// moves what it shows of `scrollArea` as much, then shows `damage` again.
struct DrawnWindow {
  HWND hwnd = 0;
  RECT damage{};
  RECT scrollArea{};
  int scrollDx = 0;
  bool operator==(const DrawnWindow&) const = default;
};
// Windows of this process whose stores were drawn into since they were last presented whole
// or last reported here (hosts refresh them: drawing through a kept context reports nothing).
std::vector<DrawnWindow> TakeDrawnWindows();

// Internal to the window layer, on a size change: resizes the store of a window to its client
// area and invalidates what has no pixels yet: the grown part, or the whole client for a window
// without a store and for a class with CS_HREDRAW / CS_VREDRAW when that dimension changed.
void ResizeWindowSurface(HWND hwnd);
// The context BeginPaint hands out, clipped to `paint`, and its end in EndPaint.
DC* BeginPaintDC(HWND hwnd, const RECT& paint);
void EndPaintDC(HWND hwnd, DC* dc);

}  // namespace ui
