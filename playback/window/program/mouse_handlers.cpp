// Mouse presses, moves and releases of the playback window.
#include "playback/window/program/mouse_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "playback/display/display_setup.h"
#include "playback/window/calibration/calibration_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/spectrum/spectrum_input.h"
#include "playback/window/xy/xy_commands.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Turns mouse input into strip selection, zooms, waveform shifts, cursor and limit line moves, and
// pane resizing. A press chooses a drag mode from the zone it lands in and records it in p.mouse,
// moves redraw that mode's feedback, and the release ends the mode, gives up the capture and
// applies the result. Frames and the split bar are drawn by inverting pixels, so each must be
// drawn again at exactly its old position before it moves or disappears. Scale changes work on a
// copy of the channel records, stored back only when something changed. The functions at the end
// find the columns a command covers and the extremes within them.
constexpr int kSplitGripRows = 5;

// The row and column boundaries that the handlers test a mouse position against, taken afresh from
// the layout for every event.
struct Zones {
  int H, textHeight, margin, paneTop, clientHeight, clientWidth;
};

Zones ZonesOf(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  // Without an open pane, paneTop equals the client height, so no row inside the window counts as
  // being in the pane.
  return {l.H, l.textHeight, l.readoutWidth, l.paneSixteenths > 0 ? l.paneTop : l.clientHeight, l.clientHeight,
          l.clientWidth};
}

