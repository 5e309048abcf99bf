// The spectrum in the lower pane (see spectrum_pane.h).
#include "playback/window/spectrum/spectrum_pane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/data_file_header.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/marks/readout_text.h"
#include "playback/spectrum/spectrum_painter.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"
#include "playback/text/number_text.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/view/pane_commands.h"
#include "playback/window/program/program_state.h"
#include "playback/window/spectrum/spectrum_inverse.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/controls.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Puts the spectrum on the window: it sizes the lower pane, paints the trace with its scale and
// lines, runs the scroll bar and writes the readouts into the status line. The view inside
// SpectrumState is shared by all of these, while the level table, trace rows, grid tile and layout
// width are kept beside it and must match the pane's current size. Painting renews the table, tile
// and layout when the size has changed. RedrawSpectrum places the scroll bar first, then paints,
// then draws the status line. LeaveSpectrum drops the transform and gives the lower pane its
// earlier size.
constexpr std::array<const char*, 5> kWindowAbbreviations{"", "Ba", "hn", "Hm", "Bl"};

// Rows the shown scroll bar takes from the pane, one less than the bar's height: a bar 17 high
// takes 16.
int BarRows(const PlaybackProgram& p) {
  return p.spectrum.state.view.scrollBarShown ? std::max(0, p.metrics.scrollHeight - 1) : 0;
}

// Index of the remembered pane size: the header's waveforms per strip (1 or 2).
std::size_t FormatSlot(const PlaybackProgram& p) { return p.display.strips.overlapped ? 1 : 0; }

SpectrumColours ColoursOf(const PlaybackProgram& p) {
  const RasterModes& m = p.display.modes;
  return {IndexColour(m.waveformPen), IndexColour(m.background), IndexColour(m.statusText), IndexColour(m.grid)};
}

// A channel outside the file's records gives slope 1.0, which leaves a value unscaled.
double CalibrationSlope(const PlaybackProgram& p) {
  const int ch = p.spectrum.state.channel;
  return ch >= 0 && ch < static_cast<int>(p.file.R) ? p.file.record(static_cast<unsigned>(ch)).calSlope : 1.0;
}

// The trace's row at the frequency cursor (the bottom row without one).
int TraceRowAtCursor(const PlaybackProgram& p) {
  const SpectrumView& v = p.spectrum.state.view;
  const auto& rows = p.spectrum.columnRows;
  // The rows hold one entry ahead of column 0, so the cursor in column 0 reads entry 1.
  const int i = v.cursorX + 1;
  if (v.cursorX == kNoPosition || i < 0 || i >= static_cast<int>(rows.size())) return SpectrumPaneSizeOf(p).rows - 1;
  return rows[static_cast<std::size_t>(i)];
}

// Eight characters from `text`, padded with blanks.
std::string Label(std::string text) {
  text.resize(8, ' ');
  return text;
}

// Overwrites in place, so fields further right keep their columns. A line too short is first
// filled with blanks: 8 characters at column 24 bring a line of 20 to 32.
void Put(std::string& line, std::size_t column, const std::string& text) {
  if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
  line.replace(column, text.size(), text);
}

}  // namespace

bool SpectrumShown(const PlaybackProgram& p) { return p.spectrum.state.spectrumShown > 0; }

bool SpectrumFocused(const PlaybackProgram& p) {
  return p.spectrum.paneFocus && SpectrumShown(p) && p.display.layout.paneSixteenths > 0;
}

// The maxima keep the rectangle from turning inside out when the client area is narrower than the
// margin or the bar is higher than the pane; it is then empty. A pane of 200 rows with a bar 17
// high has 184 rows here.
ui::Rect SpectrumPaneRect(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const int bottom = l.paneTop + std::max(0, l.paneHeight - BarRows(p));
  return {l.readoutWidth, l.paneTop, std::max(l.readoutWidth, l.clientWidth), std::max(l.paneTop, bottom)};
}

// The width is at least 1, but the rows can be 0, so callers that need a level table check for two
// rows themselves.
SpectrumPaneSize SpectrumPaneSizeOf(const PlaybackProgram& p) {
  const ui::Rect r = SpectrumPaneRect(p);
  return {std::max(1, r.width()), r.height()};
}

SpectrumScale SpectrumScaleOf(const PlaybackProgram& p) {
  const SpectrumState& s = p.spectrum.state;
  return {s.points, s.averaging, p.file.sampleInterval()};
}

