// The XY pane's size, trace, crosshair, painting and readouts in the window.
#include "playback/window/xy/xy_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/marks/readout_text.h"
#include "playback/text/number_text.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/xy/xy_axis_labels.h"
#include "playback/window/xy/xy_commands.h"
#include "playback/xy/xy_columns.h"
#include "playback/xy/xy_painter.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Keeps an off-screen pixel map of the XY trace in step with the display and copies it to the
// window. SetXyMode chooses the pane size and FitXyMap makes the map; SyncXyPane and PaintXyPane
// then bring the trace to the limit lines through UpdateTrace, the first plotting only changed
// pixels. Crosshair and filled areas are inverted on the window and never enter the map, so
// crosshairShown and crosshairAt must match what is on screen. Limits and cursor count columns
// from the screen centre, the trace uses absolute display columns, and samples are read by ring
// index.
constexpr int kXyGridPeriod = 400;  // columns of the pane's grid tile

struct PaneSize {
  int width = 0, height = 0;
};

PaneSize PaneSizeOf(const DisplayLayout& l) {
  return {XyPaneWidth(l.clientWidth, l.textHeight, l.readoutWidth), l.paneHeight};
}

// Turns a channel's display settings into whole numbers for the point calculation. An offset of
// -0.25 becomes -4096, and a scale of 1.5 over 500 pixels becomes 750. An unassigned channel
// returns early and no record is read.
XyAxis AxisOf(const PlaybackProgram& p, int channel, int extent) {
  XyAxis a;
  a.assigned = channel >= 0 && channel < static_cast<int>(p.file.N);
  if (!a.assigned) return a;
  const ChannelRecord r = p.file.record(static_cast<unsigned>(channel));
  a.offset = static_cast<int>(std::lround(double{r.displayOffset} * 16384.0));
  a.scale = static_cast<int>(std::lround(extent * double{r.displayScale}));
  return a;
}

// Gathers what decides where a column's point falls: map size, compression, expansion, column
// method, channels and their scaling. UpdateTrace compares it with the stored key, so a new
// setting that moves points must be added here.
XyTraceKey CurrentKey(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  XyTraceKey k;
  k.width = p.xy.map ? p.xy.map->width() : 0;
  k.height = p.xy.map ? p.xy.map->height() : 0;
  k.compression = l.K;
  k.expansion = l.E;
  k.method = p.file.view.columnMethod;
  k.xChannel = XyChannelX(p);
  k.yChannel = XyChannelY(p);
  k.x = AxisOf(p, k.xChannel, k.width);
  k.y = AxisOf(p, k.yChannel, k.height);
  return k;
}

// The absolute display column of screen column 0.
std::int64_t ScreenBase(const PlaybackProgram& p) {
  const DisplayRings& r = p.display.rings;
  return r.columnAt(r.ringLeft);
}

ui::Point PointOfAbsoluteColumn(const PlaybackProgram& p, const XyTraceKey& k, std::int64_t column) {
  const DisplayRings& r = p.display.rings;
  // Converts an absolute column to a ring index by its distance from the left screen column. With
  // ringLeft 10 and screen base 1000, column 1005 lies at 15, wrapped to the ring's length.
  const int index = r.wrap(std::int64_t{r.ringLeft} + (column - ScreenBase(p)));
  const XyValues v = XyValuesAt(r, index, k.xChannel, k.yChannel, k.method);
  return XyPointOf(v.x, v.y, k.x, k.y, k.width, k.height);
}

// The XY point of a drawn column as it was drawn (so that erasing takes off what was drawn).
XyTrace::PointOf CachedPoints(PlaybackProgram& p) {
  // Each point is worked out once, with the key of the last reset, and then reused even if the
  // ring's samples change. The function refers to p, so it must not outlive it.
  return [&p](long column) {
    auto [at, fresh] = p.xy.points.try_emplace(column);
    if (fresh) at->second = PointOfAbsoluteColumn(p, p.xy.key, column);
    return at->second;
  };
}