// A drag may run in any direction, so its two corners are put in order before the frame is drawn
// or stored.
ui::RECT Normalised(ui::POINT a, ui::POINT b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Exclusive-or outline of the frame (a second drawing takes it off).
void DrawFrame(ui::HWND window, const ui::RECT& r) {
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  // The previous drawing mode is put back before the DC is released, so later drawing isn't
  // inverted as well.
  const int saved = dc->setROP2(ui::R2_NOT);
  dc->moveTo(r.left, r.top);
  dc->lineTo(r.right, r.top);
  dc->lineTo(r.right, r.bottom);
  dc->lineTo(r.left, r.bottom);
  dc->lineTo(r.left, r.top);
  dc->setROP2(saved);
  ui::ReleaseDC(window, dc);
}

// The 3-row inverted bar of the split line.
void DrawSplitBar(const PlaybackProgram& p, ui::HWND window, int row) {
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  dc->invertRect({0, row, p.display.layout.clientWidth, row + 3});
  ui::ReleaseDC(window, dc);
}

// Takes the last strip whose top is at or above y, so a gap below a strip belongs to that strip
// and rows above the first strip count as strip 0. Overlapped strips hold two slots, the even one
// in the left margin and the odd one in the right: strip 1 clicked in the right margin gives slot
// 3.
int StripUnder(const PlaybackProgram& p, int x, int y) {
  const StripLayout& s = p.display.strips;
  int strip = s.strips - 1;
  for (int i = 0; i < s.strips; ++i) {
    if (s.strip[static_cast<std::size_t>(i)].top > y) {
      strip = i - 1;
      break;
    }
  }
  strip = std::max(0, strip);
  if (s.overlapped) return 2 * strip + (x >= p.display.layout.readoutWidth ? 1 : 0);
  return strip;
}

void EndDrags(PlaybackProgram& p, ui::HWND window, int x, int y) {
  MouseState& m = p.mouse;
  if (m.lineDrag || p.spectrum.paneDrag != 0) {
    // Finished as if the left button had been let go here, so the line or spectrum drag keeps its
    // result. A rectangle in progress is simply dropped instead, with its frame taken off.
    OnMouseButtonUp(p, window, x, y, false);
  } else if (m.dragKind != 0) {
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    m.dragKind = 0;
    ui::ReleaseCapture();
  }
}

void StartCopyRectangle(PlaybackProgram& p, ui::HWND window, int x, int y) {
  MouseState& m = p.mouse;
  // One drag at a time: the fields below are shared, so starting over another drag would lose the
  // position of its frame.
  if (m.dragKind != 0 || m.lineDrag || m.splitDrag) return;
  ui::SetCapture(window);
  m.copyRect = true;
  m.rightDrag = true;
  m.dragKind = 1;
  // Both corners start at the press, so a click without movement ends as an empty rectangle, which
  // FinishSelection rejects.
  m.frameFirst = m.frameSecond = {x, y};
}

// Zoom of the selected strip's channel by a click in its label margin.
void ZoomStrip(PlaybackProgram& p, ui::HWND window, bool right) {
  const int ch = CommandChannel(p);
  if (ch < 0) return;
  std::vector<ChannelRecord> records = p.records();
  const ChannelRecord& r = records[static_cast<std::size_t>(ch)];
  const int H = p.display.layout.H;
  double scale = r.displayScale, offset = r.displayOffset;
  const MouseState& m = p.mouse;
  const Strip& strip = p.display.strips.strip[static_cast<std::size_t>(p.display.strips.stripOfSlot(p.selectedSlot))];
  // The same press has just hidden a left-button selection, but its coordinates are still in
  // m.selection. A left click enlarges that part to the strip's height; a right click does the
  // reverse and squeezes the whole strip into it. Without a selection the scale changes by a fixed
  // step.
  if (m.selectionJustCleared) {
    // At least one row, because both heights are used as divisors.
    const double hsSel = std::max(1, m.selection.bottom - m.selection.top);
    const double hs = std::max(1, strip.bottom - strip.top);
    const double oldPixel = GetStripPixelScale(p.display.strips, r);
    // A selection 25 rows high in a strip of 100 rows multiplies the scale by 4 on a left click
    // and divides it by 4 on a right click, before clamping.
    const double newScale = ClampChannelScale(right ? scale * hsSel / hs : scale * hs / hsSel, H);
    const double newPixel = (H - 1) * newScale / std::max(1, p.display.strips.strips);
    if (oldPixel == 0 || newPixel == 0) return;
    // value = (baseline - row) / pixel scale - offset
    const double value = right ? (strip.centre - strip.top) / oldPixel - offset
                               : (strip.centre - m.selection.bottom) / oldPixel - offset;
    const double row = right ? m.selection.top : strip.bottom;
    // The same equation solved for the offset. With centre 100, strip bottom 150, selection bottom
    // 120, offset 0 and a pixel scale going from 10 to 40, a left click has value -2 and gets
    // offset (100 - 150) / 40 + 2 = 0.75.
    offset = (strip.centre - row) / newPixel - value;
    scale = newScale;
  } else {
    const std::optional<double> next = DoubledOrHalvedScale(scale, !right, H);
    if (!next) return;
    scale = *next;
  }
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  // Works on the local copy of the records, so a refused change leaves the program's own records
  // untouched.
  const bool changed = ChangeChannelScale(p.display, *dc, records, p.undo, ch, scale, offset);
  ui::ReleaseDC(window, dc);
  if (changed) {
    p.storeRecords(records);
    DrawChannelReadout(p, window, ch);
  }
  UpdateUndoMenuItem(p);
}

// The selected strip's waveform moved by the rows a drag covered.
void ShiftByDrag(PlaybackProgram& p, ui::HWND window, int pixels) {
  // Positive pixels mean upwards: callers pass the press row minus the release row, so a drag from
  // row 120 to row 100 gives 20.
  std::vector<ChannelRecord> records = p.records();
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return;
  if (ShiftSelectedWaveform(p.display, *dc, records, p.undo, p.selectedSlot, pixels)) p.storeRecords(records);
  ui::ReleaseDC(window, dc);
}

void FinishSelection(PlaybackProgram& p, ui::HWND window) {
  MouseState& m = p.mouse;
  const ui::RECT r = Normalised(m.frameFirst, m.frameSecond);
  // Both width and height are needed. A real rectangle keeps the frame already on the screen; a
  // flat one has its frame inverted away and selects nothing.
  if (r.right > r.left && r.bottom > r.top) {
    m.selection = r;
    m.selectionShown = true;
    // Copy is enabled for right-button rectangles only; a left-button selection serves zooming,
    // shifting and the column range.
    if (m.copyRect && p.mainWindow) ui::EnableMenuItem(ui::GetMenu(window), kCmdCopy, ui::MF_BYCOMMAND | ui::MF_ENABLED);
  } else {
    DrawFrame(window, r);
  }
}

}  // namespace

