// The column plotter of the live display.
#include "acquisition/display/column_plotter.h"

#include <algorithm>

#include "acquisition/display/vertical_scaling.h"

namespace kx::acq {
namespace {

// Draws columns of the sample ring as vertical lines, in batches of up to 16 plot columns. For
// each batch buildSpans turns the cells into value spans that reach towards their neighbours,
// rasterise marks where each span starts and ends, and blit fills between the marks and copies the
// touched rows. The order matters: rasterise reads spans_, and blit reads the image and the row
// limits that rasterise left for the same group. resize provides the image and the surface they
// write to, and plot draws nothing while the height is below 2.
constexpr int kValueMask = ~static_cast<int>(kScreenCellFlagBits);

// The flags share the word with the value and must be masked off before values are compared; the
// mask is an int, so negative values keep their sign.
int Value(std::int16_t word) { return word & kValueMask; }
int Flags(std::int16_t word) { return word & kScreenCellFlagBits; }

}  // namespace

SpanEnds ColumnSpan(ScreenCell prev, ScreenCell cur, ScreenCell next, bool digital, bool marksShown) {
  const int curMax = Value(cur.maximum), curMin = Value(cur.minimum);
  int upper = curMax, lower = curMin;
  if (digital) {
    // Digital spans are not joined to their neighbours; bit 0 tells rasterise to draw them as
    // separate lines.
    upper = curMax | 1;
  } else {
    const int lowestMaximum = std::min(Value(prev.maximum), Value(next.maximum));
    const int highestMinimum = std::max(Value(prev.minimum), Value(next.minimum));
    // Both neighbours lie wholly above this column or at least one does, so the span is stretched
    // halfway up to close the gap. Maximum 100 against a neighbour's minimum 200 gives 100 - 50 =
    // 50, cut to 48, hence 148; the cut keeps bit 1 free for the mark flag.
    if (highestMinimum > curMax) {
      int d = highestMinimum / 2 - curMax / 2;
      if (d & 2) d -= 2;
      upper = curMax + d;
    }
    // The same downwards: minimum 200 against a neighbour's maximum 100 gives 152, so the two
    // columns meet near the middle.
    if (lowestMaximum < curMin) {
      int d = curMin / 2 - lowestMaximum / 2;
      if (d & 2) d -= 2;
      lower = curMin - d;
    }
  }
  if (marksShown) {
    // Bit 1 of an end sends it to the edge of the strip in rasterise, which makes a marked column
    // stand out; on the upper end it also overrides digital drawing.
    if (Flags(cur.maximum) == 3) upper |= 3;
    if (Flags(cur.minimum) == 2) lower |= 2;
  }
  return {static_cast<std::int16_t>(upper), static_cast<std::int16_t>(lower)};
}

void ColumnPlotter::resize(int plotHeight) {
  plotHeight_ = std::max(0, plotHeight);
  // One row more than the plot, for the mark that closes a span on the last row.
  image_.assign(static_cast<std::size_t>(plotHeight_) + 1, 0);
  mono_ = ui::Surface::mono(16, plotHeight_ + 1);
}

void ColumnPlotter::buildSpans(const PlotScene& s, std::uint64_t column) {
  const std::uint32_t ringColumns = s.ring.ringColumns;
  // Spans are kept per channel, so a channel shown in several waveforms is computed once.
  std::bitset<256> done;
  for (int k = 0; k < s.layout->waveformCount; ++k) {
    const int c = (*s.waveforms)[static_cast<std::size_t>(k)];
    if (c < 0 || c > 255 || !s.shown->test(static_cast<std::size_t>(c)) || done.test(static_cast<std::size_t>(c))) continue;
    done.set(static_cast<std::size_t>(c));
    const int slot = s.tables->scanPosition[static_cast<std::size_t>(c)];
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= s.ring.channels) continue;
    const auto at = [&](std::uint64_t col) { return s.ring.at(col, static_cast<std::uint32_t>(slot)); };
    const bool digital = s.tables->digital.test(static_cast<std::size_t>(c));
    // Ring column 0 has no column before it in memory: the supplied predecessor is used if there
    // is one, else the last column of the ring.
    ScreenCell prev = column != 0 ? at(column - 1)
                      : s.predecessor ? s.predecessor[slot]
                                      : at(ringColumns - 1);
    ScreenCell cur = at(column);
    for (int j = 0; j < 16; ++j) {
      // The look-ahead wraps, so a batch may run across the end of the ring.
      const ScreenCell next = at((column + static_cast<std::uint64_t>(j) + 1) % ringColumns);
      spans_[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] = ColumnSpan(prev, cur, next, digital, s.marksShown);
      prev = cur;
      cur = next;
    }
  }
}