// Needs a map. Brings the trace in line with the current limits: a changed key or a pending reset
// starts it over, otherwise Redraw works from what is already drawn.
void UpdateTrace(PlaybackProgram& p) {
  XyPaneState& xy = p.xy;
  const DisplayLayout& l = p.display.layout;
  // This is the absolute column of the screen centre, from which limits are counted. With screen
  // base 1000 and half width 320, a left limit of -100 is column 1220.
  const std::int64_t base = ScreenBase(p) + l.halfW;
  const XyLimitColumns lines = XyLimitsWithData(p);
  const long first = static_cast<long>(base + lines.left), last = static_cast<long>(base + lines.right);
  const XyTraceKey key = CurrentKey(p);
  if (xy.resetPending || !(key == xy.key)) {
    // The new key must be stored before Redraw, because CachedPoints computes with it; points
    // cached under the old key would put pixels in the wrong place.
    xy.key = key;
    xy.resetPending = false;
    xy.points.clear();
    xy.trace.Reset(*xy.map, first, last, p.display.rings.scrollDirection);
  }
  xy.trace.Redraw(first, last, CachedPoints(p), *xy.map);
  // Only the drawn columns keep their points.
  if (xy.trace.empty()) {
    xy.points.clear();
  } else {
    // The map is ordered by column, so two range erasures do it: a trace over 1220 to 1500 loses
    // the entries below 1220 and above 1500, and the cache stays as small as the trace.
    xy.points.erase(xy.points.begin(), xy.points.lower_bound(xy.trace.first()));
    xy.points.erase(xy.points.upper_bound(xy.trace.last()), xy.points.end());
  }
}

XyColours ColoursOf(const PlaybackProgram& p) {
  const RasterModes& m = p.display.modes;
  return {IndexColour(m.waveformPen), IndexColour(m.grid), IndexColour(m.background)};
}

void InvertPanePixel(ui::DC& dc, const ui::Rect& pane, int x, int y) {
  if (x < 0 || y < 0 || x >= pane.width() || y >= pane.height()) return;
  dc.invertRect({pane.left + x, pane.top + y, pane.left + x + 1, pane.top + y + 1});
}

// The crosshair: a vertical and a horizontal line through the pixel, inverted (a second drawing
// takes it off); the crossing pixel is inverted once.
void XorCrosshair(ui::DC& dc, const ui::Rect& pane, ui::Point at) {
  if (at.x >= 0 && at.x < pane.width()) dc.invertRect({pane.left + at.x, pane.top, pane.left + at.x + 1, pane.bottom});
  if (at.y >= 0 && at.y < pane.height()) {
    const int y = pane.top + at.y;
    // With width 100 and x = 30 the row is inverted over 0 to 29 and 31 to 99, since the vertical
    // line already has pixel 30. An x left of the pane gives -1 and one right of it gives 100;
    // either way the whole row is inverted in one piece.
    const int split = std::clamp(at.x, -1, pane.width());
    if (split > 0) dc.invertRect({pane.left, y, pane.left + split, y + 1});
    if (split + 1 < pane.width()) dc.invertRect({pane.left + std::max(split + 1, 0), y, pane.right, y + 1});
  }
}

// Not a plain query: it switches areasShown off when the planes are missing or stale. After a true
// result the planes can be used.
bool OverlayShown(PlaybackProgram& p) {
  XyPaneState& xy = p.xy;
  if (xy.areasShown && (!xy.areas || xy.areas->stale(*xy.map))) xy.areasShown = false;
  return xy.areasShown;
}

void PlotWithOverlay(PlaybackProgram& p, ui::DC& dc, const ui::Rect& area) {
  const ui::Rect pane = XyPaneRect(p);
  PlotXyTrace(dc, {pane.left, pane.top}, *p.xy.map, area, ColoursOf(p), p.display.grid.grid);
  if (!OverlayShown(p)) return;
  const XyAreas& a = *p.xy.areas;
  // The cells are inverted over freshly plotted pixels, so this has to follow PlotXyTrace over the
  // same rectangle; inverting twice without plotting would remove the fill.
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, a.height()); ++y)
    for (int x = std::max(area.left, 0); x < std::min(area.right, a.width()); ++x)
      if (a.cell(x, y) == XyAreas::kFilled) InvertPanePixel(dc, pane, x, y);
}