int ShowSpectrumPane(PlaybackProgram& p, ui::HWND window) {
  DisplayLayout& l = p.display.layout;
  SpectrumPane& pane = p.spectrum;
  if (SpectrumShown(p) && l.paneSixteenths > 0) return SpectrumPaneSizeOf(p).rows;  // reused as it is
  // A spectrum that is hidden with its pane still counts as shown, so bringing it back does not
  // replace the remembered size with the hidden pane's 0.
  if (!SpectrumShown(p)) pane.sizeBeforeSpectrum = l.paneSixteenths;
  int n = std::clamp(pane.paneSizes[FormatSlot(p)], 1, 16);
  // A pane of 16 sixteenths takes the whole height, so there is no fitting to the strips.
  if (n != 16) n = FitPaneToStrips(p, n, 8);
  if (n != l.paneSixteenths) {
    l.paneSixteenths = n;
    ResizeView(p, window);
    UpdatePaneMenuItems(p);
    ui::InvalidateRect(window, nullptr, false);
  }
  return SpectrumPaneSizeOf(p).rows;
}

void RememberSpectrumPaneSize(PlaybackProgram& p, int size) { p.spectrum.paneSizes[FormatSlot(p)] = size; }

void PaintSpectrumPane(PlaybackProgram& p, ui::DC& dc) {
  if (!SpectrumShown(p)) return;
  SpectrumPane& pane = p.spectrum;
  SpectrumState& s = pane.state;
  const ui::Rect r = SpectrumPaneRect(p);
  if (r.height() < 2 || r.width() < 1) return;
  const SpectrumColours colours = ColoursOf(p);
  // The table has one entry per pane row, so its length tells whether it still fits the pane.
  if (static_cast<int>(pane.levels.size()) != r.height()) pane.levels = BuildLevelTable(r.height(), s.view.topLevel);
  if (pane.layoutWidth != r.width()) {
    // The window was resized: the groups are laid out again, the cursor kept on its bin.
    s.view.maxFrequencyCompression = MaxFrequencyCompression(s.points, r.width());
    // A narrower pane may allow less compression than is in use. With 4 in use and a new limit of
    // 3, the layout is asked for 3; if the limit still allows the present value, -1 is passed and
    // no new compression is asked for.
    const int compression = std::min(s.view.frequencyCompression, s.view.maxFrequencyCompression);
    LayoutSpectrumPane(s, {r.width(), r.height()}, pane.levels, p.file.sampleInterval(),
                       compression != s.view.frequencyCompression ? compression : -1);
    pane.layoutWidth = r.width();
  }
  // The grid tile follows the pane's height and the Grids option.
  if (!p.display.grid.grid) {
    pane.gridTile = ui::Surface{};
  } else if (pane.gridTile.height() != r.height()) {
    pane.gridTile = BuildPaneTile(r.height(), false, true);
  }
  DrawSpectrumPane(dc, r, s.view, s.power, pane.levels, colours, pane.columnRows, false,
                   p.display.grid.grid ? &pane.gridTile : nullptr);
  const unsigned limitState = (p.file.view.displayOptions2 & kDisplayLimitMask) >> 2;
  if (limitState == 1 || limitState == 2) {
    DrawFrequencyLabels(dc, r, s.view, SpectrumScaleOf(p), colours);
  }
  const auto labels = DbScaleLabels(s.view, r.height(), s.exponent, s.points);
  // The margin is cleared down to the window's bottom, beside the scroll bar too: the bar takes
  // the pane's last rows when it shows and would leave a piece of the old bottom label there.
  const int marginBottom = std::max(r.bottom, p.display.layout.clientHeight);
  DrawSpectrumDbScale(dc, {0, r.top, r.left, marginBottom}, labels, s.averaging, colours);

  // The frequency cursor and the level line, in the status text's colour.
  const ui::DC::State saved = dc.saveState();
  dc.intersectClipRect(r);
  dc.selectPen(ui::Pen{ui::PS_SOLID, 1, colours.text});
  if (s.view.cursorX != kNoPosition) {
    dc.moveTo(r.left + s.view.cursorX, r.top);
    dc.lineTo(r.left + s.view.cursorX, r.bottom);
  }
  if (s.view.levelRow != kNoPosition && s.view.levelRow >= 0) {
    dc.moveTo(r.left, r.top + s.view.levelRow);
    dc.lineTo(r.right, r.top + s.view.levelRow);
  }
  dc.restoreState(saved);
}