// The pane's height in sixteenths of the usable area, rounded to the nearest by the added 8. With
// startRow 520, client height 800, status row at 500, y 400, and scroll and text rows of 20, the
// area is 760 and the pane 380 rows, giving (6080 + 8) / 760 = 8, half the area.
int SplitPaneSize(int startRow, int clientHeight, int statusTop, int y, int scrollRowHeight, int textHeight) {
  const int area = clientHeight - scrollRowHeight - textHeight;
  if (area <= 0) return 0;
  const int n = ((startRow + clientHeight - statusTop - y - scrollRowHeight - textHeight) * 16 + 8) / area;
  return std::clamp(n, 0, 16);
}

void StartSplitDrag(PlaybackProgram& p, ui::HWND window) {
  MouseState& m = p.mouse;
  ui::SetCapture(window);
  m.splitDrag = true;
  // The bar starts directly below the status row. splitRow must hold the row where the bar is
  // drawn now, since that is where the next move or the release inverts it away.
  m.splitStartRow = m.splitRow = p.display.layout.H + p.display.layout.textHeight;
  DrawSplitBar(p, window, m.splitRow);
}

// Columns count from the middle of the waveform area, from -halfW to halfW - 1. The clamps keep
// left limit <= cursor <= right limit: with the cursor at 50, a left limit dragged to 80 stops at
// 50.
void MoveLimitLine(PlaybackProgram& p, int c) {
  CursorState& cur = p.display.cursor;
  const int hs = p.display.layout.halfW;
  // Without a pane the limits go back to the full width, so they can't hold the cursor in.
  if (p.display.layout.paneSixteenths == 0) {
    cur.leftLimit = -hs;
    cur.rightLimit = hs - 1;
  }
  switch (p.mouse.activeLine) {
    case 1: cur.leftLimit = std::clamp(c, -hs, cur.cursorColumn); break;
    case 2: cur.rightLimit = std::clamp(c, cur.cursorColumn, hs - 1); break;
    default: cur.cursorColumn = std::clamp(c, cur.leftLimit, cur.rightLimit); break;
  }
}

void ClearSelection(PlaybackProgram& p, ui::HWND window) {
  MouseState& m = p.mouse;
  if (!m.selectionShown) return;
  DrawFrame(window, m.selection);
  // Only the flag is reset. The rectangle stays in m.selection, where ZoomStrip still reads it
  // during the same press.
  m.selectionShown = false;
  if (m.copyRect && window) ui::EnableMenuItem(ui::GetMenu(window), kCmdCopy, ui::MF_BYCOMMAND | ui::MF_GRAYED);
}

void RedrawSelectionFrame(PlaybackProgram& p, ui::HWND window) {
  // Meant for after the pixels beneath have been repainted; with the frame still on the screen
  // this would remove it.
  if (p.mouse.selectionShown) DrawFrame(window, p.mouse.selection);
}

