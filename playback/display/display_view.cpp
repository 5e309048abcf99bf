// Rebuilding, scrolling, repainting and compression of the playback display.
#include "playback/display/display_view.h"

#include <algorithm>

#include "ui/draw/draw_types.h"

namespace kx::pb {

namespace {

void Report(const std::function<void(int)>& f, int id) {
  if (f) f(id);
}

// Guards each use of *d.source: filling a column needs both the rings and something to read from.
bool Ready(const PlaybackDisplay& d) { return d.rings.allocated && d.source != nullptr; }

// Gives the column's place in the repeating tile from its absolute number, so the grid moves with
// the data. The second modulo handles columns before the data.
int TilePhase(std::int64_t column) {
  return static_cast<int>(((column % kGridTilePeriod) + kGridTilePeriod) % kGridTilePeriod);
}

// x counts from the left edge of the waveform columns; the readout width is added here. With grid
// and annotations both off, a plain fill still wipes what was there.
void DrawTileColumns(PlaybackDisplay& d, ui::DC& dc, std::int64_t firstColumn, int x, int width) {
  if (d.layout.H < 2 || width <= 0) return;
  if (d.grid.grid || d.grid.annotations) {
    const bool inverted = d.modes.twoColour && d.modes.background == 0;
    DrawGridTiles(dc, d.gridTile, TilePhase(firstColumn), d.layout.readoutWidth + x, width,
                  inverted ? ui::NOTSRCCOPY : ui::SRCCOPY, IndexColour(d.modes.grid), IndexColour(d.modes.background));
  } else {
    dc.fillRect({d.layout.readoutWidth + x, 0, d.layout.readoutWidth + x + width, d.layout.H},
                ui::Brush::solid(IndexColour(d.modes.background)));
  }
}

}  // namespace

// The scene borrows pointers to this display's members, so it must not outlive the display.
PaintScene PlaybackDisplay::scene() const {
  PaintScene s;
  s.rings = &rings;
  s.strips = &strips;
  s.scales = &scales;
  s.modes = &modes;
  s.digitalSettings = &digitalSettings;
  s.marksShown = marksShown;
  s.waveformLeft = layout.readoutWidth;
  s.H = layout.H;
  return s;
}

// Both parts succeed or neither stays: if the bitmaps fail, the rings are freed again, and Ready
// then turns off the functions that fill or scroll.
int AllocDisplay(PlaybackDisplay& d) {
  if (AllocDisplayRings(d.rings, d.layout.W, d.displayedChannels()) != 0) {
    Report(d.outOfMemory, kMsgNotEnoughMemoryRings);
    return 1;
  }
  if (!d.painter.resize(d.layout.W, d.layout.H)) {
    FreeDisplayRings(d.rings);
    Report(d.outOfMemory, kMsgNotEnoughMemoryWaveforms);
    return 1;
  }
  BuildGridTile(d);
  return 0;
}

void BuildGridTile(PlaybackDisplay& d) {
  d.gridTile = BuildStripTile(d.strips, d.layout.H, d.grid, d.annotationText, d.annotationFont);
}

// Renews the tile only; the pixels change at the next DrawGrid or redraw.
void ApplyGridOptions(PlaybackDisplay& d) {
  SetColumnTransfers(d.modes, d.grid.drawsIntoTile());
  BuildGridTile(d);
}

// Rebuilds the view around the cursor's scan: finds the left column, empties the rings, fills one
// column beyond the starting edge so that the first trace segment can join it, then paints V
// columns in the scroll direction.
void RedrawWaveforms(PlaybackDisplay& d, ui::DC& dc) {
  if (!Ready(d)) return;
  DisplayLayout& l = d.layout;
  DisplayRings& r = d.rings;
  const bool fits = FileFitsScreen(l);
  const std::int64_t n = std::max(1, l.channels);
  const std::int64_t cursorColumn = ColumnOfScan(l, d.cursor.cursorSample / n, d.cursor.cursorSubColumn);
  // With the cursor's scan in column 1000, halfW 320 and the cursor 20 right of centre, the view
  // starts at column 660. When the file fits, the cursor's screen column is left out, so the
  // sample itself sits at the centre.
  const std::int64_t left = cursorColumn - l.halfW - (fits ? 0 : d.cursor.cursorColumn);
  if (r.scrollDirection < 0) {
    // From the right edge backward: the column right of the view first, for the joins.
    ResetFill(r, left + l.V, l.V);
    FillNextColumn(r, l, *d.source, 1);
    // An empty painted range at the right edge, from which the backward strips grow to the left.
    r.ringLeft = r.ringRight = r.wrap(l.V);
  } else {
    r.scrollDirection = 1;
    ResetFill(r, left, 0);
    FillNextColumn(r, l, *d.source, -1);
  }
  ScrollByColumns(d, dc, l.V);
}

// Paints the next b = a + 16 columns at the edge given by the scroll direction. The painted range
// runs from ringLeft up to, but not including, ringRight, and either grows into free room or
// slides along when the view is full.
void PaintStrips(PlaybackDisplay& d, ui::DC& dc, int a) {
  const int b = a + 16;
  if (b <= 0 || !Ready(d)) return;
  DisplayLayout& l = d.layout;
  DisplayRings& r = d.rings;
  const PaintScene scene = d.scene();
  if (r.scrollDirection >= 0) {
    // One column more than the strip is filled, so its last column has a neighbour to join. A full
    // ring ends the loop.
    while (r.wrap(std::int64_t{r.fillFront} - r.ringRight) < b + 1)
      if (FillNextColumn(r, l, *d.source, 1)) break;
    int x = r.wrap(std::int64_t{r.ringRight} - r.ringLeft);
    // The view is full: with V = 640 and b = 16 the strip goes to x = 624, and the leftmost 16
    // columns leave the range.
    if (x >= l.V) {
      x = l.V - b;
      r.ringLeft = r.wrap(std::int64_t{r.ringLeft} + b);
    }
    DrawTileColumns(d, dc, r.columnAt(r.ringRight), x, b);
    d.painter.BlitColumns(dc, scene, r.ringRight, x, b, std::max(0, x) / 16);
    r.ringRight = r.wrap(std::int64_t{r.ringRight} + b);
    return;
  }
  while (r.wrap(std::int64_t{r.ringLeft} - r.fillBack - 1) < b + 1)
    if (FillNextColumn(r, l, *d.source, -1)) break;
  const int c = r.wrap(std::int64_t{r.ringLeft} - b);
  // Backward strips are laid from the right: with V = 640, 32 columns painted and b = 16, x is
  // 592. A full view gives -16, which becomes 0, and the range gives up b columns on the right.
  int x = l.V - r.wrap(std::int64_t{r.ringRight} - r.ringLeft) - b;
  if (x <= -b) {
    x = 0;
    r.ringRight = r.wrap(std::int64_t{r.ringRight} - b);
  }
  DrawTileColumns(d, dc, r.columnAt(c), x, b);
  d.painter.BlitColumns(dc, scene, c, x, b, std::max(0, x) / 16);
  r.ringLeft = c;
}

// Splits k into strips of 16 and a remainder: 40 is painted as 16, 16 and 8. For 32 the last step
// is 0, which PaintStrips ignores.
void ScrollByColumns(PlaybackDisplay& d, ui::DC& dc, int k) {
  for (int i = 0; i <= k / 16; ++i) {
    const int step = i < k / 16 ? 16 : k % 16;
    PaintStrips(d, dc, step - 16);
  }
}

void ScrollView(PlaybackDisplay& d, ui::DC& dc, int direction, int k) {
  const DisplayLayout& l = d.layout;
  // One call moves at most one view; at k = V no old pixel remains, so the copy is skipped.
  k = std::min(k, l.V);
  d.rings.scrollDirection = direction < 0 ? -1 : 1;
  const ui::Rect area{l.readoutWidth, 0, l.readoutWidth + l.V, l.H};
  if (k < l.V) dc.scrollDC(direction < 0 ? k : -k, 0, &area, &area);
  // The content moved by k at once: the painted range shrinks by k on the side it left, so the
  // batches are painted from where the new columns start.
  DisplayRings& r = d.rings;
  // With V = 640 and k = 40, a full range shrinks to 600, so the forward strips land at 600, 616
  // and 632. Left full, the range would put each strip at the outer edge, over the one before.
  if (r.wrap(std::int64_t{r.ringRight} - r.ringLeft) >= l.V) {
    if (direction < 0) r.ringRight = r.wrap(std::int64_t{r.ringRight} - k);
    else r.ringLeft = r.wrap(std::int64_t{r.ringLeft} + k);
  }
  ScrollByColumns(d, dc, k);
}

// Works from the ring entries alone, without reading the file.
void RepaintStrips(PlaybackDisplay& d, ui::DC& dc) {
  if (!d.rings.allocated) return;
  d.painter.PaintWaveforms(dc, d.scene(), d.rings.ringLeft, d.layout.V, d.strips.allSlotsMask,
                           WaveformPainter::kAllChannels);
}

void DrawGrid(PlaybackDisplay& d, ui::DC& dc) {
  if (d.layout.H > 1) {
    // The phase follows the first shown column, so the background lines up with the strips that
    // PaintStrips adds later. It covers the traces, so they must be painted after it.
    const std::int64_t first = d.rings.allocated ? d.rings.columnAt(d.rings.ringLeft) : 0;
    DrawTileColumns(d, dc, first, 0, d.layout.V);
  }
  DrawStripBorders(d, dc);
}

void DrawStripBorders(PlaybackDisplay& d, ui::DC& dc) {
  const DisplayLayout& l = d.layout;
  ui::Pen pen;
  pen.colour = IndexColour(d.modes.grid);
  dc.selectPen(pen);
  int last = -1;
  const auto across = [&](int y) {
    // Where one strip's bottom is the row above the next strip's top, both calls name the same row
    // and it is drawn once.
    if (y == last) return;
    dc.moveTo(0, y);
    dc.lineTo(l.readoutWidth, y);
    if (l.overlapped) {
      dc.moveTo(l.readoutWidth + l.V, y);
      dc.lineTo(l.clientWidth, y);
    }
    last = y;
  };
  for (int i = 0; i < d.strips.strips; ++i) {
    across(d.strips.strip[static_cast<std::size_t>(i)].top - 1);
    across(d.strips.strip[static_cast<std::size_t>(i)].bottom);
  }
  across(l.H - 1);
}

// Leaves the waveform columns alone; DrawGrid covers those.
void ClearWaveformArea(PlaybackDisplay& d, ui::DC& dc) {
  const DisplayLayout& l = d.layout;
  const ui::Brush brush = ui::Brush::solid(IndexColour(d.modes.background));
  dc.fillRect({0, 0, l.readoutWidth, l.H + 1}, brush);
  if (l.scrollBarShown) dc.fillRect({0, l.H, l.clientWidth, l.H + l.textHeight}, brush);
  dc.fillRect({l.readoutWidth + l.V, 0, l.clientWidth, l.H}, brush);
  DrawStatusLineRules(d, dc);
}

void DrawStatusLineRules(PlaybackDisplay& d, ui::DC& dc) {
  const DisplayLayout& l = d.layout;
  if (!l.scrollBarShown) return;
  ui::Pen pen;
  pen.colour = IndexColour(d.modes.statusText);
  dc.selectPen(pen);
  for (int y : {l.H + l.textHeight, l.H + l.textHeight + 4}) {
    dc.moveTo(0, y);
    dc.lineTo(l.readoutWidth, y);
  }
}

// The reverse of the placement in RedrawWaveforms: left column 660, halfW 320 and cursor column 20
// give column 1000, at K = 10 scan 10000, with 4 channels sample 40000. The layout must still be
// the one the rings were filled with.
std::int64_t ComputeCursorOffset(PlaybackDisplay& d) {
  const DisplayLayout& l = d.layout;
  if (!d.rings.allocated) return d.cursor.cursorSample;
  const std::int64_t column = d.rings.columnAt(d.rings.ringLeft) + l.halfW + d.cursor.cursorColumn;
  d.cursor.cursorSample = ScanOfColumn(l, column) * l.channels;
  d.cursor.cursorSubColumn = SubColumnOf(l, column);
  return d.cursor.cursorSample;
}

// The result is relative to the centre, like cursorColumn: the first shown column gives -halfW,
// and scans outside the view fall beyond the half widths.
std::int64_t ViewColumnOf(const PlaybackDisplay& d, std::int64_t scan, int sub) {
  const DisplayLayout& l = d.layout;
  const std::int64_t left = d.rings.allocated ? d.rings.columnAt(d.rings.ringLeft) : 0;
  return ColumnOfScan(l, scan, sub) - left - l.halfW;
}

// Sets the compression and redraws at cursorSample, so the caller must have stored the cursor's
// scan there before. Without rings or a source only the settings and the scroll range change.
void SetCompression(PlaybackDisplay& d, ui::DC& dc, int K, int E) {
  DisplayLayout& l = d.layout;
  const std::int64_t fit = CountScreens(l);
  l.K = std::max(1, K);
  l.E = std::max(1, E);
  UpdateScrollRange(l);
  if (!Ready(d)) return;
  const int realChannels = l.channels;
  if (l.K == fit && l.E == 1) {
    // The saved columns serve only the compression they were built at; otherwise the file is read
    // again.
    if (d.columns.allocated && d.columns.fitCompression == fit) {
      l.fitCompression = static_cast<int>(fit);
      LoadColumnsIntoRing(d.columns, d.rings, realChannels, l.V);
      DrawGrid(d, dc);
      RepaintStrips(d, dc);
      return;
    }
    // Failing to get the buffers costs a warning and the later shortcut, not the view itself.
    const bool saving = d.columns.allocated || AllocColumnBuffers(d.columns, l.W, realChannels) == 0;
    if (!saving) Report(d.warning, kMsgNotEnoughMemoryColumns);
    const std::int64_t wholeColumns = WholeFileColumns(l);
    const CursorState saved = d.cursor;
    // The cursor is lent to RedrawWaveforms to centre the file: 600 columns put column 300 in the
    // middle, so with halfW 320 the view starts at -20. The user's cursor is put back afterwards.
    d.cursor.cursorSample = (wholeColumns / 2) * l.samplesPerColumn;
    d.cursor.cursorSubColumn = 0;
    l.fitCompression = static_cast<int>(fit);
    // The forward path fills the column left of the view, which the saved columns begin with.
    d.rings.scrollDirection = 1;
    RedrawWaveforms(d, dc);
    d.cursor = saved;
    if (saving) {
      // Every position the buffers keep (ringLeft - 1 .. ringLeft + W) is filled first.
      while (d.rings.frontColumn <= d.rings.columnAt(d.rings.ringLeft) + l.W)
        if (FillNextColumn(d.rings, l, *d.source, 1)) break;
      SaveColumnsFromRing(d.columns, d.rings, realChannels);
      // Set after the copy, so the buffers count as valid only once filled; freed buffers hold 0.
      d.columns.fitCompression = static_cast<int>(fit);
      d.columns.savedHalfW = l.halfW;
    }
    return;
  }
  if (FileFitsScreen(l)) {
    const CursorState saved = d.cursor;
    // The file fits at another setting, such as an expansion, so its middle scan is centred in the
    // same way.
    d.cursor.cursorSample = (l.scans() / 2) * l.channels;
    d.cursor.cursorSubColumn = 0;
    RedrawWaveforms(d, dc);
    d.cursor = saved;
  } else {
    RedrawWaveforms(d, dc);
  }
}

void RefreshDisplay(PlaybackDisplay& d, ui::DC& dc) {
  // Must come first, or SetCompression would show the saved columns again instead of reading the
  // data.
  FreeColumnBuffers(d.columns);
  d.layout.fitCompression = 0;
  SetCompression(d, dc, d.layout.K, d.layout.E);
}

}  // namespace kx::pb