// Works the trace rows out afresh rather than relying on those of the last painting, since callers
// get here after moving the cursor or scrolling the view and before the pane is painted again.
// Without a frequency cursor the level line stays where it is.
void PutLevelOnTrace(PlaybackProgram& p) {
  SpectrumPane& pane = p.spectrum;
  SpectrumView& v = pane.state.view;
  if (v.cursorX == kNoPosition) return;
  const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
  pane.columnRows = ComputeColumnRows(v, pane.state.power, pane.levels, size.width);
  const int i = v.cursorX + 1;
  const int row = i >= 0 && i < static_cast<int>(pane.columnRows.size()) ? pane.columnRows[std::size_t(i)] : kGapRow;
  v.levelRow = row == kGapRow ? size.rows - 1 : row;
}

void RedrawSpectrum(PlaybackProgram& p, ui::HWND window) {
  // Must come before the painting: showing or hiding the bar changes the pane's rows, and the
  // painting takes its rectangle from them.
  PlaceSpectrumScrollBar(p);
  if (ui::DC* dc = ui::GetDC(window)) {
    PaintSpectrumPane(p, *dc);
    ui::ReleaseDC(window, dc);
  }
  DrawStatusText(p, window);
}

void PlaceSpectrumScrollBar(PlaybackProgram& p) {
  if (!p.paneScrollBar) return;
  SpectrumPane& pane = p.spectrum;
  SpectrumView& v = pane.state.view;
  const DisplayLayout& l = p.display.layout;
  const int bar = p.metrics.scrollHeight;
  // Decided on the pane's full height, the bar's rows included, so the answer does not depend on
  // whether the bar is showing at the moment.
  const bool wanted = SpectrumShown(p) && l.paneHeight > 0 && ScrollBarWanted(v, l.paneHeight, bar);
  if (wanted != v.scrollBarShown) {
    // Set before the size is asked for, because BarRows reads this flag. The level table and the
    // layout are then made for the new number of rows.
    v.scrollBarShown = wanted;
    const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
    if (size.rows >= 2) {
      pane.levels = BuildLevelTable(size.rows, v.topLevel);
      LayoutSpectrumPane(pane.state, size, pane.levels, p.file.sampleInterval(), -1);
      pane.layoutWidth = size.width;
    }
  }
  if (!wanted) {
    ui::ShowWindow(p.paneScrollBar, ui::SW_HIDE);
    return;
  }
  ui::MoveWindow(p.paneScrollBar, l.readoutWidth, l.clientHeight - bar, l.clientWidth - l.readoutWidth + 1, bar, true);
  ui::SetScrollRange(p.paneScrollBar, ui::SB_CTL, 0, std::max(0, v.scrollMax), false);
  // The first bin can be negative, which the bar's range from 0 cannot express: a scrollBin of -2
  // puts the thumb at 0.
  ui::SetScrollPos(p.paneScrollBar, ui::SB_CTL, std::max(0, v.scrollBin), true);
  ui::ShowWindow(p.paneScrollBar, ui::SW_SHOWNORMAL);
}

void ScrollSpectrumPane(PlaybackProgram& p, ui::HWND window, int code, int position) {
  if (!SpectrumShown(p) || !p.spectrum.state.view.scrollBarShown) return;
  int spectrumCode = -1;
  switch (code) {
    case ui::SB_LINEUP: spectrumCode = kLineLeft; break;
    case ui::SB_LINEDOWN: spectrumCode = kLineRight; break;
    case ui::SB_PAGEUP: spectrumCode = kPageLeft; break;
    case ui::SB_PAGEDOWN: spectrumCode = kPageRight; break;
    case ui::SB_THUMBPOSITION: spectrumCode = kThumbPosition; break;
    case ui::SB_THUMBTRACK: spectrumCode = kThumbTrack; break;
    case ui::SB_TOP: spectrumCode = kScrollHome; break;
    case ui::SB_BOTTOM: spectrumCode = kScrollEnd; break;
    // Other codes, such as the end-of-scroll notice, change nothing and cause no redraw.
    default: return;
  }
  const bool scrollLock = (ui::GetKeyState(ui::VK_SCROLL) & 1) != 0;
  SpectrumState& s = p.spectrum.state;
  const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
  const double tracked = OnSpectrumScroll(s.view, SpectrumScaleOf(p), size.width, spectrumCode, position, scrollLock);
  // While the thumb is dragged, only the frequency it stands for is written to the status line;
  // the pane is not repainted here.
  if (spectrumCode == kThumbTrack) {
    // Only the live field follows the thumb.
    if (ui::DC* dc = ui::GetDC(window)) {
      const DisplayLayout& l = p.display.layout;
      dc->setTextColor(IndexColour(p.display.modes.statusText));
      dc->setBkColor(IndexColour(p.display.modes.background));
      dc->selectFont(p.statusFont);
      dc->textOut(kStatusLiveColumn * l.charWidth, l.H, FormatValue(s.view.frequencyDecimals, tracked));
      ui::ReleaseDC(window, dc);
    }
    return;
  }
  // After a scroll the cursor's column may show another bin, so the level line is put on the trace
  // again before the redraw.
  PutLevelOnTrace(p);
  RedrawSpectrum(p, window);
}