// Tries the zones from top to bottom: an existing selection, the margins, the waveforms, the
// status row, the split grip and then the pane. The first zone that takes the press returns.
void OnMouseButton(PlaybackProgram& p, ui::HWND window, ui::WPARAM, int x, int y, bool right) {
  if (!p.fileOpen) return;
  MouseState& m = p.mouse;
  const Zones z = ZonesOf(p);
  m.selectionJustCleared = false;
  if (m.selectionShown) {
    ui::RECT near = m.selection;
    near.left -= 2, near.top -= 2, near.right += 2, near.bottom += 2;
    // A left press in or within 2 pixels of a left-button selection picks it up for moving. Any
    // other press drops the selection and goes on to do its normal work.
    if (!right && !m.copyRect && ui::PtInRect(near, {x, y})) {
      m.movingSelection = true;
      m.frameFirst = {m.selection.left, m.selection.top};
      m.frameSecond = {m.selection.right, m.selection.bottom};
      m.pressPoint = {x, y};
      ui::SetCapture(window);
      return;
    }
    // Remembered until the next press resets it, so a margin click in this same press zooms to the
    // selection instead of by a step.
    m.selectionJustCleared = !m.copyRect;
    ClearSelection(p, window);
  }
  if (y >= z.clientHeight) return;
  m.pressPoint = {x, y};
  const DisplayLayout& l = p.display.layout;
  if (y < z.H) {
    if (x < z.margin || x >= z.margin + l.V) {
      if (right) EndDrags(p, window, x, y);
      p.spectrum.paneFocus = false;
      // A channel number being typed goes to the strip it was started on.
      if (p.typing.state != 0) return;
      const int slot = StripUnder(p, x, y);
      // The first click on another strip just selects it; a click on the strip already selected
      // zooms it.
      if (slot != p.selectedSlot) {
        if (right) {
          StartCopyRectangle(p, window, x, y);
          return;
        }
        p.selectedSlot = slot;
        RedrawChannelLabels(p, window);  // the new strip's label highlighted, the old one's not
        UpdateMenuState(p);
        UpdateUndoMenuItem(p);
      } else {
        ZoomStrip(p, window, right);
      }
      return;
    }
    if (right) {
      StartCopyRectangle(p, window, x, y);
      return;
    }
    if (p.selectedSlot < 0) return;
    const Strip& s = p.display.strips.strip[static_cast<std::size_t>(p.display.strips.stripOfSlot(p.selectedSlot))];
    // A press in the gap outside the selected strip starts nothing, so the left-button drag begins
    // inside the strip it will act on.
    if (y < s.top || y > s.bottom) return;
    ui::SetCapture(window);
    m.copyRect = false;
    m.rightDrag = false;
    // The sign tells the drags apart: -1 is a horizontal line across the whole waveform width, 1 a
    // rectangle, and 0 means no drag.
    m.dragKind = p.shiftHeld ? -1 : 1;
    m.frameFirst = {p.shiftHeld ? z.margin : x, y};
    m.frameSecond = {p.shiftHeld ? z.margin + l.V : x, y};
    if (p.shiftHeld) DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    return;
  }
  if (y < z.H + z.textHeight) {
    // Kept for the release, which must tell a click that switched the Data Cursor on from one that
    // should switch it off.
    m.dataCursorBefore = p.dataCursor;
    if (!p.dataCursor) p.dataCursor = true;
    // The lines come off at their old columns before any position changes, and go on again once
    // the new positions are set.
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    const CursorState& c = p.display.cursor;
    if (!right) {
      const int col = x - l.halfW - z.margin;
      m.activeLine = 0;
      if (l.paneSixteenths > 0) {
        // Picks the line nearest to the press, with the cursor winning a tie. Where a limit lies
        // on the cursor, the side of the press decides: with both at 0, a press at column -5 takes
        // the left limit. As the limits enclose the cursor, the two tests below can't both hold.
        const int dc = std::abs(col - c.cursorColumn);
        if (std::abs(col - c.leftLimit) < dc || (c.leftLimit == c.cursorColumn && col < c.cursorColumn)) m.activeLine = 1;
        if (std::abs(col - c.rightLimit) < dc || (c.rightLimit == c.cursorColumn && col > c.cursorColumn)) m.activeLine = 2;
      }
      // Taken before the line jumps to the press, so the release sees a difference even when the
      // button went down and up on one spot away from the line.
      m.lineColumnAtPress = m.activeLine == 0 ? c.cursorColumn : (m.activeLine == 1 ? c.leftLimit : c.rightLimit);
      MoveLimitLine(p, col);
      m.lineDrag = true;
      ui::SetCapture(window);
    } else {
      EndDrags(p, window, x, y);
      CursorState& cur = p.display.cursor;
      // A right press brings the cursor to the middle column, or to the nearer limit if the middle
      // lies outside them: a left limit of 30 gives 30.
      cur.cursorColumn = std::min(std::max(0, cur.leftLimit), cur.rightLimit);
      p.spectrum.paneFocus = false;
    }
    ClearXyReadouts(p);  // the user's live and marker kinds again
    ToggleCursorLines(p, window, 7);
    DrawStatusText(p, window);
    return;
  }
  if (y < z.H + z.textHeight + kSplitGripRows && x < z.margin && !right) {
    StartSplitDrag(p, window);
    return;
  }
  // The spectrum is asked first and the XY pane next; whichever reports the press as its own ends
  // the handling.
  if (y >= z.paneTop && !right && OnSpectrumPanePress(p, window, x, y)) return;
  if (y >= z.paneTop && !right && OnXyPanePress(p, window, x, y)) return;
  if (y >= z.paneTop && right) StartCopyRectangle(p, window, x, y);
}