// Kinds are numbered separately for the two readouts: 8 is TNSLOPE live but 2PSLOPE at the marker.
// Each text is 8 characters wide, so a blank one fully covers an old label.
std::string XyLabel(int kind, bool live) {
  if (live) {
    switch (kind) {
      case 6: return "NEWAREA ";
      case 7: return "LRSLOPE ";
      case 8: return "TNSLOPE ";
      case 9: return "DELTA X ";
      default: return "        ";
    }
  }
  switch (kind) {
    case 6: return "TOTAREA ";
    case 7: return "ADJAREA ";
    case 8: return "2PSLOPE ";
    case 9: return "TNSLOPE ";
    case 10: return "DELTA Y ";
    default: return "        ";
  }
}

std::string XyValueText(const std::optional<double>& v) {
  // A missing, infinite, NaN or too large value shows the overflow field, so callers can pass a
  // failed measurement as it is.
  if (!v || !std::isfinite(*v) || std::fabs(*v) >= kOverflowSentinel) return std::string(kFieldOverflowed) + " ";
  return FormatExponent(*v, 10);
}

// Overwrites part of the line, first padding it with blanks: 8 characters at column 10 of a
// 5-character line make it 18 long.
void PlaceAt(std::string& line, std::size_t column, const std::string& text) {
  if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
  line.replace(column, text.size(), text);
}

}  // namespace

int XyChannelX(const PlaybackProgram& p) { return p.display.strips.slotChannel[0]; }
// With a single strip there is no Y channel; -1 makes AxisOf and the channel checks treat it as
// unassigned.
int XyChannelY(const PlaybackProgram& p) { return p.display.strips.slots > 1 ? p.display.strips.slotChannel[1] : -1; }

// The guard for the drawing and command code: once it is true, the map can be dereferenced and the
// rings read.
bool XyPaneActive(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  return p.fileOpen && l.paneSixteenths > 0 && l.paneHeight > 0 && p.xy.map != nullptr && p.display.rings.allocated &&
         !SpectrumShown(p);  // a spectrum takes the lower pane while it is shown
}

// In client coordinates. The plot starts at readoutWidth, which leaves the left margin to the axis
// labels.
ui::Rect XyPaneRect(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const PaneSize s = PaneSizeOf(l);
  return {l.readoutWidth, l.paneTop, l.readoutWidth + s.width, l.paneTop + s.height};
}

// Drops the XY state of the file before, then takes size, active line and limits from the header.
// It makes no map; that is left to FitXyMap once the layout is known.
void RestoreXyPane(PlaybackProgram& p) {
  p.otherViewLines = kLinesAtOpen;
  XyPaneState& xy = p.xy;
  xy.map.reset();
  xy.areas.reset();
  xy.trace = XyTrace{};
  xy.resetPending = true;
  xy.points.clear();
  xy.freeCrosshair.reset();
  xy.crosshairShown = xy.areasShown = xy.paneDrag = false;
  ClearXyReadouts(p);
  const std::uint16_t storage = p.file.field<std::uint16_t>(108);
  const int size = std::min(16, storage & 0x3F);
  p.display.layout.paneSixteenths = size;
  // Without a pane the stored limits and active line are not taken over.
  if (size == 0) return;
  xy.rememberedSize = size;
  const int active = (storage >> 6) & 3;
  p.mouse.activeLine = active > 2 ? 0 : active;
  p.display.cursor.leftLimit = p.file.field<std::int16_t>(60);
  p.display.cursor.rightLimit = p.file.field<std::int16_t>(62);
}

