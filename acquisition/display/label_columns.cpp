// Label columns, limit texts, unit tags and strip dividers.
#include "acquisition/display/label_columns.h"

#include <cstdio>

#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

const std::string kBlankLimit(11, ' ');

void DrawLimits(ui::DC& dc, const PlotLayout& l, const Strip& strip, int x, const WaveformLabel& label,
                int stripLines) {
  LimitTexts t{kBlankLimit, kBlankLimit};
  // A waveform that is not enabled keeps the blank texts, so its stale limits are not shown.
  if (label.enabled) t = LimitTextsFor(label.limits);
  const int top = l.plotTop + strip.top;
  // Places the text so that its last pixel row is the strip's bottom row: bottom 50 with 16-pixel
  // text starts at row 35.
  const int bottom = l.plotTop + strip.bottom + 1 - l.charHeight;
  if (t.top.size() > 11) {
    // The suffix goes on the next line, ending at the 11th character.
    const std::string& suffix = label.limits.suffix;
    // Relies on the long text ending in the suffix, because it is cut by length alone.
    dc.textOut(x, top, t.top.substr(0, t.top.size() - suffix.size()));
    // Right-aligns the suffix within the 11 characters: one of 3 characters starts at character 8,
    // the place the blanks in the other branch take. Strips under six text lines drop the suffix.
    if (stripLines >= 6) dc.textOut(x + (11 - static_cast<int>(suffix.size())) * l.charWidth, top + l.charHeight, suffix);
  } else {
    dc.textOut(x, top, t.top);
    if (stripLines >= 6) dc.textOut(x + 8 * l.charWidth, top + l.charHeight, "   ");
  }
  dc.textOut(x, bottom, t.bottom);
}

}  // namespace

void DrawLabelColumns(ui::DC& dc, const DisplaySettings& st, const std::shared_ptr<const ui::Font>& font,
                      const std::array<WaveformLabel, kMaxWaveforms>& labels, const LabelOptions& options) {
  const PlotLayout& l = st.layout;
  const auto& table = DisplayColourTable();
  const ui::ColorRef background = table[static_cast<std::size_t>(st.colours.palette.background & 15)];
  const ui::Brush brush = ui::Brush::solid(background);
  // The four rectangles surround the plot without touching it, so the waveforms already drawn
  // there survive a redraw of the labels.
  dc.fillRect({0, 0, l.clientRight, l.plotTop}, brush);
  dc.fillRect({0, l.plotTop + l.plotHeight, l.clientRight, l.clientBottom}, brush);
  dc.fillRect({0, l.plotTop, l.labelWidth, l.plotTop + l.plotHeight}, brush);
  dc.fillRect({l.labelWidth + l.plotWidth, l.plotTop, l.clientRight, l.plotTop + l.plotHeight}, brush);
  if (font) dc.selectFont(font);
  // Opaque text fills its character cells with the background colour, which is what makes the
  // selected waveform's label appear inverted below.
  dc.setBkMode(ui::OPAQUE);
  dc.setBkColor(background);
  // Whole text lines that fit in a strip; 0 when the character height is not known, which also
  // turns the limits off.
  const int stripLines = l.charHeight > 0 ? st.waveforms.stripHeight / l.charHeight : 0;
  for (int k = 0; k < st.waveforms.waveformCount; ++k) {
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
    const bool second = st.waveforms.isSecond(k);
    const int colour = second ? st.colours.palette.second : st.colours.palette.first;
    dc.setTextColor(table[static_cast<std::size_t>(colour & 15)]);
    const int x = second ? l.labelWidth + l.plotWidth : 0;
    const WaveformLabel& label = labels[static_cast<std::size_t>(k)];
    const int labelRow = l.plotTop + strip.middle + 1;
    // The selected waveform swaps text and background colours for its number and channel only;
    // both are set back before the unit tag and limits are drawn.
    if (k == options.selectedWaveform) {
      dc.setTextColor(background);
      dc.setBkColor(table[static_cast<std::size_t>(colour & 15)]);
    }
    dc.textOut(x, labelRow, WaveformNumberText(k) + label.channelText);
    dc.setTextColor(table[static_cast<std::size_t>(colour & 15)]);
    dc.setBkColor(background);
    if (options.unitTags) dc.textOut(x + 5 * l.charWidth, labelRow, UnitTagField(label.enabled ? label.unitTag : "Volt"));
    // Four lines are the least that keep top limit, label and bottom limit apart. With 16-pixel
    // text, a 64-row strip starting at row 1 has them at rows 1, 33 and 49; in a 48-row strip the
    // label at 25 would run into the bottom limit at 33.
    if (options.limitDisplay && stripLines >= 4) DrawLimits(dc, l, strip, x, label, stripLines);
  }
  // Dividers across the label columns at each strip's edges and at the plot's last row.
  ui::Pen pen;
  pen.colour = table[static_cast<std::size_t>(st.colours.palette.text & 15)];
  dc.selectPen(pen);
  const auto across = [&](int row) {
    const int y = l.plotTop + row;
    dc.moveTo(0, y);
    dc.lineTo(l.labelWidth, y);
    if (l.rightLabelWidth > 0) {
      dc.moveTo(l.labelWidth + l.plotWidth, y);
      dc.lineTo(l.clientRight, y);
    }
  };
  // Starts at -1 so that row 0, above the first strip, is drawn.
  int previousBottom = -1;
  for (int s = 0; s < st.waveforms.strips; ++s) {
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(s)];
    // Adjoining strips share one divider, the bottom row of the upper one. Only where rounding
    // left a row between them does the lower strip get its own: with 103 rows and 4 strips, rows
    // 50 and 51 are both drawn.
    if (strip.top - 1 != previousBottom) across(strip.top - 1);
    across(strip.bottom);
    previousBottom = strip.bottom;
  }
  // The last strip may end above the plot's last row, as in that example, where it ends at row 101
  // and the last row is 102.
  across(l.plotHeight - 1);
}

void DrawStatusLines(ui::DC& dc, const DisplaySettings& st, const StatusFigures& f) {
  // Both figures are divisors below, so nothing is drawn until they are positive. The text uses
  // whatever font, colours and background mode the DC already has.
  if (f.channels <= 0 || f.rateDivisor <= 0) return;
  const PlotLayout& l = st.layout;
  const double total = f.maxThroughput / f.rateDivisor;
  const int below = l.plotTop + l.plotHeight;
  char compression[16];
  // Padding to five characters lets a short figure cover the digits of a longer one when the text
  // is drawn opaque.
  std::snprintf(compression, sizeof compression, "%-5ld", static_cast<long>(f.displayCompression));
  dc.textOut(10 * l.charWidth, l.charHeight, RateField(total, f.burstFamily));
  dc.textOut(34 * l.charWidth, l.charHeight, compression);
  // The line above the plot shows the rate of all channels together, this one the rate per
  // channel: a throughput of 100000 with divisor 4 and 5 channels gives 25000 and 5000.
  dc.textOut(10 * l.charWidth, below, RateField(total / f.channels, f.burstFamily));
  dc.textOut(20 * l.charWidth, below,
             TimePerDivisionText(f.displayCompression, f.maxThroughput, f.channels, f.rateDivisor));
}

}  // namespace kx::acq