void OnMouseMove(PlaybackProgram& p, ui::HWND window, int x, int y) {
  MouseState& m = p.mouse;
  const Zones z = ZonesOf(p);
  const bool overGrip = y >= z.H + z.textHeight && y < z.H + z.textHeight + kSplitGripRows && x < z.margin;
  ui::SetCursor(m.splitDrag || overGrip ? ui::LoadCursor("splitver") : ui::LoadCursor(ui::IDC_ARROW));
  if (m.splitDrag) {
    DrawSplitBar(p, window, m.splitRow);
    // The bar is 3 rows high, so its top stops 3 rows above the bottom of the client area.
    m.splitRow = std::clamp(y, 0, std::max(0, z.clientHeight - 3));
    DrawSplitBar(p, window, m.splitRow);
  } else if (p.spectrum.paneDrag != 0) {
    OnSpectrumPaneMove(p, window, x, y);
  } else if (p.xy.paneDrag) {
    OnXyPaneMove(p, window, x, y);
  } else if (m.lineDrag) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    MoveLimitLine(p, x - p.display.layout.halfW - z.margin);
    ToggleCursorLines(p, window, 7);
    DrawStatusText(p, window);
  } else if (m.movingSelection) {
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    const int dx = x - m.pressPoint.x, dy = y - m.pressPoint.y;
    // Computed from the unmoved selection plus the whole distance since the press, so m.selection
    // must stay unchanged during the drag and no error builds up.
    m.frameFirst = {m.selection.left + dx, m.selection.top + dy};
    m.frameSecond = {m.selection.right + dx, m.selection.bottom + dy};
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
  } else if (m.dragKind != 0) {
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    // A copy rectangle may cover the whole client area; the other two drags are held to the rows
    // of the selected strip.
    if (m.dragKind < 0 || !m.copyRect) {
      const Strip& s = p.display.strips.strip[static_cast<std::size_t>(p.display.strips.stripOfSlot(std::max(0, p.selectedSlot)))];
      y = std::clamp(y, s.top, s.bottom);
    } else {
      x = std::clamp(x, 0, z.clientWidth - 1);
      y = std::clamp(y, 0, z.clientHeight - 1);
    }
    if (m.dragKind < 0) {
      // The line keeps its full width and follows the mouse in height alone.
      m.frameFirst.y = m.frameSecond.y = y;
    } else {
      m.frameSecond = {x, y};
    }
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
  }
}

