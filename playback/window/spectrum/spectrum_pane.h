// The spectrum in the window's lower pane: what the window keeps of it (the transform's state and
// work storage, the level table, the trace rows, the pane sizes remembered per screen format,
// the pane focus), the pane's rectangle and size, its painting with the dB scale in the margin
// and the frequency cursor and level line, its scroll bar, the two status-line readouts, and
// showing and leaving the pane. The computations are the spectrum library's; this file puts
// them on the window.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/export/file_name_dialog.h"
#include "playback/spectrum/spectrum_command.h"
#include "playback/spectrum/spectrum_filters.h"
#include "playback/spectrum/spectrum_settings.h"
#include "playback/spectrum/spectrum_state.h"
#include "playback/spectrum/spectrum_transform.h"
#include "ui/base/win_types.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

struct PlaybackProgram;

inline constexpr int kDefaultSpectrumPaneSize = 8;  // sixteenths, until the user chose one

struct SpectrumPane {
  SpectrumState state;
  SpectrumWork storage;
  std::vector<std::uint32_t> levels;       // level table of the pane's rows
  std::vector<std::int16_t> columnRows;    // trace row per pane column (column + 1)
  // Lower-pane size (sixteenths) remembered for a spectrum, per waveforms-per-strip value (1, 2).
  std::array<int, 2> paneSizes{kDefaultSpectrumPaneSize, kDefaultSpectrumPaneSize};
  int sizeBeforeSpectrum = 0;  // the lower pane's size when the spectrum was first shown
  bool paneFocus = false;      // keys and the Grow, Shrink and Delete Mark commands act on the pane
  int frequencyFileType = 0;   // the layout last chosen in the Frequency File Type dialog
  int layoutWidth = 0;         // pane width the groups were laid out for
  // The inverse transform shown in strip 2 as the pseudo channel, and the channel strip 2
  // showed before it (-1: strip 2 shows no pseudo channel).
  InverseSignal inverse;
  std::vector<std::int16_t> inverseValues;  // one ring value per transform point
  int savedChannel = -1;
  // A drag in the pane: 0 none, 1 the frequency cursor, 2 the level line; the cursor column
  // and level row at the press and whether the Data Cursor was on before it.
  int paneDrag = 0;
  int pressCursorX = 0;
  int pressLevelRow = 0;
  bool dataCursorBefore = false;
  ui::Surface gridTile;  // the pane's grid, as tall as the pane (empty without grids)
  // The spectrum an opened file keeps, to be shown again once the view is laid out.
  std::optional<SpectrumSettings> pending;
};

// A spectrum is shown in the lower pane.
bool SpectrumShown(const PlaybackProgram& p);
// The pane focus is on a spectrum shown in a shown lower pane: the keys, Grow and Shrink and
// Delete Mark then act on the spectrum.
bool SpectrumFocused(const PlaybackProgram& p);

// The pane's device rectangle (the scroll bar's rows left out) and its size for the layout.
ui::Rect SpectrumPaneRect(const PlaybackProgram& p);
SpectrumPaneSize SpectrumPaneSizeOf(const PlaybackProgram& p);
// What the frequency scale needs of the transform shown.
SpectrumScale SpectrumScaleOf(const PlaybackProgram& p);

// Gives the lower pane the size remembered for the screen format, lowered (down to 8) while the
// strips would get fewer than 2 x text height + 2 rows each, and remembers the size it had; a
// pane that already shows a spectrum keeps its size. Result: the pane's rows.
int ShowSpectrumPane(PlaybackProgram& p, ui::HWND window);
// The lower-pane size (sixteenths) the next spectrum takes in the current screen format.
void RememberSpectrumPaneSize(PlaybackProgram& p, int size);

// Paints the pane (trace, dB scale, frequency cursor and level line) when a spectrum is shown.
void PaintSpectrumPane(PlaybackProgram& p, ui::DC& dc);
// The level line put on the trace's row at the frequency cursor (the bottom row over a gap).
void PutLevelOnTrace(PlaybackProgram& p);

// Repaints the pane and the status line now.
void RedrawSpectrum(PlaybackProgram& p, ui::HWND window);

// Shows or hides the pane's scroll bar as the view wants it, with its range and position; the
// level table follows the pane's rows.
void PlaceSpectrumScrollBar(PlaybackProgram& p);

// The pane's scroll bar (codes of WM_HSCROLL: line, page, thumb, top and bottom).
void ScrollSpectrumPane(PlaybackProgram& p, ui::HWND window, int code, int position);

// The status line with the spectrum's readouts: the frequency at the cursor in the live field
// (the period with Shift held) and the value at the level line in the marker field, as a
// magnitude in engineering units or in dB, each with its label; only while its pane is shown.
std::string WithSpectrumReadouts(const PlaybackProgram& p, std::string line);

// Leaves the spectrum: the transform ended, its pane size remembered for the screen format and
// the lower pane given back the size it had before, menus and window redrawn.
void LeaveSpectrum(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