// Makes the map fit the layout. It ends with no map when there is no pane, with the old map when
// the size is unchanged, or with a new one holding only the grid.
void FitXyMap(PlaybackProgram& p) {
  XyPaneState& xy = p.xy;
  const DisplayLayout& l = p.display.layout;
  const PaneSize s = PaneSizeOf(l);
  if (!p.fileOpen || l.paneSixteenths == 0 || s.width <= 0 || s.height <= 0) {
    xy.map.reset();
    xy.areas.reset();
    xy.areasShown = false;
    xy.crosshairShown = false;
    UpdateXyMenuItems(p);
    return;
  }
  if (xy.map && xy.map->width() == s.width && xy.map->height() == s.height) return;
  // The old map goes before the new one is made, so both are not held at once; the areas go too,
  // as their planes have the old size.
  xy.map.reset();
  xy.areas.reset();
  xy.areasShown = false;
  xy.crosshairShown = false;
  xy.resetPending = true;
  const std::size_t bytes = std::size_t(s.width) * std::size_t(s.height) * sizeof(std::uint32_t);
  // A 600 by 200 pane needs 480000 bytes. Above the limit the map stays null, and XyPaneActive
  // then reports no pane.
  if (bytes <= xy.memoryLimit) {
    xy.map = std::make_unique<XyPixelMap>(s.width, s.height);
    // The grid bits from the pane's grid tile, its column 0 on the pane's centre column.
    const ui::Surface tile = BuildPaneTile(s.height, true, true);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // The second addition and modulo bring negative remainders into 0 to 399. In a pane 500
        // wide, x = 0 gives -250 and so tile column 150, while x = 250 gives column 0.
        const int column = ((x - s.width / 2) % kXyGridPeriod + kXyGridPeriod) % kXyGridPeriod;
        if (!tile.bit(column, y)) xy.map->SetGrid(x, y);
      }
    // The grid pixels just set are not a change to copy; a new map reaches the window through a
    // full paint.
    xy.map->TakeDirty();
  }
  UpdateXyMenuItems(p);
}

bool SetXyMode(PlaybackProgram& p, ui::HWND window, int n) {
  XyPaneState& xy = p.xy;
  DisplayLayout& l = p.display.layout;
  CursorState& c = p.display.cursor;
  const int before = l.paneSixteenths;
  // The lines come off while the old layout still holds, so they are erased where they were drawn.
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  // Each size is tried on the live layout, because the pane's width and height follow from it. The
  // layout is therefore set again below with the size finally chosen.
  const XyModeResult size = ChooseXyPaneSize(n, [&](int sixteenths) {
    l.paneSixteenths = sixteenths;
    LayoutWindowParts(l);
    const PaneSize s = PaneSizeOf(l);
    return std::size_t(std::max(s.width, 0)) * std::size_t(std::max(s.height, 0)) * sizeof(std::uint32_t) <=
           xy.memoryLimit;
  });
  l.paneSixteenths = size.sixteenths;
  LayoutWindowParts(l);
  const bool whole = FileFitsScreen(l) && l.E == 1;
  const XyLines now{c.cursorColumn, c.leftLimit, c.rightLimit, p.mouse.activeLine};
  XyLines lines = now;
  // Lines are swapped only when the pane appears or disappears; going from one size to another
  // keeps cursor, limits and active line.
  if (before > 0 && size.sixteenths == 0) {
    lines = xy.lines.Remove(now, whole, l.halfW, whole);
    ClearXyReadouts(p);
  } else if (before == 0 && size.sixteenths > 0) {
    lines = xy.lines.Show(now, whole, l.halfW, whole, false);
  }
  c.cursorColumn = lines.cursor;
  c.leftLimit = lines.left;
  c.rightLimit = lines.right;
  p.mouse.activeLine = lines.active;
  // The free crosshair is kept in pane pixels, which mean another place once the size changes.
  xy.freeCrosshair.reset();
  xy.resetPending = true;
  ResizeView(p, window);
  FitXyMap(p);
  UpdatePaneMenuItems(p);
  ui::InvalidateRect(window, nullptr, false);
  ComputeCursorOffset(p.display);
  PublishLiveView(p);
  return size.lowered;
}

