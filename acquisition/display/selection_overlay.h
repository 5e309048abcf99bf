// The rubber band and the selection it leaves on the live display: outlines drawn straight onto
// the window with an exclusive-or pen (the inverting mix in copy mode), so that drawing an
// outline a second time removes it and the window is left as it was.
#pragma once

#include <functional>

#include "ui/draw/draw_dc.h"

namespace kx::acq {

struct OverlayRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const OverlayRect&) const = default;
};

struct MouseSelection {
  int captureState = 0;             // 0 none, 1 band / moved selection / level drag, -1 drag line
  OverlayRect rubberBand;           // window coordinates, as drawn
  OverlayRect selection;            // normalised
  bool hasSelection = false;
  bool selectionShown = false;      // its outline is on the window
  bool copyMode = false;            // the band selects the area for Copy
  bool zoomPending = false;
  std::function<void(bool)> enableCopy;  // grays or enables Copy
};

// The mix the overlay draws with: exclusive-or pen, or inverting in copy mode.
int OverlayMix(const MouseSelection& m);

// Draws the outline of `r` (each pixel once, so a second call removes it).
void DrawOutline(ui::DC& dc, const OverlayRect& r);
// The two horizontal lines of a drag line band.
void DrawBandLines(ui::DC& dc, const OverlayRect& r);

// Starts a band at (x, y) and draws its first outline (mode 1) or lines (mode 3), so that every
// later redraw removes exactly what was drawn before it.
void StartRubberBand(ui::DC& dc, MouseSelection& m, int x, int y, int mode = 1);
// Moves the band's corner to (x, y): mode 1 redraws the outline, mode 3 only its top and bottom
// lines.
void UpdateBand(ui::DC& dc, MouseSelection& m, int x, int y, int mode);
// Ends the band: one with width and height becomes the selection (Copy enabled in copy mode);
// an empty one is removed and copy mode ends. True when a selection was made.
bool EndRubberBand(ui::DC& dc, MouseSelection& m);
// Forgets a shown selection and removes its outline; copy mode ends with Copy grayed.
void EndSelectionOverlay(ui::DC& dc, MouseSelection& m);
// True when (x, y) lies within 2 pixels of the selection's outline.
bool NearSelectionOutline(const MouseSelection& m, int x, int y);

}  // namespace kx::acq