void ColumnPlotter::rasterise(const PlotScene& s, const std::vector<Entry>& list) {
  std::fill(image_.begin(), image_.end(), 0);
  const WaveformLayout& l = *s.layout;
  // Starts each strip with an empty range, lowest at the bottom and highest at the top. This is a
  // loop of its own because several entries may share a strip and widen the same range.
  for (const Entry& e : list) {
    const Strip& st = l.strip[static_cast<std::size_t>(e.strip)];
    lowest_[static_cast<std::size_t>(e.strip)] = st.bottom;
    highest_[static_cast<std::size_t>(e.strip)] = st.top;
  }
  for (const Entry& e : list) {
    const Strip& st = l.strip[static_cast<std::size_t>(e.strip)];
    const auto ch = static_cast<std::size_t>(e.channel);
    const std::int16_t m = s.tables->magnification[ch];
    const std::int16_t off = s.tables->offsetCounts[ch];
    const bool inverted = m < 0;
    const bool digital = s.tables->digital.test(ch);
    int& lo = lowest_[static_cast<std::size_t>(e.strip)];
    int& hi = highest_[static_cast<std::size_t>(e.strip)];
    const auto rowOf = [&](int end, bool upperEnd) {
      // A negative magnification turns the trace over, so a marked upper end then goes to the
      // bottom edge.
      if (end & 2) return (upperEnd != inverted) ? st.top : st.bottom;
      return std::clamp(ValueRow(st.middle, end & kValueMask, off, m), st.top, st.bottom);
    };
    const std::uint16_t mask = s.tables->inversionMask[ch];
    for (int j = 0; j < 16; ++j) {
      const SpanEnds span = spans_[ch][static_cast<std::size_t>(j)];
      int first = 0, last = 0;
      if (digital && (span.upper & 1) && !(span.upper & 2)) {
        const unsigned maxHigh = (static_cast<std::uint16_t>(span.upper) >> 8) & 0xFF;
        const unsigned minHigh = (static_cast<std::uint16_t>(span.lower) >> 8) & 0xFF;
        const unsigned maskHigh = (mask >> 8) & 0xFF;
        // A normal bit is drawn when it is set in the maximum, a bit in the inversion mask when it
        // is clear in the minimum.
        const unsigned bits = (maxHigh & ~maskHigh) | (~minHigh & maskHigh);
        const int h = l.stripHeight;
        for (int i = 0; i < 8; ++i) {
          if (!(bits & (1u << i))) continue;
          // Multiplying before dividing makes the eight bands fill the strip without gaps: with
          // height 80, bit 3 takes rows top + 30 up to top + 40.
          const int a = st.top + (i * h) / 8, b = st.top + ((i + 1) * h) / 8;
          // In a strip lower than 8 rows some bands have no height and are left out.
          if (a == b) continue;
          toggle(a, j);
          toggle(b, j);
          lo = std::min(lo, a);
          hi = std::max(hi, b);
        }
        continue;
      }
      const int ru = rowOf(span.upper, true), rl = rowOf(span.lower, false);
      first = std::min(ru, rl);
      // One past the end, so a span of a single row still has two separate marks: row 10 is marked
      // at 10 and 11, and only row 10 is filled.
      last = std::max(ru, rl) + 1;
      toggle(first, j);
      toggle(last, j);
      lo = std::min(lo, first);
      hi = std::max(hi, last);
    }
  }
}