void SyncXyPane(PlaybackProgram& p, ui::HWND window) {
  XyPaneState& xy = p.xy;
  const bool active = XyPaneActive(p);
  // A pane that is no longer active still goes on while a crosshair is on screen, so that it can
  // be taken off.
  if (!active && !xy.crosshairShown) return;
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  const ui::Rect pane = XyPaneRect(p);
  if (xy.crosshairShown) {
    // Inverted at the stored position before any trace pixel changes; moving or repainting first
    // would leave parts of the old lines behind.
    XorCrosshair(*dc, pane, xy.crosshairAt);
    xy.crosshairShown = false;
  }
  if (active) {
    UpdateTrace(p);
    PaintXyChanges(p, *dc);
    // Bit 0 of the drawn cursor lines stands for the crosshair in this pane.
    if (p.cursorLinesDrawn & 1) {
      xy.crosshairAt = XyCrosshairTarget(p);
      XorCrosshair(*dc, pane, xy.crosshairAt);
      xy.crosshairShown = true;
    }
  }
  ui::ReleaseDC(window, dc);
}

void PaintXyChanges(PlaybackProgram& p, ui::DC& dc) {
  XyPaneState& xy = p.xy;
  if (!xy.map) return;
  // Read before OverlayShown, which may clear the flag; the difference between the two shows that
  // the areas have just gone stale.
  const bool overlayBefore = xy.areasShown;
  ui::Rect dirty = xy.map->TakeDirty();
  // Areas that went stale are taken off the screen with a whole repaint.
  if (overlayBefore && !OverlayShown(p)) dirty = {0, 0, xy.map->width(), xy.map->height()};
  if (dirty.isEmpty()) return;
  const ui::Rect pane = XyPaneRect(p);
  // The crosshair is taken off around the plotting. Fresh pixels would lose their inversion, and
  // the next toggle would then draw a line there in place of removing one.
  if (xy.crosshairShown) XorCrosshair(dc, pane, xy.crosshairAt);
  PlotWithOverlay(p, dc, dirty);
  if (xy.crosshairShown) XorCrosshair(dc, pane, xy.crosshairAt);
}

void PaintXyPane(PlaybackProgram& p, ui::DC& dc) {
  XyPaneState& xy = p.xy;
  // A full paint covers any inverted lines, so the flag is cleared without inverting; drawing the
  // crosshair again is left to the next SyncXyPane.
  xy.crosshairShown = false;
  if (!XyPaneActive(p)) return;
  const DisplayLayout& l = p.display.layout;
  dc.fillRect({0, l.paneTop, l.clientWidth, l.paneTop + l.paneHeight},
              ui::Brush::solid(IndexColour(p.display.modes.background)));
  UpdateTrace(p);
  // The change record is emptied because the whole map is plotted next; otherwise the next sync
  // would copy the same pixels again.
  xy.map->TakeDirty();
  PlotWithOverlay(p, dc, {0, 0, xy.map->width(), xy.map->height()});
  DrawXyAxisLabels(p, dc);
}

void ToggleLimitChord(PlaybackProgram& p) {
  if (!XyPaneActive(p)) return;
  p.xy.trace.ShowLimitChord(!p.xy.trace.chordShown(), CachedPoints(p), *p.xy.map);
}

std::int64_t CursorAbsoluteColumn(const PlaybackProgram& p) {
  return ScreenBase(p) + p.display.layout.halfW + p.display.cursor.cursorColumn;
}

// Narrows the limits to columns that hold data. With the centre at column 1320, data from 1200 to
// 1500 and limits -300 and 100, the result is -120 to 100. No data, or limits that miss it, give
// an empty range.
XyLimitColumns XyLimitsWithData(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const CursorState& c = p.display.cursor;
  const XyColumnRange data = ColumnsWithData(l, l.totalSampleWords / std::max(1, l.channels));
  if (data.empty()) return {};
  const std::int64_t base = ScreenBase(p) + l.halfW;
  const std::int64_t left = std::max<std::int64_t>(c.leftLimit, data.first - base);
  const std::int64_t right = std::min<std::int64_t>(c.rightLimit, data.last - base);
  if (left > right) return {};
  return {static_cast<long>(left), static_cast<long>(right)};
}

