// Sizing, painting, filling and scrolling the playback view.
#include "playback/window/program/view_calls.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <tuple>

#include "playback/display/display_setup.h"
#include "playback/display/raster_modes.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/file_names.h"
#include "playback/window/search/follow_chain.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/placement.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/options/live_link_commands.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/controls.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

constexpr std::int64_t kFillSamplesPerTurn = 0x20000;
constexpr PbString kNotEnoughMemoryChannels = static_cast<PbString>(67);
constexpr int kLineStep = 16;  // columns of a line scroll (1 with Shift)
constexpr int kPageOverlap = 16;  // columns of the last screen a page keeps in view

bool Ready(const PlaybackProgram& p) { return p.fileOpen && p.display.rings.allocated && p.display.source; }

void PlaceScrollBars(PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  if (p.scrollBar) {
    const bool shown = p.fileOpen && l.scrollBarShown;
    ui::MoveWindow(p.scrollBar, l.readoutWidth, l.H + l.textHeight, l.clientWidth - l.readoutWidth + 1,
                   shown ? l.scrollBarHeight : 0, true);
    ui::ShowWindow(p.scrollBar, shown ? ui::SW_SHOWNORMAL : ui::SW_HIDE);
  }
  PlaceSpectrumScrollBar(p);  // shown only with a spectrum
}

void UpdateThumb(PlaybackProgram& p) {
  if (!p.scrollBar) return;
  const DisplayLayout& l = p.display.layout;
  ui::SetScrollRange(p.scrollBar, ui::SB_CTL, 0, l.scrollRange, false);
  ui::SetScrollPos(p.scrollBar, ui::SB_CTL, UpdateScrollPos(l, p.display.cursor), true);
  // The whole file on the screen leaves nothing to scroll: the bar's arrows are off.
  ui::EnableWindow(p.scrollBar, !p.fileOpen || !FileFitsScreen(l));
}

// Rebuilds the view from the file at the cursor, or the whole-file view when it fits.
void RebuildView(PlaybackProgram& p, ui::DC& dc) {
  PlaybackDisplay& d = p.display;
  ClearWaveformArea(d, dc);
  DrawGrid(d, dc);
  const int whole = static_cast<int>(CountScreens(d.layout));
  if (d.layout.K >= whole && d.layout.E == 1) {
    SetCompression(d, dc, whole, 1);
    p.continuousFill = false;
  } else {
    RedrawWaveforms(d, dc);
    p.continuousFill = true;
  }
  DrawStripBorders(d, dc);
  // The label column was cleared with the waveform area: the labels and readouts come back.
  DrawStripReadouts(p, dc);
  p.cursorLinesDrawn = 0;
}

int LineX(const PlaybackProgram& p, int column) {
  const DisplayLayout& l = p.display.layout;
  return l.readoutWidth + l.halfW + column;
}

}  // namespace

void StopAutoscroll(PlaybackProgram& p, ui::HWND window) {
  if (p.autoscroll == 0) return;
  ui::KillTimer(window, kAutoscrollTimer);
  p.autoscroll = 0;
}

std::int64_t CursorScan(const PlaybackProgram& p) {
  return p.display.cursor.cursorSample / std::max(1, p.display.layout.channels);
}

std::int64_t EndScan(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  if (FileFitsScreen(l) && l.E == 1) return (WholeFileColumns(l) - 1) * l.K;
  return std::max<std::int64_t>(0, l.lastScan);
}