std::string WithSpectrumReadouts(const PlaybackProgram& p, std::string line) {
  // A spectrum whose pane is hidden (XY, Exit Split) keeps its state but shows no readouts.
  if (!SpectrumShown(p) || p.display.layout.paneSixteenths == 0) return line;
  const SpectrumState& s = p.spectrum.state;
  const SpectrumView& v = s.view;
  if (v.frequencyReadoutOn && v.cursorX != kNoPosition) {
    const FrequencyReadout f = ShowFrequencyReadout(v, SpectrumScaleOf(p), p.shiftHeld);
    Put(line, kStatusLiveColumn, FormatValue(f.period ? v.periodDecimals : v.frequencyDecimals, f.value));
    // The frequency label: the zoom at compression 1, else the compression.
    const std::string view = v.frequencyCompression == 1 ? "X" + std::to_string(v.zoomFactor)
                                                         : "/" + std::to_string(v.frequencyCompression);
    // Padding to eight characters wipes what a longer label left behind: zoom 2 at compression 1
    // gives "Hz X2" and three blanks.
    Put(line, kStatusLiveLabelColumn, Label((f.period ? "SEC" : "Hz ") + view));
  }
  if (v.valueReadoutOn && v.cursorX != kNoPosition) {
    const SpectrumPaneSize size = SpectrumPaneSizeOf(p);
    const double at = SpectrumValueAtCursor(v, s.power, size.rows, TraceRowAtCursor(p));
    const SpectrumValueText value = ShowSpectrumValue(v, at, s.exponent, s.points, CalibrationSlope(p));
    Put(line, kStatusMarkerColumn,
        value.minusInfinity ? std::string(kFieldMinusInfinity)
                            : FormatValue(value.kind == 5 ? 2 : 10, value.value));
    // The value label: smoothing width and window, or the input averaging, or the points per
    // column as a power of two.
    std::string detail = std::to_string(kSmoothingWidths[std::size_t(std::clamp(v.smoothingIndex, 1, 15))]);
    // A window's abbreviation is added to the smoothing width, while averaging or points per
    // column replace the width. Width 3 with window type 3 reads "3Hm"; averaging 5 without a
    // window reads "C5". The clamps keep both indexes inside their tables.
    if (s.windowed) {
      detail += kWindowAbbreviations[std::size_t(std::clamp(s.windowType, 1, 4))];
    } else if (s.averaging > 1) {
      detail = "C" + std::to_string(s.averaging);
    } else if (s.pointsPerColumn > 1) {
      // The exponent of the power of two: 8 points per column read "E3".
      detail = "E" + std::to_string(static_cast<int>(std::lround(std::log2(s.pointsPerColumn))));
    }
    Put(line, kStatusMarkerLabelColumn, Label((value.kind == 5 ? "DB " : "MAG") + detail));
  }
  return line;
}

void LeaveSpectrum(PlaybackProgram& p, ui::HWND window) {
  SpectrumPane& pane = p.spectrum;
  if (!SpectrumShown(p)) return;
  DisplayLayout& l = p.display.layout;
  // Taken before the size is overwritten below. A hidden pane has size 0 and is not remembered, so
  // the next spectrum does not start from it.
  if (l.paneSixteenths > 0) pane.paneSizes[FormatSlot(p)] = l.paneSixteenths;
  const bool stripChanged = RestoreInverseStrip(p);
  EndTransform(pane.state, pane.storage);
  pane.levels.clear();
  pane.columnRows.clear();
  pane.paneFocus = false;
  // Cleared so that BarRows no longer takes the bar's rows from the lower pane.
  pane.state.view.scrollBarShown = false;
  if (p.paneScrollBar) ui::ShowWindow(p.paneScrollBar, ui::SW_HIDE);
  // With no window the transform is still ended and the strip restored, but the layout is left
  // alone. Otherwise the view is resized only if the pane's size or the channels in the strips
  // have changed.
  if (window && (stripChanged || l.paneSixteenths != pane.sizeBeforeSpectrum)) {
    l.paneSixteenths = pane.sizeBeforeSpectrum;
    if (stripChanged) p.allocatedW = -1;  // the rings lose the pseudo channel
    ResizeView(p, window);
  }
  if (window) {
    RefreshTitleAndMenus(p);
    ui::InvalidateRect(window, nullptr, false);
  }
}

}  // namespace kx::pb