std::int64_t XyCrosshairColumn(PlaybackProgram& p) {
  // Must come before the freeCrosshair test, as it drops a free crosshair that no longer belongs
  // to the cursor's column.
  const ui::Point at = XyCrosshairTarget(p);
  const CursorState& c = p.display.cursor;
  if (!p.xy.freeCrosshair) return CursorAbsoluteColumn(p);
  const XyLimitColumns lines = XyLimitsWithData(p);
  long best = c.cursorColumn;
  std::int64_t bestDistance = INT64_MAX;
  for (long column = lines.left; column <= lines.right; ++column) {
    const ui::Point q = XyPointOfScreenColumn(p, column);
    const std::int64_t dx = q.x - at.x, dy = q.y - at.y;
    const std::int64_t distance = dx * dx + dy * dy;
    // Squared distances are enough for comparing. On a tie the column nearer the cursor wins: with
    // the cursor at 12, columns 10 and 30 equally far from the crosshair give 10.
    if (distance < bestDistance ||
        (distance == bestDistance && std::abs(column - c.cursorColumn) < std::abs(best - c.cursorColumn))) {
      best = column;
      bestDistance = distance;
    }
  }
  return ScreenBase(p) + p.display.layout.halfW + best;
}

ui::Point XyPointOfScreenColumn(const PlaybackProgram& p, long column) {
  // Uses the settings as they are now, not the trace's cached points, so it can be called before
  // the trace is updated.
  return PointOfAbsoluteColumn(p, CurrentKey(p), ScreenBase(p) + p.display.layout.halfW + column);
}

ui::Point XyCrosshairTarget(PlaybackProgram& p) {
  XyPaneState& xy = p.xy;
  // The comparison is by absolute column, so scrolling the display ends a free crosshair just as
  // moving the cursor does.
  if (xy.freeCrosshair && xy.freeCursorColumn == CursorAbsoluteColumn(p)) return *xy.freeCrosshair;
  xy.freeCrosshair.reset();
  return XyPointOfScreenColumn(p, p.display.cursor.cursorColumn);
}

std::vector<XyValues> XyColumnsBetween(const PlaybackProgram& p, long first, long last, int step) {
  std::vector<XyValues> out;
  const DisplayRings& r = p.display.rings;
  const unsigned method = p.file.view.columnMethod;
  // A step below 1 counts as 1, so the loop ends. The last column is read only if the step lands
  // on it: 0 to 10 by 4 reads 0, 4 and 8. A first above last gives an empty list.
  for (long c = first; c <= last; c += std::max(step, 1)) {
    const int index = r.wrap(std::int64_t{r.ringLeft} + p.display.layout.halfW + c);
    out.push_back(XyValuesAt(r, index, XyChannelX(p), XyChannelY(p), method));
  }
  return out;
}

// A negative kind leaves that part of the line as the caller filled it, so ordinary readouts stay
// visible until an XY measurement sets a kind.
void PlaceXyReadouts(const PlaybackProgram& p, std::string& line) {
  if (p.xy.live.kind >= 0) {
    PlaceAt(line, kStatusLiveColumn, XyValueText(p.xy.live.value));
    PlaceAt(line, kStatusLiveLabelColumn, XyLabel(p.xy.live.kind, true));
  }
  if (p.xy.marker.kind >= 0) {
    PlaceAt(line, kStatusMarkerColumn, XyValueText(p.xy.marker.value));
    PlaceAt(line, kStatusMarkerLabelColumn, XyLabel(p.xy.marker.kind, false));
  }
}

void ClearXyReadouts(PlaybackProgram& p) {
  p.xy.live = {};
  p.xy.marker = {};
}

}  // namespace kx::pb