void ResizeView(PlaybackProgram& p, ui::HWND window) {
  if (p.startedMinimized && p.placementState != 0) {
    p.startedMinimized = false;
    PlaceMainWindow(p, window);
    return;
  }
  PlaybackDisplay& d = p.display;
  DisplayLayout& l = d.layout;
  if (d.rings.allocated) ComputeCursorOffset(d);
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  const int previousV = l.V;
  l.scrollBarHeight = p.metrics.scrollHeight;
  ComputeClientLayout(l, client.width(), client.height());
  PlaceScrollBars(p);
  FitXyMap(p);
  if (!p.fileOpen || p.placing || l.W <= l.reserve) return;

  // The limit lines on the old edges stay on the new ones. At the first layout there are no old
  // edges: the lines an opened file kept stay where they are, within the screen.
  const int oldHalf = previousV > 0 ? (previousV + 1) / 2 : std::numeric_limits<int>::max();
  DataFileHeader h = p.header();
  std::vector<ChannelRecord> records = p.records();
  if (ClampScalesToStripArea(records, d.displayedChannels(), l.H)) p.storeRecords(records);
  ApplyStripScales(d, h, records);
  p.storeHeader(h);
  UpdateScrollRange(l);
  // The same for the set the other view keeps.
  const auto toNewEdges = [&](int& left, int& right) {
    if (left <= -oldHalf) left = -l.halfW;
    if (right >= oldHalf - 1) right = l.halfW - 1;
  };
  toNewEdges(d.cursor.leftLimit, d.cursor.rightLimit);
  toNewEdges(p.otherViewLines.left, p.otherViewLines.right);
  ClampLimitColumns(d.cursor, l.halfW);
  if (p.selectedSlot >= d.strips.slots) p.selectedSlot = -1;

  // The largest expansion whose columns stay addressable.
  const std::int64_t scans = std::max<std::int64_t>(1, l.scans());
  const int largest = static_cast<int>(std::clamp<std::int64_t>((0x7FFFFFFDll - 3ll * l.W) / scans, 1, 10));
  if (l.E > largest) {
    l.E = largest;
    d.cursor.cursorSubColumn = largest / 2;
    UpdateScrollRange(l);
  }

  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  if (d.rings.allocated && p.allocatedW == l.W && p.allocatedH == l.H) {
    ui::InvalidateRect(window, nullptr, false);
  } else {
    FreeColumnBuffers(d.columns);
    l.fitCompression = 0;
    d.outOfMemory = [](int) {};
    const int allocResult = AllocDisplay(d);
    if (allocResult != 0) FailOutOfMemory(kNotEnoughMemoryChannels);
    p.allocatedW = l.W;
    p.allocatedH = l.H;
    if (l.H < 2) {
      p.selectedSlot = -1;
      UpdateMenuState(p);
    }
    if (p.placementState == -1) p.placementState = 0;
    RebuildView(p, *dc);
    ui::InvalidateRect(window, nullptr, false);
  }
  ui::ReleaseDC(window, dc);
  UpdateThumb(p);
  if (p.followMode && p.edition->FollowsAtStart(p.file) && !p.followStarted) {
    p.followStarted = true;
    if (ui::SetTimer(window, kAutoscrollTimer, static_cast<ui::UINT>(p.autoscrollInterval)) == 0) {
      MessageById(window, static_cast<PbString>(120));
    } else {
      p.autoscroll = 1;
      ScrollMainView(p, window, static_cast<int>(ui::SB_LINEDOWN), 0);
    }
  }
}

void PaintView(PlaybackProgram& p, ui::HWND window) {
  ui::PAINTSTRUCT ps;
  ui::DC* dc = ui::BeginPaint(window, &ps);
  if (dc == nullptr) return;
  PlaybackDisplay& d = p.display;
  const ui::Brush background = ui::Brush::solid(IndexColour(d.modes.background));
  if (p.busy) {
    ui::UnionRect(&p.collected, p.collected, ps.rcPaint);
  } else if (Ready(p)) {
    dc->fillRect({ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}, background);
    const DisplayLayout& l = d.layout;
    if (l.H > 1) {
      DrawGrid(d, *dc);
      RepaintStrips(d, *dc);
      DrawStripBorders(d, *dc);
      DrawStripReadouts(p, *dc);
    }
    DrawStatusLineRules(d, *dc);
    PaintSpectrumPane(p, *dc);
    PaintXyPane(p, *dc);
    p.cursorLinesDrawn = 0;
    ui::EndPaint(window, &ps);
    ToggleCursorLines(p, window, 7);
    DrawStatusText(p, window);
    return;
  } else {
    // Without a file the window shows the background of the palette last used.
    PlaceScrollBars(p);
    dc->fillRect({ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}, background);
  }
  ui::EndPaint(window, &ps);
}

