// The XY pane's axis labels.
#include "playback/window/xy/xy_axis_labels.h"

#include <algorithm>

#include "common/data_file_header.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/marks/readout_text.h"
#include "playback/marks/strip_readout_text.h"
#include "playback/text/number_text.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/xy/xy_pane.h"

namespace kx::pb {

namespace {

constexpr std::uint8_t kUnitsPerDivision = 0x80;  // header byte 67 bit 7
constexpr int kMiddleLinesFrom = 40;              // pane rows from which the middle lines show
constexpr double kDivisionPixels = 20;            // the pane grid's division

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

XyAxisTexts XyAxisTextsFor(const ChannelRecord& r, int decimals, bool xAxis, bool unitsPerDivision, int extent) {
  XyAxisTexts t;
  StripScaleInput in;
  in.scale = r.displayScale;
  in.offset = r.displayOffset;
  in.slope = r.calSlope;
  in.intercept = r.calIntercept;
  in.decimals = decimals;
  const StripScaleTexts ends = StripScaleTextsFor(in);
  t.low = Trimmed(ends.bottom);
  t.high = Trimmed(ends.top);
  const std::string tag = Trimmed(FormatUnitsTag(r));
  if (!xAxis) {
    t.middle = FormatTrimmedNumber(decimals, -r.displayOffset * r.calSlope * 16384 + r.calIntercept);
    t.units = tag;
    return t;
  }
  t.units = tag + (unitsPerDivision ? "/DIV" : "/");
  if (unitsPerDivision) {
    // Units per grid division of 20 pixels across the pane's width.
    const double scale = r.displayScale == 0 ? 1.0 : r.displayScale;
    t.low = t.high = FormatTrimmedNumber(decimals, kDivisionPixels * r.calSlope * 16384 / scale / std::max(1, extent));
  }
  return t;
}

void DrawXyAxisLabels(PlaybackProgram& p, ui::DC& dc) {
  if (!XyPaneActive(p) || !p.statusFont) return;
  const DisplayLayout& l = p.display.layout;
  const ui::Rect pane = XyPaneRect(p);
  if (pane.height() <= 0) return;
  const ui::Brush background = ui::Brush::solid(IndexColour(p.display.modes.background));
  dc.fillRect({0, pane.top, pane.left, pane.bottom}, background);
  dc.fillRect({pane.right, pane.top, l.clientWidth, pane.bottom}, background);
  if (!(p.file.view.displayOptions & kDisplayDataDisplay)) return;

  const int h = l.textHeight, w = std::max(1, l.charWidth);
  const int middle = (pane.top + pane.bottom) / 2;
  const auto extent = [&](const std::string& s) { return static_cast<int>(s.size()) * w; };
  const auto inPane = [&](int top, int bottom) { return top >= pane.top && bottom <= pane.bottom; };
  const ui::Font& font = *p.statusFont;
  dc.selectFont(p.statusFont);
  dc.setBkMode(ui::TRANSPARENT);
  dc.setTextColor(IndexColour(p.display.modes.colour[0].waveformColour));
  const bool perDivision = (p.file.view.paletteOptions & kUnitsPerDivision) != 0;
  const int channels = static_cast<int>(p.file.N);

  // X: a turned column on each side of the plot, the unit centred on the middle row; the left
  // edge's value under it, the right edge's value above it.
  const int x = XyChannelX(p);
  if (x >= 0 && x < channels) {
    const ChannelRecord r = p.file.record(static_cast<unsigned>(x));
    const XyAxisTexts t = XyAxisTextsFor(r, ChannelReadoutDecimals(r), true, perDivision, pane.width());
    const int unitTop = middle - extent(t.units) / 2, unitBottom = unitTop + extent(t.units);
    const int leftX = pane.left - h, rightX = pane.right + std::max(0, (l.clientWidth - pane.right - h) / 2);
    for (int column : {leftX, rightX}) {
      if (inPane(unitTop, unitBottom)) DrawLabelText(dc, font, column, unitTop, t.units);
    }
    const int lowTop = unitBottom + w;
    if (inPane(lowTop, lowTop + extent(t.low))) DrawLabelText(dc, font, leftX, lowTop, t.low);
    const int highTop = unitTop - w - extent(t.high);
    if (inPane(highTop, unitTop)) DrawLabelText(dc, font, rightX, highTop, t.high);
  }

  // Y: lines right-aligned short of the turned column.
  const int y = XyChannelY(p);
  if (y >= 0 && y < channels) {
    const ChannelRecord r = p.file.record(static_cast<unsigned>(y));
    const XyAxisTexts t = XyAxisTextsFor(r, ChannelReadoutDecimals(r), false, false, pane.height());
    const int right = pane.left - h - 2;
    const auto line = [&](int top, const std::string& s) { dc.textOut(std::max(0, right - extent(s)), top, s); };
    // A pane lower than two lines keeps the top value only, so that no text leaves the pane.
    if (pane.height() >= h) line(pane.top, t.high);
    if (pane.height() >= 2 * h) line(pane.bottom - h, t.low);
    if (pane.height() >= kMiddleLinesFrom && pane.height() >= 5 * h) {
      line(middle - 3 * h / 2, Trimmed(StripLabelText(1, y, p.file.N)));
      line(middle - h / 2, t.middle);
      line(middle + h / 2, t.units);
    }
  }
}

}  // namespace kx::pb
