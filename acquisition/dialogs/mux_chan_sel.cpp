// MuxChanSel, the channel grid control (see mux_chan_sel.h).
#include "acquisition/dialogs/mux_chan_sel.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "acquisition/control/channel_naming.h"
#include "ui/draw/gdi_handles.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

using namespace ui;

// Implements a window class that shows channels as a grid of cells and lets mouse and keys change
// them. Each window keeps a ControlState in its user data from WM_CREATE to WM_NCDESTROY, so a
// grid can be attached only once the window exists. Input is passed to the attached ChannelGrid,
// which holds the channel settings, and the window is then invalidated and repainted from that
// grid. Painting and hit testing both go through LayoutChannelGrid, so a click lands on the cell
// that was drawn there.
constexpr int kLabelChars = 10;  // "Channels:" and a margin
constexpr int kHelpLines = 4;
constexpr ColorRef kBlack = RGB(0, 0, 0), kGrey = RGB(0xA0, 0xA0, 0xA0);

// What one control keeps between messages.
struct ControlState {
  // Borrowed, not owned: destroying the control does not delete the grid, which must stay alive
  // while it is attached.
  ChannelGrid* grid = nullptr;
  std::string deviceName;
  // True from a left press until the release or until the pointer leaves the window.
  bool captured = false;
};

// Null before WM_CREATE has run and after WM_NCDESTROY, so callers have to check it.
ControlState* StateOf(HWND h) { return reinterpret_cast<ControlState*>(GetWindowLongPtr(h, GWLP_USERDATA)); }

// Row 2 of a 16-column grid asks for the name of channel 32 and keeps its first character.
std::string RowLabel(const ChannelGridRules& rules, unsigned row, const std::string& deviceName) {
  if (row == 0) return deviceName;
  // The row's multiplexer letter is the first character of its first channel's name.
  return std::string("MUX ") + ChannelName(static_cast<int>(row * rules.columns()), 1, rules.columns()).substr(0, 1);
}

void DrawMark(DC& dc, const ChannelGridLayout& l, const ChannelGrid& grid, unsigned c) {
  const ChannelSets& s = grid.sets();
  if (!s.enabled[c]) return;
  const Rect r = l.cellRect(c);
  const int w = r.width(), h = r.height();
  if (s.digitalCapable[c]) {
    // The box is inset by a quarter on each side: a 20 x 16 cell is filled from 5 to 15 across and
    // from 4 to 12 down.
    dc.fillRect(Rect{r.left + w / 4, r.top + h / 4, r.right - w / 4, r.bottom - h / 4}, Brush::solid(kBlack));
    return;
  }
  dc.selectPen(Pen{PS_SOLID, 2, kBlack});
  dc.polyline({Point{r.left + w / 5, r.top + h / 2}, Point{r.left + w * 2 / 5, r.top + h * 4 / 5},
               Point{r.left + w * 4 / 5, r.top + h / 5}});
  // The bound keeps the partner cell inside the channel table.
  if (grid.differential(c) && c + 8 < kChannelTableSize) {
    // A bar under both cells of the pair, with ends turned up.
    const Rect p = l.cellRect(c + 8);
    const int y = r.bottom - 3;
    dc.selectPen(Pen{PS_SOLID, 1, kBlack});
    dc.polyline({Point{r.left + w / 2, y - 4}, Point{r.left + w / 2, y}, Point{p.left + w / 2, y},
                 Point{p.left + w / 2, y - 5}});
  }
}