namespace {

// The ring positions a long operation moves, on either side of the save.
auto RingPositions(DisplayRings& r) {
  return std::tie(r.scrollDirection, r.ringLeft, r.ringRight, r.fillFront, r.fillBack, r.frontColumn, r.backColumn,
                  r.readerSample, r.repeatCount);
}
auto SavedPositions(HeldView& v) {
  return std::tie(v.scrollDirection, v.ringLeft, v.ringRight, v.fillFront, v.fillBack, v.frontColumn, v.backColumn,
                  v.readerSample, v.repeatCount);
}

}  // namespace

void SaveViewState(PlaybackProgram& p) {
  SavedPositions(p.savedView) = RingPositions(p.display.rings);
  if (p.stepper) p.savedView.reader = p.stepper->state();
  p.busy = true;
  p.collected = ui::RECT{};
}

void RestoreViewState(PlaybackProgram& p, ui::HWND window) {
  RingPositions(p.display.rings) = SavedPositions(p.savedView);
  if (p.stepper) p.stepper->state() = p.savedView.reader;
  p.busy = false;
  if (p.collected.right > p.collected.left && p.collected.bottom > p.collected.top)
    ui::InvalidateRect(window, &p.collected, false);
  p.collected = ui::RECT{};
}

void ContinueFill(PlaybackProgram& p) {
  if (!Ready(p)) {
    p.continuousFill = false;
    return;
  }
  PlaybackDisplay& d = p.display;
  const std::int64_t perColumn = std::int64_t{d.layout.K} * std::max(1, d.layout.channels);
  std::int64_t read = 0;
  p.continuousFill = false;
  while (read < kFillSamplesPerTurn) {
    if (FillNextColumn(d.rings, d.layout, *d.source, d.rings.scrollDirection) > 0) return;
    read += perColumn;
  }
  p.continuousFill = true;
}

