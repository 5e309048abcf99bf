// The live display of the running program: the display's settings taken from the program state
// (the main window's client area and font, the header's screen format, palette and options, the
// channels and their scales), the main window's paint, and the display timer's tick. The first
// paint lets the compressor write (it clears displaySuspended and asks for a restart).
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "acquisition/display/display_modes.h"
#include "acquisition/display/label_columns.h"
#include "acquisition/display/live_display.h"
#include "acquisition/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::acq {

struct ProgramDisplay {
  LiveDisplay display;
  std::shared_ptr<const ui::Font> font;
  bool started = false;        // the first paint ran
  int clientRight = -1;        // the layout was made for this client area
  int clientBottom = -1;
  bool stale = false;          // the settings changed: the next paint lays out and clears again
};


// WM_PAINT of the main window: margins, labels and the plot redrawn.
void PaintLiveDisplay(ProgramState& state, ui::HWND window);
// The window moved: the plot's screen position (Fast Scroll keeps its copies on 16-pixel screen
// columns) and a fresh frame-rate measurement.
void DisplayMoved(DisplayState& state, ui::HWND window);
// WM_ERASEBKGND: the clip box filled with the display's background colour; 1 (erased).
ui::LRESULT EraseDisplayBackground(const ProgramState& state, ui::DC* dc);
// A menu closed: the frame-rate measurement starts again (its shown value is erased).
void ResetDisplayFrameRate(DisplayState& state);
// The counters are reset and the plot cleared: the display starts again at its next paint.
void RestartLiveDisplay(DisplayState& state, ui::HWND window);
// Timer 1 (or an idle turn with an update interval of 0): one display tick.
void TickLiveDisplay(ProgramState& state, ui::HWND window);

// The rates, the display compression and the channel count the status lines show.
StatusFigures StatusFiguresOf(const ProgramState& state);

// The label of a waveform that shows channel `c` (-1: none): its channel text, limits and unit
// tag in the label font's character set.
WaveformLabel WaveformLabelOf(const ProgramState& state, int c, int base, int perBoard, int stripHeight);

// The character width of the status texts' font.
int StatusCharWidth();
// The client area that lays out the plot the header keeps, in the font the display lays
// itself out with (ClientSizeForPlot).
std::optional<std::pair<int, int>> ClientSizeForHeaderPlot(const DataFileHeader& header);

// The display settings for the program state and a client area (for tests).
void ApplyProgramSettings(ProgramState& state, ProgramDisplay& display, int clientRight,
                          int clientBottom, bool twoColour);

}  // namespace kx::acq
