// Rubber band and selection outlines.
#include "acquisition/display/selection_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "ui/draw/draw_rop.h"

namespace kx::acq {
namespace {

// Draws, moves and removes a rubber band by painting the same lines twice with an inverting mix.
// StartRubberBand anchors a corner, UpdateBand moves the opposite one, and EndRubberBand either
// turns the band into a selection or erases it. MouseSelection carries the state between calls:
// rubberBand must stay exactly as last drawn, since every erase repeats it.
OverlayRect Normalised(const OverlayRect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

}  // namespace

int OverlayMix(const MouseSelection& m) { return m.copyMode ? ui::R2_NOT : ui::R2_XORPEN; }

void DrawOutline(ui::DC& dc, const OverlayRect& r) {
  dc.polyline({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}});
}

void DrawBandLines(ui::DC& dc, const OverlayRect& r) {
  dc.moveTo(r.left, r.top);
  dc.lineTo(r.right, r.top);
  // At zero height the second line would fall on the first and erase it.
  if (r.bottom == r.top) return;
  dc.moveTo(r.left, r.bottom);
  dc.lineTo(r.right, r.bottom);
}

void StartRubberBand(ui::DC& dc, MouseSelection& m, int x, int y, int mode) {
  m.rubberBand = {x, y, x, y};
  m.captureState = mode == 3 ? -1 : 1;
  const int old = dc.setROP2(OverlayMix(m));
  if (mode == 3) {
    DrawBandLines(dc, m.rubberBand);
  } else {
    DrawOutline(dc, m.rubberBand);
  }
  dc.setROP2(old);
}

void UpdateBand(ui::DC& dc, MouseSelection& m, int x, int y, int mode) {
  const int old = dc.setROP2(OverlayMix(m));
  OverlayRect next = m.rubberBand;
  next.right = x;
  next.bottom = y;
  if (mode == 3) {
    // The first call erases the old band and the second draws the new one, so mode must be the one
    // the band was started with.
    DrawBandLines(dc, m.rubberBand);
    DrawBandLines(dc, next);
  } else {
    DrawOutline(dc, m.rubberBand);
    DrawOutline(dc, next);
  }
  dc.setROP2(old);
  m.rubberBand = next;
}

bool EndRubberBand(ui::DC& dc, MouseSelection& m) {
  m.captureState = 0;
  const OverlayRect r = Normalised(m.rubberBand);
  if (r.right > r.left && r.bottom > r.top) {
    // The outline stays on the window, and rubberBand keeps its undirected corners for
    // EndSelectionOverlay to erase. A drag from (50, 40) to (10, 20) is stored as 10, 20, 50, 40.
    m.selection = r;
    m.hasSelection = m.selectionShown = true;
    if (m.copyMode && m.enableCopy) m.enableCopy(true);
    return true;
  }
  const int old = dc.setROP2(OverlayMix(m));
  DrawOutline(dc, m.rubberBand);
  dc.setROP2(old);
  m.rubberBand = {};
  m.copyMode = false;
  return false;
}

void EndSelectionOverlay(ui::DC& dc, MouseSelection& m) {
  if (!m.selectionShown) return;
  // The mix depends on copyMode, so the outline has to be erased before that flag is cleared.
  const int old = dc.setROP2(OverlayMix(m));
  DrawOutline(dc, m.rubberBand);
  dc.setROP2(old);
  m.selectionShown = m.hasSelection = false;
  m.rubberBand = {};
  if (m.copyMode) {
    m.copyMode = false;
    if (m.enableCopy) m.enableCopy(false);
  }
}

bool NearSelectionOutline(const MouseSelection& m, int x, int y) {
  if (!m.hasSelection) return false;
  const OverlayRect& r = m.selection;
  const bool withinX = x >= r.left - 2 && x <= r.right + 2, withinY = y >= r.top - 2 && y <= r.bottom + 2;
  // Checking the extent as well stops a hit on the extension of an edge beyond its corners.
  const bool nearVertical = withinY && (std::abs(x - r.left) <= 2 || std::abs(x - r.right) <= 2);
  const bool nearHorizontal = withinX && (std::abs(y - r.top) <= 2 || std::abs(y - r.bottom) <= 2);
  return nearVertical || nearHorizontal;
}

}  // namespace kx::acq