LRESULT ControlProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ControlState* st = StateOf(h);
  // No background erase is requested because painting fills the whole client area itself.
  auto redraw = [h] { InvalidateRect(h, nullptr, FALSE); };
  // Works the layout out again from the present client size and font, as nothing is cached. It
  // uses the grid unchecked, so it may be called only below the null test.
  auto cellAt = [h](LPARAM p) {
    RECT rc;
    GetClientRect(h, &rc);
    DC* dc = GetDC(h);
    const TextMetrics font = dc->getTextMetrics();
    ReleaseDC(h, dc);
    return LayoutChannelGrid(StateOf(h)->grid->rules(), rc.width(), rc.height(), font)
        .cellAt(GET_X_LPARAM(p), GET_Y_LPARAM(p));
  };
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ControlState));
      return 0;
    case WM_NCDESTROY:
      delete st;
      // Clearing the pointer makes any later message see no state instead of a deleted one.
      SetWindowLongPtr(h, GWLP_USERDATA, 0);
      return DefWindowProc(h, msg, wp, lp);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      DC* dc = BeginPaint(h, &ps);
      RECT rc;
      GetClientRect(h, &rc);
      if (st != nullptr && st->grid != nullptr) {
        // The window's own text serves as the help under the grid, which is why WM_SETTEXT also
        // repaints.
        PaintChannelGrid(*dc, rc.width(), rc.height(), *st->grid,
                         ChannelGridLook{st->deviceName, GetWindowText(h), GetFocus() == h});
      } else {
        dc->fillRect(Rect{0, 0, rc.width(), rc.height()}, Brush::solid(GetSysColor(COLOR_WINDOW)));
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETTEXT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The default handling runs first so that the new text is stored before the repaint reads
      // it.
      const LRESULT r = DefWindowProc(h, msg, wp, lp);
      redraw();
      return r;
    }
    default: break;
  }
  // The messages above work without a grid; everything below needs one.
  if (st == nullptr || st->grid == nullptr) return DefWindowProc(h, msg, wp, lp);
  ChannelGrid& grid = *st->grid;
  switch (msg) {
    // Without DLGC_WANTARROWS the dialog would use the arrow keys to move between controls.
    case WM_GETDLGCODE: return LRESULT{DLGC_WANTARROWS} | (grid.wantsChars() ? LRESULT{DLGC_WANTCHARS} : LRESULT{0});
    case WM_KEYUP:
      grid.keyUp(static_cast<UINT>(wp));
      redraw();
      return 0;
    case WM_LBUTTONDOWN:
      // The press only takes focus and capture; the cell changes on release.
      SetFocus(h);
      SetCapture(h);
      st->captured = true;
      return 0;
    case WM_LBUTTONUP: {
      // A double click arrives as press, release, double click, release. The first release toggles
      // the cell plainly, and the last one is ignored here because the double click sets no
      // capture.
      if (!st->captured) return 0;
      st->captured = false;
      ReleaseCapture();
      const int cell = cellAt(lp);
      if (cell >= 0 && cell <= kLastGridCell) {
        grid.setFocus(cell);
        grid.toggle(GridToggle::plain);
        redraw();
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      const int cell = cellAt(lp);
      if (cell >= 0 && cell <= kLastGridCell) {
        grid.setFocus(cell);
        grid.toggle(msg == WM_LBUTTONDBLCLK ? GridToggle::differential : GridToggle::digitalInput);
        redraw();
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      RECT rc;
      GetClientRect(h, &rc);
      const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      // Dragging out of the window cancels the click. The coordinates are signed, so positions
      // left of or above the window are negative.
      if (st->captured && (x < 0 || y < 0 || x >= rc.width() || y >= rc.height())) {
        st->captured = false;
        ReleaseCapture();
      }
      return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
  }
}

}  // namespace

int ChannelGridLayout::cellAt(int x, int y) const {
  // Tested before dividing, because integer division rounds toward zero and a point just left of
  // the grid would otherwise fall in column 0.
  if (x < left || y < top) return -1;
  // With left 80 and cells 20 wide, x = 125 gives 45 / 20 = column 2; in row 1 of 16 columns that
  // is cell 18.
  const int col = (x - left) / cellWidth, row = (y - top) / cellHeight;
  if (col >= static_cast<int>(columns) || row >= static_cast<int>(rows)) return -1;
  return row * static_cast<int>(columns) + col;
}

Rect ChannelGridLayout::cellRect(unsigned cell) const {
  const int x = left + static_cast<int>(cell % columns) * cellWidth;
  const int y = top + static_cast<int>(cell / columns) * cellHeight;
  return Rect{x, y, x + cellWidth, y + cellHeight};
}

ChannelGridLayout LayoutChannelGrid(const ChannelGridRules& rules, int width, int height, const TextMetrics& font) {
  ChannelGridLayout l;
  l.columns = rules.columns();
  l.rows = rules.rows();
  l.charHeight = font.tmHeight;
  l.left = kLabelChars * font.tmAveCharWidth;
  l.top = font.tmHeight + 2;
  // A width of 401 with left 80 and 16 columns gives 320 / 16 = 20; leftover pixels stay at the
  // right. The minimum of 1 keeps cellAt from dividing by zero in a tiny window.
  l.cellWidth = std::max(1, (width - l.left - 1) / static_cast<int>(l.columns));
  l.cellHeight = std::max(1, (height - l.top - kHelpLines * font.tmHeight - 3) / static_cast<int>(l.rows));
  return l;
}

std::string GridDeviceName(const DeviceGroups& g, bool bxVariant) {
  // The first matching flag decides, so the order matters: a device with both t0ZeroRule and
  // t0Protocol is shown as KX-418.
  const char* model = g.usb7 ? "432" : g.usbTextList ? "419" : g.t0ZeroRule ? "418" : g.t0Protocol ? "436"
                    : bxVariant ? "918BX" : g.letterI ? "918" : g.letterH ? "915" : "913";
  return std::string("KX-") + model;
}

void DrawCellFocus(DC& dc, const ChannelGridLayout& l, unsigned cell, bool focused) {
  static constexpr std::uint8_t kDots[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  Rect r = l.cellRect(cell);
  // The inset keeps the frame off the grid lines: a cell from 100 to 130 is framed from 102 to
  // 129.
  r = Rect{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1};
  // The dotted brush is drawn in the context's text and background colours, so both are set for
  // the frame and put back afterwards.
  const ColorRef text = dc.setTextColor(kBlack), back = dc.setBkColor(GetSysColor(COLOR_WINDOW));
  dc.frameRect(r, focused ? Brush::fromRows(kDots) : Brush::solid(GetSysColor(COLOR_WINDOW)));
  dc.setTextColor(text);
  dc.setBkColor(back);
}

void PaintChannelGrid(DC& dc, int width, int height, const ChannelGrid& grid, const ChannelGridLook& look) {
  const ChannelGridRules& rules = grid.rules();
  const ChannelGridLayout l = LayoutChannelGrid(rules, width, height, dc.getTextMetrics());
  dc.fillRect(Rect{0, 0, width, height}, Brush::solid(GetSysColor(COLOR_WINDOW)));
  dc.setBkMode(TRANSPARENT);
  dc.setTextColor(kBlack);
  const int right = l.left + l.cellWidth * static_cast<int>(l.columns);
  const int bottom = l.top + l.cellHeight * static_cast<int>(l.rows);
  dc.setTextAlign(TA_LEFT | TA_TOP);
  dc.textOut(2, 1, "Channels:");
  for (unsigned r = 0; r < l.rows; ++r) {
    dc.textOut(2, l.top + static_cast<int>(r) * l.cellHeight + (l.cellHeight - l.charHeight) / 2,
               RowLabel(rules, r, look.deviceName));
  }
  dc.setTextAlign(TA_CENTER | TA_TOP);
  // Numbers wider than a cell go over every second column.
  const unsigned every = 2 * dc.getTextMetrics().tmAveCharWidth + 2 > l.cellWidth ? 2 : 1;
  // With characters 8 wide a number needs 18, so cells 17 wide are labelled only at columns 0, 2,
  // 4 and so on, each plus the base.
  for (unsigned k = 0; k < l.columns; k += every) {
    dc.textOut(l.left + static_cast<int>(k) * l.cellWidth + l.cellWidth / 2, 1, std::to_string(k + rules.base));
  }
  auto line = [&](int x0, int y0, int x1, int y1, bool heavy) {
    dc.selectPen(Pen{PS_SOLID, 1, heavy ? kBlack : kGrey});
    dc.moveTo(x0, y0);
    dc.lineTo(x1, y1);
  };
  for (unsigned k = 0; k <= l.columns; ++k) {
    const int x = l.left + static_cast<int>(k) * l.cellWidth;
    // The line runs to bottom + 1 because lineTo leaves out its end point.
    line(x, l.top, x, bottom + 1, k % 4 == 0);
  }
  for (unsigned r = 0; r <= l.rows; ++r) {
    const int y = l.top + static_cast<int>(r) * l.cellHeight;
    line(l.left, y, right + 1, y, r % 4 == 0);
  }
  // The marks come after the grid lines and the focus frame after the marks, so neither is painted
  // over.
  for (unsigned c = 0; c < kChannelTableSize; ++c) DrawMark(dc, l, grid, c);
  DrawCellFocus(dc, l, static_cast<unsigned>(grid.focus()), look.focused);
  dc.setTextAlign(TA_LEFT | TA_TOP);
  int y = bottom + 3;
  std::size_t from = 0;
  // The test includes the end position, so an empty help text or one ending in '\n' still passes
  // through once more with an empty line. For "a\nb" the starts are 0 and 2.
  while (from <= look.help.size()) {
    const std::size_t end = look.help.find('\n', from);
    dc.textOut(2, y, look.help.substr(from, end == std::string::npos ? std::string::npos : end - from));
    y += l.charHeight;
    if (end == std::string::npos) break;
    from = end + 1;
  }
}

void RegisterChannelGridClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc;
    wc.lpszClassName = kChannelGridClass;
    // Without this style Windows sends no WM_LBUTTONDBLCLK, and the differential toggle by mouse
    // would be lost.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ControlProc;
    RegisterClass(wc);
  });
}

void AttachChannelGrid(HWND control, ChannelGrid* grid, const std::string& deviceName) {
  // Does nothing when the control has no state. Attaching a null grid detaches the old one and
  // leaves only the background.
  if (ControlState* st = StateOf(control)) {
    st->grid = grid;
    st->deviceName = deviceName;
    InvalidateRect(control, nullptr, FALSE);
  }
}

}  // namespace kx::acq
