// The playback display as one whole: its geometry, strips, scales, colours, rings, column
// buffers, painter and grid tile, and the operations that rebuild the view from the file at the
// cursor (RedrawWaveforms), add columns while scrolling (PaintStrips, ScrollByColumns), repaint
// from the rings without reading (RepaintStrips), and change the compression (SetCompression),
// including the whole-file view kept in the column buffers. It draws into a device context it
// is given and knows nothing of the window above it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "playback/display/display_layout.h"
#include "playback/display/display_rings.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/display/screen_formats.h"
#include "playback/display/waveform_painter.h"
#include "ui/draw/draw_dc.h"

namespace kx::pb {

inline constexpr int kMsgNotEnoughMemoryWaveforms = 65;  // "Not enough memory to display waveforms."
inline constexpr int kMsgNotEnoughMemoryWindow = 69;     // "Not enough memory to display such a large window."

struct PlaybackDisplay {
  DisplayLayout layout;
  CursorState cursor;
  StripLayout strips;
  ChannelScales scales;
  RasterModes modes;
  std::array<std::uint16_t, kMaxChannels + 1> digitalSettings{};  // high byte: inverted bits
  bool marksShown = false;
  GridOptions grid;
  DisplayRings rings;
  ColumnBuffers columns;
  WaveformPainter painter;
  ui::Surface gridTile;
  // The texts the strip tile shows while user annotations are on (channel to text) and their
  // font; every rebuild of the tile takes them, so no layout change loses the annotations.
  std::function<std::string(int)> annotationText;
  std::shared_ptr<const ui::Font> annotationFont;
  ColumnSource* source = nullptr;
  // The out-of-memory path (message id; the caller ends the operation) and warnings.
  std::function<void(int)> outOfMemory;
  std::function<void(int)> warning;

  int displayedChannels() const { return layout.channels + (strips.transformInSlot1 ? 1 : 0); }
  PaintScene scene() const;
};

// Rings, painter buffers and the grid tile for the current W, H and strips. 0, or 1 after the
// out-of-memory message (67 rings, 65 row buffer, 69 grid tile); nothing is drawn until a
// later allocation succeeds.
int AllocDisplay(PlaybackDisplay& d);
// The strip tile for the present strips, H and grid options, with the display's annotations.
void BuildGridTile(PlaybackDisplay& d);
// The options that draw into the tile (grid or user annotations) set how the first waveform
// colour's columns are transferred; called whenever either option changes.
void ApplyGridOptions(PlaybackDisplay& d);

// Rebuilds every visible column from the file around the cursor and paints them.
void RedrawWaveforms(PlaybackDisplay& d, ui::DC& dc);
// Paints a + 16 new columns (1-16) in the scroll direction; a = -16 paints nothing.
void PaintStrips(PlaybackDisplay& d, ui::DC& dc, int a);
// Paints k new columns in the scroll direction (the window content already moved by k).
void ScrollByColumns(PlaybackDisplay& d, ui::DC& dc, int k);
// Moves the waveform area's content by k columns against the direction and paints the k new ones.
void ScrollView(PlaybackDisplay& d, ui::DC& dc, int direction, int k);
// All strips from the rings, without reading.
void RepaintStrips(PlaybackDisplay& d, ui::DC& dc);
// The strip grid (tile or background) over the visible columns, and the strip borders.
void DrawGrid(PlaybackDisplay& d, ui::DC& dc);
void DrawStripBorders(PlaybackDisplay& d, ui::DC& dc);
// The background of the readout column, of the band under the strips and right of the columns,
// then the status-line rules when the scroll bar shows.
void ClearWaveformArea(PlaybackDisplay& d, ui::DC& dc);
// Two rules in the status text colour over the readout column, at H + text height and 4 rows
// below it; only while the scroll bar shows.
void DrawStatusLineRules(PlaybackDisplay& d, ui::DC& dc);

// The cursor's sample-word index from its column and the ring position.
std::int64_t ComputeCursorOffset(PlaybackDisplay& d);
// The column (from the screen centre) that shows copy `sub` of `scan` in the view the rings
// hold: the inverse of ComputeCursorOffset.
std::int64_t ViewColumnOf(const PlaybackDisplay& d, std::int64_t scan, int sub);

// Compression K' (scans per column) and expansion E'; (CountScreens(), 1) is the whole-file view,
// kept in the column buffers so that coming back to it needs no reads.
void SetCompression(PlaybackDisplay& d, ui::DC& dc, int K, int E);
// Refresh: forgets the saved whole-file columns and rebuilds the view from the file.
void RefreshDisplay(PlaybackDisplay& d, ui::DC& dc);

}  // namespace kx::pb