void ColumnPlotter::blit(ui::DC& dst, const std::vector<Entry>& list, const PlotScene& s, ui::Rop3 rop,
                         int x, int width) {
  // Bands of touched rows, strips in row order, touching bands merged.
  std::vector<std::pair<int, int>> bands;
  std::vector<int> strips;
  for (const Entry& e : list) strips.push_back(e.strip);
  std::sort(strips.begin(), strips.end());
  strips.erase(std::unique(strips.begin(), strips.end()), strips.end());
  for (int strip : strips) {
    const int a = lowest_[static_cast<std::size_t>(strip)], b = highest_[static_cast<std::size_t>(strip)];
    if (a > b) continue;
    // Adjacent ranges are joined into one blit: 0-40 and 41-80 become 0-80.
    if (!bands.empty() && a <= bands.back().second + 1) {
      bands.back().second = std::max(bands.back().second, b);
    } else {
      bands.emplace_back(a, b);
    }
  }
  (void)s;
  ui::DC src(mono_);
  for (const auto& [top, bottom] : bands) {
    // All ones is background. Each mark flips its pixel from that row down to the next mark, and
    // since a span's marks both lie within its band, every band can start afresh.
    std::uint16_t running = 0xFFFF;
    for (int y = top; y <= bottom; ++y) {
      running ^= image_[static_cast<std::size_t>(y)];
      std::uint8_t* row = mono_.rowBits(y);
      row[0] = static_cast<std::uint8_t>(running & 0xFF);
      row[1] = static_cast<std::uint8_t>(running >> 8);
    }
    // The closing row may lie just below the plot and is not copied.
    const int end = std::min(bottom + 1, plotHeight_);  // the plot bitmap has plotHeight rows
    if (end > top) dst.bitBlt(x, top, width, end - top, &src, 0, top, rop);
  }
}

void ColumnPlotter::plot(ui::DC& dst, const PlotScene& s, std::uint64_t firstColumn, int n,
                         std::uint32_t waveformBits, int x) {
  if (plotHeight_ < 2 || n <= 0 || !s.ring.usable() || !s.layout || !s.waveforms || !s.shown ||
      !s.tables || !s.colours) {
    return;
  }
  const WaveformLayout& l = *s.layout;
  const DrawingColours& c = *s.colours;
  const bool twoGroups = l.overlapped();
  lists_[0].clear();
  lists_[1].clear();
  for (int k = 0; k < l.waveformCount; ++k) {
    const int ch = (*s.waveforms)[static_cast<std::size_t>(k)];
    // Bit k of waveformBits selects waveform k, not channel k.
    if (!(waveformBits & (1u << k)) || ch < 0 || ch > 255 || !s.shown->test(static_cast<std::size_t>(ch))) continue;
    // Only channels inside the buffer (a channel count that changed under the display).
    const int slot = s.tables->scanPosition[static_cast<std::size_t>(ch)];
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= s.ring.channels) continue;
    const int strip = l.stripOf(k);
    if (strip >= l.strips) continue;
    // In an overlapped layout the odd waveforms form the second group, so that they get their own
    // colour and raster operation; otherwise everything goes into the first.
    lists_[twoGroups && (k & 1) ? 1 : 0].push_back({ch, strip});
  }
  const auto& table = DisplayColourTable();
  const ui::ColorRef oldText = dst.getTextColor(), oldBk = dst.getBkColor();
  const std::uint32_t ringColumns = s.ring.ringColumns;
  std::uint64_t column = firstColumn % ringColumns;
  for (int done = 0; done < n; done += 16) {
    // The last batch may be narrower: 40 columns are drawn as 16, 16 and 8, though spans are built
    // for all 16.
    const int width = std::min(16, n - done);
    buildSpans(s, column);
    for (int g = 0; g < 2; ++g) {
      if (lists_[g].empty()) continue;
      const bool sameColours = c.drawColourA == c.drawColourB;
      const bool andMode = g == 1 ? c.andModeB : (sameColours ? c.andModeB : c.andModeA);
      const int drawColour = g == 1 ? c.drawColourB : c.drawColourA;
      // Without overlap there is one group, and when both colours are equal it takes the second
      // raster operation and the B mode.
      const int slot = twoGroups ? g : (sameColours ? 1 : 0);
      // Unset pixels are combined with the target too, so the background colour has to go with the
      // raster operation.
      dst.setBkColor(!c.xorMode && andMode ? table[15] : table[0]);
      dst.setTextColor(table[static_cast<std::size_t>(drawColour & 15)]);
      // Both groups use the same image and row limits, so each is blitted before the next is
      // rasterised.
      rasterise(s, lists_[g]);
      blit(dst, lists_[g], s, c.rops[static_cast<std::size_t>(slot)], x + done, width);
    }
    column = (column + 16) % ringColumns;
  }
  dst.setTextColor(oldText);
  dst.setBkColor(oldBk);
}

}  // namespace kx::acq
