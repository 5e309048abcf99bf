// Client-area split, compression-derived sizes and the horizontal scroll bar.
#include "playback/display/display_layout.h"

#include <algorithm>
#include <climits>

#include "playback/file/sample_stepper.h"
#include "ui/draw/draw_types.h"

namespace kx::pb {

// With a client width of 1000 and a readout of 100, W is 56 * 16 = 896. A second readout leaves 50
// groups, so reserve0 is 96, and V is 800 when overlapped, else 896.
void ComputeClientLayout(DisplayLayout& l, int clientWidth, int clientHeight) {
  l.clientWidth = clientWidth;
  l.clientHeight = clientHeight;
  LayoutWindowParts(l);
  // A window narrower than the readout column plus 16 pixels has no waveform columns.
  l.columnGroups = std::max(0, (clientWidth - l.readoutWidth) / 16);
  l.W = 16 * l.columnGroups;
  // In a narrow window the numerator is negative; floorDiv rounds it down, where plain division
  // would round towards zero.
  const int rightGroups = ui::floorDiv(clientWidth - 2 * l.readoutWidth, 16);
  l.reserve0 = std::clamp(16 * (l.columnGroups - rightGroups), 0, l.W);
  l.reserve = l.overlapped ? l.reserve0 : 0;
  l.V = l.W - l.reserve;
}

void LayoutWindowParts(DisplayLayout& l) {
  int h0 = l.clientHeight - l.textHeight - l.scrollBarHeight + 1;
  l.scrollBarShown = h0 > 1 && l.scrollBarEnabled;
  // Without the bar its rows go back to the plot, less the one row that the bar shared with its
  // neighbour.
  if (!l.scrollBarShown) h0 += l.scrollBarHeight - 1;
  int pane = 0;
  int h = h0;
  if (h0 > 0) {
    // Rounded to the nearest pixel: 400 rows at 4 sixteenths give (1600 + 8) / 16 = 100 for the
    // pane and 300 for the waveforms.
    pane = (h0 * l.paneSixteenths + 8) / 16;
    h = h0 - pane;
    if (pane == 1) {  // a one-pixel pane is none
      pane = 0;
      h += 1;
    }
    // The row counted as shared above is given up here, so the pane's bottom edge meets
    // clientHeight exactly. It comes from the waveforms unless the pane takes the whole height.
    if (l.scrollBarShown && pane > 0) {
      if (pane >= h0) --pane;
      else --h;
    }
  }
  l.paneHeight = pane;
  l.H = std::max(0, h);
  l.paneTop = l.H + l.textHeight + (l.scrollBarShown ? l.scrollBarHeight : 0);
}

void UpdateScrollRange(DisplayLayout& l) {
  const std::int64_t n = std::max(1, l.channels);
  l.savedPlotWidth = static_cast<std::uint16_t>(
      std::max(0, l.clientWidth - (l.overlapped ? 2 : 1) * l.readoutWidth));
  l.samplesPerColumn = n * l.K;
  l.bytesPerColumn = 2 * l.samplesPerColumn;
  l.halfW = (l.V + 1) / 2;
  l.oddWidth = l.V % 2;
  l.totalSampleWords = l.dataBytes / 2;
  // The first scan of the last full column: 6000 bytes in 3 channels at K = 4 end with scan 999,
  // so this is 996.
  l.lastScan = (l.dataBytes - 1) / (2 * n) - l.K + 1;
  l.paneHalfWidth = (l.W - l.reserve0 + 1) / 2;
  std::int64_t range = (l.dataBytes / (2 * n)) * l.E - (l.compactState ? 0 : std::int64_t{l.V} * l.K);
  if (range < 0) range = 0;
  l.scrollShift = 0;
  // Scales the range to at most 32767: 100000 gets a shift of 2 and becomes 25000. UpdateScrollPos
  // and ScanAtScrollPos use the same shift, so this must run before them.
  if (range > 32767) {
    int s = 1;
    while ((range >> (s - 1)) >= 65536) ++s;
    l.scrollShift = s;
    range >>= s;
  }
  l.scrollRange = static_cast<int>(range);
}

int UpdateScrollPos(const DisplayLayout& l, const CursorState& c) {
  const std::int64_t n = std::max(1, l.channels);
  // Outside the compact state the cursor column counts from the middle of the plot, so halfW turns
  // it into a distance from the left edge.
  const int column = l.compactState ? c.cursorColumn : c.cursorColumn + l.halfW;
  const std::int64_t first = (c.cursorSample / n) * l.E + c.cursorSubColumn - std::int64_t{column} * l.K;
  return static_cast<int>(first >> l.scrollShift);
}

// Reverses the scaling: position 25000 at shift 2 is column 100000. The bits shifted out are lost,
// so positions step by 4 columns there.
std::int64_t ScanAtScrollPos(const DisplayLayout& l, int position) {
  const std::int64_t columns = std::int64_t{position} << l.scrollShift;
  return columns / std::max(1, l.E);
}

std::int64_t CountScreens(const DisplayLayout& l) {
  const std::int64_t n = std::max(1, l.channels);
  const std::int64_t columns = std::max(1, l.W - l.reserve0);
  // Counts at one scan per column, whatever K is, and limits the result to what an int holds.
  return std::min<std::int64_t>(l.dataBytes / (columns * 2 * n) + 1, INT_MAX);
}

bool FileFitsScreen(const DisplayLayout& l) {
  // Negative values are raised to 0 first, as the unsigned casts would turn them into huge ones.
  return FileFitsScreen(l.fitCompression, l.K, l.E, static_cast<std::uint64_t>(std::max<std::int64_t>(0, l.scans())),
                        static_cast<std::uint32_t>(std::max(0, l.V)));
}

std::int64_t WholeFileColumns(const DisplayLayout& l) {
  const std::int64_t perColumn = 2 * std::int64_t{std::max(1, l.channels)} * std::max(1, l.K);
  // Rounds up, so a partly filled last column counts: at 24 bytes per column 6000 bytes give 250
  // and 6001 give 251. Empty data still gives one column, times E.
  return ((l.dataBytes - 1) / perColumn + 1) * std::max(1, l.E);
}

}  // namespace kx::pb