void OnMouseButtonUp(PlaybackProgram& p, ui::HWND window, int x, int y, bool right) {
  MouseState& m = p.mouse;
  const Zones z = ZonesOf(p);
  // With the mouse captured, the button can be let go outside the window, so the position is
  // brought back inside first.
  x = std::clamp(x, 0, std::max(0, z.clientWidth - 1));
  y = std::clamp(y, 0, std::max(0, z.clientHeight - 1));
  DisplayLayout& l = p.display.layout;
  if (m.splitDrag && !right) {
    DrawSplitBar(p, window, m.splitRow);
    m.splitDrag = false;
    ui::ReleaseCapture();
    // The scroll bar's rows are deducted from the pane's area only while it is shown.
    const int scrollRow = l.scrollBarShown ? l.scrollBarHeight : 0;
    SetXyMode(p, window, SplitPaneSize(m.splitStartRow, l.clientHeight, l.H, y, scrollRow, l.textHeight));
    ui::InvalidateRect(window, nullptr, true);
    return;
  }
  if (!right && OnSpectrumPaneRelease(p, window, x, y)) return;
  if (!right && OnXyPaneRelease(p, window, x, y)) return;
  if (m.lineDrag) {
    m.lineDrag = false;
    ui::ReleaseCapture();
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    const int col = x - l.halfW - z.margin;
    // The line's final column comes from the release position, not from the last move seen.
    MoveLimitLine(p, col);
    const CursorState& c = p.display.cursor;
    const int now = m.activeLine == 0 ? c.cursorColumn : (m.activeLine == 1 ? c.leftLimit : c.rightLimit);
    // A plain click with the Data Cursor on switches it off.
    if (m.dataCursorBefore && now == m.lineColumnAtPress) p.dataCursor = false;
    ToggleCursorLines(p, window, 7);
    ComputeCursorOffset(p.display);
    DrawStatusText(p, window);
    RefreshTitleAndMenus(p);
    return;
  }
  // A moved selection or a Shift line shifts the strip's waveform only when let go over the
  // selected strip's waveforms; elsewhere the drag ends without a change.
  const auto overSelectedStrip = [&] {
    // Sees x and y after clamping. With no strip selected, slot 0 stands in so that the lookup has
    // a valid index.
    const Strip& s = p.display.strips.strip[static_cast<std::size_t>(p.display.strips.stripOfSlot(std::max(0, p.selectedSlot)))];
    return x >= z.margin && x < z.margin + l.V && y >= s.top && y <= s.bottom;
  };
  if (m.movingSelection) {
    m.movingSelection = false;
    ui::ReleaseCapture();
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    // The moved frame isn't put down as a new selection: it disappears, and only its vertical
    // travel is used.
    m.selectionShown = false;
    if (overSelectedStrip()) ShiftByDrag(p, window, m.pressPoint.y - y);
    return;
  }
  if (m.dragKind < 0 && !right) {
    m.dragKind = 0;
    ui::ReleaseCapture();
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    if (overSelectedStrip()) ShiftByDrag(p, window, m.pressPoint.y - y);
    return;
  }
  // Each rectangle waits for the button that started it: right for a copy rectangle, left for a
  // selection. Letting go of the other button leaves the drag running.
  if (m.dragKind > 0 && right == m.copyRect) {
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    if (!m.copyRect) {
      const Strip& s = p.display.strips.strip[static_cast<std::size_t>(p.display.strips.stripOfSlot(std::max(0, p.selectedSlot)))];
      y = std::clamp(y, s.top, s.bottom);
    }
    m.frameSecond = {x, y};
    // Drawn once more at its final corners, because FinishSelection expects the frame to be on the
    // screen.
    DrawFrame(window, Normalised(m.frameFirst, m.frameSecond));
    m.dragKind = 0;
    ui::ReleaseCapture();
    FinishSelection(p, window);
  }
}

// The first source that applies wins: a left-button selection, the limit lines while a pane is
// open, the file's own columns if it fits the screen, and otherwise the full width. The end column
// is exclusive.
ColumnRange GetSelectionColumns(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const MouseState& m = p.mouse;
  if (m.selectionShown && !m.copyRect) {
    int a = std::clamp(m.selection.left - l.readoutWidth, 0, l.V);
    int b = std::clamp(m.selection.right - l.readoutWidth, 0, l.V);
    if (a > b) std::swap(a, b);
    return {a, b};
  }
  if (l.paneSixteenths > 0)
    return {p.display.cursor.leftLimit + l.halfW, p.display.cursor.rightLimit + l.halfW + 1};
  if (FileFitsScreen(l)) {
    // The columns from the first scan's to the last's, every copy of a stretched scan included.
    const std::int64_t first = ViewColumnOf(p.display, 0, 0) + l.halfW;
    return {static_cast<int>(std::clamp<std::int64_t>(first, 0, l.V)),
            static_cast<int>(std::clamp<std::int64_t>(first + WholeFileColumns(l), 0, l.V))};
  }
  return {0, l.V};
}

