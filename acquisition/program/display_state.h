// What the program keeps about its live display: the display itself (made at the first paint),
// Pause Graphics, the display mode the commands set, the last scale change for Undo, and the
// plot's place and the font's size on the screen.
#pragma once

#include <memory>
#include <optional>

#include "acquisition/display/display_modes.h"
#include "acquisition/display/vertical_scaling.h"

namespace kx::acq {

struct ProgramDisplay;   // acquisition/view/program_display.h

struct DisplayState {
  std::shared_ptr<ProgramDisplay> display;  // the live display, made at the first paint
  bool graphicsPaused = false;          // Pause Graphics
  std::optional<DisplayMode> displayMode;  // set by the mode commands; the header's before
  ScaleUndo scaleUndo;                  // the last scale change, for Undo
  bool firstPaintDone = false;
  int plotOriginX16 = 0;                // plot origin on the screen, down to a multiple of 16
  int savedPlotWidth = 0, savedPlotHeight = 0;  // kept while minimized
  int screenWidth = 0;                  // the screen width the screen buffer was made for
  int fontMaxCharWidth = 8, charHeight = 16;    // of the program's fixed font
};

}  // namespace kx::acq