int ScrollMainView(PlaybackProgram& p, ui::HWND window, int code, int thumb) {
  if (!Ready(p)) return 0;
  p.spectrum.paneFocus = false;  // the keys act on the waveforms again
  PlaybackDisplay& d = p.display;
  const DisplayLayout& l = d.layout;
  if (FileFitsScreen(l)) {
    // Follow mode keeps going at the end of a recording that fits the screen.
    if (p.followMode && code == ui::SB_LINEDOWN) AutoscrollAtEnd(p, window);
    return 0;
  }
  const int step = p.shiftHeld ? 1 : kLineStep;
  int columns = 0;
  switch (code) {
    case ui::SB_LINEUP: columns = -step; break;
    case ui::SB_LINEDOWN: columns = step; break;
    // The visible columns V already leave out the label column.
    case ui::SB_PAGEUP: columns = -std::max(1, l.V - kPageOverlap); break;
    case ui::SB_PAGEDOWN: columns = std::max(1, l.V - kPageOverlap); break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: {
      // While the thumb is dragged the live field shows plain times; the user's kind comes back
      // when it is let go.
      ViewState& v = p.file.view;
      if (code == ui::SB_THUMBTRACK && !p.thumbTracking) {
        p.thumbTracking = true;
        p.trackedLiveMode = v.liveDisplayMode;
        v.liveDisplayMode = 0;
      } else if (code == ui::SB_THUMBPOSITION && p.thumbTracking) {
        p.thumbTracking = false;
        v.liveDisplayMode = p.trackedLiveMode;
      }
      ComputeCursorOffset(d);
      // The cursor's column counted from the view's first column.
      const std::int64_t fromLeft = l.halfW + d.cursor.cursorColumn;
      std::int64_t scan = 0;
      int sub = -1;
      if (thumb <= 0 || thumb >= l.scrollRange) {
        // The ends of the bar show the first and the last column of the data exactly, every copy
        // of an expanded scan included, whatever the bar's range was scaled down to.
        const std::int64_t lastColumn = l.E > 1 ? l.scans() * l.E - 1 : WholeFileColumns(l) - 1;
        const std::int64_t column = thumb <= 0 ? fromLeft : lastColumn - (l.V - 1 - fromLeft);
        scan = ScanOfColumn(l, column);
        sub = SubColumnOf(l, column);
      } else if (l.E > 1) {
        scan = ((std::int64_t{thumb} << l.scrollShift) + fromLeft) / l.E;
      } else {
        scan = (std::int64_t{thumb} << l.scrollShift) + fromLeft * l.K;
      }
      GoToSyncPosition(p, window, std::clamp<std::int64_t>(scan, 0, std::max<std::int64_t>(0, l.lastScan)), sub);
      return 0;
    }
    default: return 0;
  }
  ComputeCursorOffset(d);
  // Not beyond the data's ends: the cursor's scan stays within the file.
  const std::int64_t perColumn = std::max(1, l.K), copies = std::max(1, l.E);
  const std::int64_t cursor = CursorScan(p);
  if (columns < 0) columns = static_cast<int>(std::max<std::int64_t>(columns, -(cursor * copies / perColumn)));
  if (columns > 0)
    columns = static_cast<int>(std::min<std::int64_t>(columns, std::max<std::int64_t>(0, l.lastScan - cursor) * copies / perColumn));
  if (columns == 0) {
    if (code == ui::SB_LINEDOWN) {
      AutoscrollAtEnd(p, window);
    } else if (p.autoscroll != 0) {
      ui::KillTimer(window, kAutoscrollTimer);
      p.autoscroll = 0;
    }
    return 0;
  }
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return 0;
  ScrollView(d, *dc, columns < 0 ? -1 : 1, std::abs(columns));
  DrawStripBorders(d, *dc);
  ui::ReleaseDC(window, dc);
  ComputeCursorOffset(d);
  ToggleCursorLines(p, window, 7);
  DrawStatusText(p, window);
  UpdateThumb(p);
  return 0;
}

void SetViewCompression(PlaybackProgram& p, ui::HWND window, int K, int E) {
  PlaybackDisplay& d = p.display;
  const DisplayLayout& l = d.layout;
  const bool wasWhole = FileFitsScreen(l) && l.E == 1;
  const bool toWhole = K == CountScreens(l) && E == 1;
  if (l.paneSixteenths > 0 && wasWhole != toWhole) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    CursorState& c = d.cursor;
    const XyLines shown{c.cursorColumn, c.leftLimit, c.rightLimit, p.mouse.activeLine};
    const XyLines& kept = p.otherViewLines;
    c.cursorColumn = kept.cursor;
    c.leftLimit = kept.left;
    c.rightLimit = kept.right;
    p.mouse.activeLine = kept.active;
    p.otherViewLines = shown;
    ClampLimitColumns(c, l.halfW);
  }
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  SetCompression(d, *dc, K, E);
  ui::ReleaseDC(window, dc);
}

void ToggleCursorLines(PlaybackProgram& p, ui::HWND window, unsigned mask) {
  if (!Ready(p) || mask == 0) return;
  const DisplayLayout& l = p.display.layout;
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  const int saved = dc->setROP2(ui::R2_NOT);
  const CursorState& c = p.display.cursor;
  const int columns[3] = {c.cursorColumn, c.leftLimit, c.rightLimit};
  for (int i = 0; i < 3; ++i) {
    if (!(mask & (1u << i))) continue;
    // The limit lines show only with a lower pane; the cursor only with the Data Cursor on.
    if (i > 0 && l.paneSixteenths == 0) continue;
    if (i == 0 && !p.dataCursor) continue;
    const int x = LineX(p, columns[i]);
    dc->moveTo(x, 0);
    dc->lineTo(x, l.H);
    p.cursorLinesDrawn ^= (1u << i);
  }
  dc->setROP2(saved);
  ui::ReleaseDC(window, dc);
  SyncXyPane(p, window);
}