StripExtremes FindStripExtremes(const PlaybackProgram& p, int channel, int first, int end) {
  StripExtremes e;
  const DisplayRings& r = p.display.rings;
  // Without data the result keeps its default values; callers test for that through min < max or a
  // negative column.
  if (!r.allocated || channel < 0 || channel >= r.channels) return e;
  // The transform is stored as one more channel after the file's own N, at index N.
  const bool transform = channel == static_cast<int>(p.file.N);
  for (int c = first; c < end; ++c) {
    // Column 0 lies at ringLeft in the ring, so the index must wrap; the sum is made in 64 bits so
    // that it can't overflow.
    const int index = r.wrap(std::int64_t{r.ringLeft} + c);
    const int hi = r.maxOf(channel)[index] >> 2;
    const int rawLo = r.minOf(channel)[index];
    const int lo = rawLo >> 2;
    // A strict comparison, here and for the minimum, so the leftmost of several equal extremes is
    // reported.
    if (hi > e.max) {
      e.max = hi;
      e.maxColumn = c;
    }
    // Skips the minimum alone, the maximum having been handled already. Counted, -32765 >> 2 =
    // -8192 would become the lowest value of the range.
    if (transform && rawLo <= -32765) continue;  // a column the transform has no data for
    if (lo < e.min) {
      e.min = lo;
      e.minColumn = c;
    }
  }
  return e;
}

int DisplayedPeakColumn(const PlaybackProgram& p, int channel, bool peak) {
  const ColumnRange range = GetSelectionColumns(p);
  const StripExtremes e = FindStripExtremes(p, channel, range.first, range.end);
  // An inverted channel (negative display scale) shows its minimum at the top.
  const std::vector<ChannelRecord> records = p.records();
  const bool inverted = channel >= 0 && channel < static_cast<int>(records.size()) &&
                        records[static_cast<std::size_t>(channel)].displayScale < 0;
  // The two flags cancel out: the peak of an inverted channel is its minimum, and its valley is
  // its maximum.
  return peak != inverted ? e.maxColumn : e.minColumn;
}

bool FitChannelToSelection(PlaybackProgram& p, ui::HWND window, int channel, int first, int end) {
  // Index N is allowed, so the transform can be fitted like any other channel.
  if (channel < 0 || channel > static_cast<int>(p.file.N)) return false;
  std::vector<ChannelRecord> records = p.records();
  const ChannelRecord& r = records[static_cast<std::size_t>(channel)];
  double scale = r.displayScale, offset = r.displayOffset;
  const StripExtremes e = FindStripExtremes(p, channel, first, end);
  // A flat or empty range has no height to fit, so the scale and offset stay as they are.
  if (e.min < e.max) {
    // Extremes of 3000 and -1000 span 4001 steps and give a scale of 16384 / 4001, about 4.09. The
    // offset becomes -2000 / 32768, about -0.061, which brings the middle of the range to zero.
    scale = ClampChannelScale(16384.0 / (e.max - e.min + 1), p.display.layout.H);
    // The fit gives a positive scale, so an inverted channel gets its sign back here and stays
    // inverted.
    if (r.displayScale < 0) scale = -scale;
    offset = -(static_cast<double>(e.max) + e.min) / 32768.0;
  }
  ui::DC* dc = ui::GetDC(window);
  if (!dc) return false;
  const bool changed = ChangeChannelScale(p.display, *dc, records, p.undo, channel, scale, offset);
  ui::ReleaseDC(window, dc);
  if (changed) p.storeRecords(records);
  UpdateUndoMenuItem(p);
  return changed;
}

// Returns 1 when the cursor was sent to a peak or valley, and 0 in all other cases, including
// those another handler took care of.
int OnPaneDoubleClick(PlaybackProgram& p, ui::HWND window, ui::WPARAM keys, int x, int y, bool right) {
  const Zones z = ZonesOf(p);
  if (y >= z.H && y < z.H + z.textHeight && p.selectedSlot >= 0) {
    // Left finds the peak as displayed, right the valley.
    const int column = DisplayedPeakColumn(p, GetSelectedChannel(p.display.strips, p.selectedSlot), !right);
    if (column < 0) return 0;
    // The extreme's column counts from the left edge, while the cursor counts from the middle, so
    // halfW is taken off.
    MoveCursorToColumn(p, window, column - p.display.layout.halfW);
    return 1;
  }
  if (!right && y >= z.paneTop && OnXyPaneDoubleClick(p, window, x, y)) return 0;
  // Elsewhere above the pane a double click acts as one more press, so two quick clicks on a
  // strip's margin both count.
  if (y < z.H || (y >= z.H && y < z.H + z.textHeight)) OnMouseButton(p, window, keys, x, y, right);
  return 0;
}

}  // namespace kx::pb
