// The spectrum pane's trace and dB scale, drawn into a device context.
#include "playback/spectrum/spectrum_painter.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "playback/spectrum/spectrum_power.h"

namespace kx::pb {

// Turns the power table into trace rows and draws the spectrum pane, its frequency labels and its
// dB scale. Each pixel column maps to a group of bins, the group to a mean power and the power to
// a row through the level table; DrawSpectrumPane joins those rows into line runs broken at gaps.
// It also updates the view: the cursor on a seek, then the level line when the pane height has
// changed. The drawing functions save the device state first and restore it when done.
std::vector<std::int16_t> ComputeColumnRows(const SpectrumView& view,
                                            std::span<const std::uint32_t> power,
                                            std::span<const std::uint32_t> levels, int width) {
  std::vector<std::int16_t> rows(std::max(width, 0) + 1, std::int16_t(kGapRow));
  for (int column = -1; column < width; ++column) {
    const int group = GroupAtColumn(view, column);
    // One group beyond either end is let through, so the trace can run on past the last shown
    // group. If it has no bins in the table, GroupPower gives -1 and TraceRow makes it a gap.
    if (group < -1 || group > view.groupCount) continue;
    const std::int64_t v = GroupPower(power, GroupFirstBin(view, group), view.frequencyCompression);
    rows[column + 1] = std::int16_t(TraceRow(v, levels, view.topLevel));
  }
  return rows;
}

int SeekColumn(const SpectrumView& view, std::span<const std::uint32_t> power, int width) {
  std::int64_t best = -1;
  int bestGroup = 0;
  for (int g = 0; g < view.groupCount; ++g) {
    const std::int64_t v = GroupPower(power, GroupFirstBin(view, g), view.frequencyCompression);
    // Starting at -1 with a strict comparison, groups without bins cannot win and the first of
    // equal groups is kept. Powers are compared rather than rows, since all groups above the top
    // level share row -1.
    if (v > best) {
      best = v;
      bestGroup = g;
    }
  }
  return std::clamp(view.firstPixel + bestGroup * view.pixelsPerGroup, 0, std::max(width - 1, 0));
}

void DrawSpectrumPane(ui::DC& dc, const ui::Rect& pane, SpectrumView& view,
                      std::span<const std::uint32_t> power, std::span<const std::uint32_t> levels,
                      const SpectrumColours& colours, std::vector<std::int16_t>& columnRows,
                      bool seek, const ui::Surface* gridTile) {
  const int width = pane.width(), height = pane.height();
  const ui::DC::State saved = dc.saveState();
  dc.intersectClipRect(pane);
  dc.fillRect(pane, ui::Brush::solid(colours.background));
  if (gridTile != nullptr && gridTile->width() >= kSpectrumGridPeriod) {
    // The cast is needed to wrap the tile in a device context; it serves only as the source of the
    // copies below.
    ui::DC tile(const_cast<ui::Surface&>(*gridTile));
    // Copying a monochrome tile takes its colours from the target context: 0 bits become the text
    // colour, 1 bits the background colour. Both must be set before the copy.
    dc.setTextColor(colours.grid);
    dc.setBkColor(colours.background);
    // The last piece is cut to what remains: a pane 900 wide gets pieces of 400, 400 and 100.
    for (int x = 0; x < width; x += kSpectrumGridPeriod)
      dc.bitBlt(pane.left + x, pane.top, std::min(kSpectrumGridPeriod, width - x),
                std::min(height, gridTile->height()), &tile, 0, 0, ui::SRCCOPY);
  }
  columnRows = ComputeColumnRows(view, power, levels, width);

  dc.selectPen(ui::Pen{ui::PS_SOLID, 1, colours.trace});
  bool drawing = false;
  ui::Point last{};
  const auto finishRun = [&] {
    // This also makes a run of a single point visible, as moveTo on its own draws nothing.
    if (drawing) dc.setPixel(last.x, last.y, colours.trace);  // lines leave out their end
    drawing = false;
  };
  // Column -1 lies outside the clip, but starting there lets the line enter column 0 from its left
  // neighbour.
  for (int column = -1; column < width; ++column) {
    const int row = columnRows[column + 1];
    if (row == kGapRow) {
      finishRun();
      continue;
    }
    const ui::Point p{pane.left + column, pane.top + row};
    if (!drawing)
      dc.moveTo(p.x, p.y);
    else
      dc.lineTo(p.x, p.y);
    drawing = true;
    last = p;
  }
  // A run that reaches the right edge meets no gap, so it is closed here.
  finishRun();
  dc.restoreState(saved);

  // The seek comes before the level line update, so a new pane height picks up the row at the
  // moved cursor.
  if (seek && width > 0) view.cursorX = SeekColumn(view, power, width);
  if (height != view.drawnPaneHeight) {
    if (view.cursorX != kNoPosition && view.cursorX >= -1 && view.cursorX < width)
      view.levelRow = columnRows[view.cursorX + 1];
    // Recorded even when the cursor is outside the pane; the level line then keeps its row until
    // the height changes again.
    view.drawnPaneHeight = height;
  }
}

std::vector<int> DrawFrequencyLabels(ui::DC& dc, const ui::Rect& pane, const SpectrumView& view,
                                     const SpectrumScale& scale, const SpectrumColours& colours) {
  constexpr int kLabelStep = 20;
  std::vector<int> labelled;
  const ui::DC::State saved = dc.saveState();
  dc.intersectClipRect(pane);
  dc.setTextColor(colours.grid);
  dc.setBkMode(ui::TRANSPARENT);
  dc.setTextAlign(ui::TA_TOP | ui::TA_LEFT);
  int free = 0;  // first column a label may start on
  const int last = std::min(view.lastPixel, pane.width() - 1);
  for (int x = 0; x <= last; x += kLabelStep) {
    if (x < free) continue;
    char text[40];
    // The clamp also keeps out negative decimals, which printf would treat as no precision given
    // and print six.
    std::snprintf(text, sizeof text, "%.*f", std::clamp(view.frequencyDecimals, 0, 9),
                  FrequencyAtColumn(view, scale, x));
    const int width = dc.getTextExtent(text).cx;
    if (x + width > pane.width()) break;
    dc.textOut(pane.left + x + 1, pane.top + 1, text);
    labelled.push_back(x);
    // Half a step of space follows each label: one at column 0 that is 33 wide frees column 43, so
    // the next starts at 60.
    free = x + width + kLabelStep / 2;
  }
  dc.restoreState(saved);
  return labelled;
}

void DrawSpectrumDbScale(ui::DC& dc, const ui::Rect& margin, std::span<const DbLabel> labels,
                         int averaging, const SpectrumColours& colours) {
  const ui::DC::State saved = dc.saveState();
  dc.intersectClipRect(margin);
  dc.fillRect(margin, ui::Brush::solid(colours.background));
  dc.setTextColor(colours.text);
  dc.setBkMode(ui::TRANSPARENT);
  // Without an averaging figure this minimum lets every label pass the test below.
  int free = std::numeric_limits<int>::min();  // the highest row a label may reach up to
  if (averaging > 1) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", long(averaging));
    dc.setTextAlign(ui::TA_TOP | ui::TA_LEFT);
    dc.textOut(margin.left, margin.top, text);
    free = margin.top + dc.getTextExtent(text).cy;
  }
  // A label that would reach into the averaging figure's line is left out: written over it, the
  // two would read as one number.
  dc.setTextAlign(ui::TA_BOTTOM | ui::TA_LEFT);
  for (const DbLabel& label : labels) {
    const int bottom = margin.top + label.row + 1;
    // With the margin at 0 and text 13 high, the figure ends at 13: a label on row 19 would start
    // at 7 and is skipped, one on row 39 starts at 27 and is drawn.
    if (bottom - dc.getTextExtent(label.text).cy < free) continue;
    dc.textOut(margin.left, bottom, label.text);
  }
  dc.restoreState(saved);
}

}  // namespace kx::pb