void MoveCursorToColumn(PlaybackProgram& p, ui::HWND window, int c) {
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  p.display.cursor.cursorColumn = c;
  ToggleCursorLines(p, window, 7);
  ComputeCursorOffset(p.display);
  DrawStatusText(p, window);
}

std::string ShownStatusLine(PlaybackProgram& p) {
  std::string text = WithSpectrumReadouts(p, StatusLineFor(p));
  PlaceXyReadouts(p, text);
  return text;
}

void DrawStatusText(PlaybackProgram& p, ui::HWND window) {
  if (!Ready(p)) return;
  const DisplayLayout& l = p.display.layout;
  if (l.H < 1) return;
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  const std::string text = ShownStatusLine(p);
  const ui::Brush background = ui::Brush::solid(IndexColour(p.display.modes.background));
  // The status line runs from the window's left edge, one character cell per column.
  dc->fillRect({0, l.H, l.clientWidth, l.H + l.textHeight}, background);
  // An inactive sync follower shows its status line in swapped colours.
  const bool swapped = p.syncState < 0;
  dc->setTextColor(IndexColour(swapped ? p.display.modes.background : p.display.modes.statusText));
  dc->setBkColor(IndexColour(swapped ? p.display.modes.statusText : p.display.modes.background));
  dc->selectFont(p.statusFont);
  dc->textOut(0, l.H, text);
  DrawValueReadouts(p, *dc);
  ui::ReleaseDC(window, dc);
  PublishLiveView(p);
}

void GoToSyncPosition(PlaybackProgram& p, ui::HWND window, std::int64_t scan, int subColumn) {
  if (!Ready(p)) return;
  PlaybackDisplay& d = p.display;
  const std::int64_t n = std::max(1, d.layout.channels);
  if (FileFitsScreen(d.layout)) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn & 1);
    d.cursor.cursorSample = scan * n;
    d.cursor.cursorSubColumn = subColumn >= 0 ? std::min(subColumn, d.layout.E - 1) : d.layout.E / 2;
    // The line goes to the column that shows the scan (and the copy of a stretched scan).
    d.cursor.cursorColumn = static_cast<int>(ViewColumnOf(d, scan, d.cursor.cursorSubColumn));
    ClampLimitColumns(d.cursor, d.layout.halfW);
    ToggleCursorLines(p, window, 1);
  } else {
    d.cursor.cursorSample = scan * n;
    d.cursor.cursorSubColumn = subColumn >= 0 ? std::min(subColumn, d.layout.E - 1) : d.layout.E / 2;
    if (d.layout.W > 0) {
      ui::DC* dc = ui::GetDC(window);
      if (dc == nullptr) return;
      RebuildView(p, *dc);
      ui::ReleaseDC(window, dc);
      ToggleCursorLines(p, window, 7);
    }
  }
  DrawStatusText(p, window);
  UpdateThumb(p);
}

int GetValueAtCursor(PlaybackProgram& p, int channel) {
  PlaybackDisplay& d = p.display;
  if (!p.dataCursor) {
    // No data cursor: the readouts show the value at the strip's centre line.
    auto index = static_cast<unsigned>(channel) & 0xFF;
    if (index >= p.file.N) {
      if (index != p.file.R + 1 || !d.strips.transformInSlot1) return 0;
      index = p.file.N;
    }
    return BaselineValue(d.scales.baselineOffset[index], d.strips.stripHeight % 2 == 1, d.scales.pixelScale[index]);
  }
  if (!d.rings.allocated) return 0;
  const DisplayLayout& l = d.layout;
  const int column = d.rings.wrap(std::int64_t{d.rings.ringLeft} + l.halfW + d.cursor.cursorColumn);
  return GetDisplayedValue(RingTargetOf(d.rings), static_cast<unsigned>(channel), column, p.file.N, p.file.R,
                           d.strips.transformInSlot1, l.K, p.file.view.columnMethod);
}

}  // namespace kx::pb
