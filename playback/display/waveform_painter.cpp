// Column extents, the column raster, the run transfers and the band records.
#include "playback/display/waveform_painter.h"

#include <algorithm>
#include <new>

namespace kx::pb {

namespace {

// Bit order follows the two bytes transfer() writes, low byte first: column 0 is 0x0080, column 7
// is 0x0001, column 8 is 0x8000.
std::uint16_t ColumnBit(int j) { return static_cast<std::uint16_t>(j < 8 ? 0x80 >> j : 0x8000 >> (j - 8)); }

}  // namespace

// The low two bits of each sample are flags, so the arithmetic runs on values with them masked
// off. hi and lo are then stretched half-way to a neighbour whose range does not overlap, and the
// flags rasterize() tests are put back last.
Extent JoinColumnExtent(int prevMax, int prevMin, int curMax, int curMin, int nextMax, int nextMin,
                        bool marksShown, bool plotFlags) {
  int hi = curMax & ~3, lo = curMin & ~3;
  // A digital column carries bits rather than a level, so it gets no join that would alter its
  // high byte.
  if (plotFlags && (curMax & 3) == 1) {
    hi |= 1;
  } else {
    const int m = std::min(prevMax & ~3, nextMax & ~3);
    if (m < lo) {
      int g = (lo >> 1) - (m >> 1);
      // Rounding g up to a multiple of 4 here, and down in the branch below, makes both columns
      // meet at one value with clear flag bits. For 20 beside 8, g = 6 becomes 8 and lo drops to
      // 12; the other column's g = 6 becomes 4 and its hi rises to 12.
      if (g & 2) g += 2;
      lo -= g;
    }
    const int M = std::max(prevMin & ~3, nextMin & ~3);
    if (M > hi) {
      int g = (M >> 1) - (hi >> 1);
      if (g & 2) g -= 2;
      hi += g;
    }
    if ((curMax & 3) == 3 && marksShown) hi |= 3;
  }
  // Flag 1 in the minimum reaches the edge even with marks hidden, while flag 2 depends on
  // marksShown.
  if ((plotFlags && (curMin & 3) == 1) || ((curMin & 3) == 2 && marksShown)) lo |= 2;
  return {static_cast<std::int16_t>(hi), static_cast<std::int16_t>(lo)};
}

// Slides a three-column window along the ring, reading c - 1 to c + 16. Each index is wrapped
// separately because the batch may straddle the ring's end.
void ComputeColumnExtents(const DisplayRings& r, int channel, int c, bool marksShown,
                          std::array<Extent, 16>& out) {
  const std::int16_t* mx = r.maxOf(channel);
  const std::int16_t* mn = r.minOf(channel);
  int p = r.wrap(std::int64_t{c} - 1);
  int prevMax = mx[p], prevMin = mn[p];
  int i = r.wrap(c);
  int curMax = mx[i], curMin = mn[i];
  for (int j = 0; j < 16; ++j) {
    const int n = r.wrap(std::int64_t{c} + j + 1);
    const int nextMax = mx[n], nextMin = mn[n];
    out[static_cast<std::size_t>(j)] = JoinColumnExtent(prevMax, prevMin, curMax, curMin, nextMax, nextMin, marksShown);
    prevMax = curMax;
    prevMin = curMin;
    curMax = nextMax;
    curMin = nextMin;
  }
}

// A set toggle bit flips its column from that row down, so toggles at a and b clear rows a to b -
// 1. Clear bits are the trace. The fill starts from all ones, so no segment may already be open at
// first.
void XorFillRows(std::uint16_t* destination, const std::uint16_t* source, int first, int end) {
  std::uint16_t acc = 0xFFFF;
  for (int row = first; row < end; ++row) {
    acc ^= source[row];
    destination[row] = acc;
  }
}

bool WaveformPainter::resize(int W, int H) {
  const std::size_t batches = std::size_t(std::max(0, (W - 1) / 16 + 1));
  try {
    H_ = std::max(0, H);
    // One row beyond H, because a segment ending on the last row puts its closing toggle at row H.
    rows_.assign(std::size_t(H_) + 1, 0);
    filled_.assign(std::size_t(H_) + 1, 0xFFFF);
    column_ = ui::Surface::mono(16, H_ + 1);
    // Zero-height bands make eraseBands() skip slots that have not been painted since the resize.
    savedTop_.assign(batches * kMaxSlots, 0);
    savedBottom_.assign(batches * kMaxSlots, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A selector below the record count means one channel, and records + 1 means the transform, whose
// ring follows the last channel. Channels not shown keep their old extents.
void WaveformPainter::computeExtents(const PaintScene& scene, int c, int selector) {
  const StripLayout& s = *scene.strips;
  const int n = s.channels;
  int first = 0, last = n - 1 + (s.transformInSlot1 ? 1 : 0);
  if (selector >= 0 && selector < s.records) {
    if (selector >= n) return;
    first = last = selector;
  } else if (selector == s.records + 1 && s.transformInSlot1) {
    first = last = n;
  }
  last = std::min(last, scene.rings->channels - 1);
  for (int ch = first; ch <= last; ++ch) {
    if (!s.shown.test(static_cast<std::size_t>(ch))) continue;
    ComputeColumnExtents(*scene.rings, ch, c, scene.marksShown, extents_[static_cast<std::size_t>(ch)]);
  }
}

// Entries come out in ascending slot order. The two traces of an overlapped strip go to different
// parities, since their toggles would cancel in shared rows; without overlap everything is in
// parity 0.
std::vector<WaveformPainter::SlotEntry> WaveformPainter::slotList(const PaintScene& scene,
                                                                  std::uint32_t slotMask, int selector,
                                                                  int parity) const {
  const StripLayout& s = *scene.strips;
  std::vector<SlotEntry> list;
  for (int k = 0; k < s.slots; ++k) {
    if (!(slotMask & (1u << k))) continue;
    if (s.overlapped && (k & 1) != parity) continue;
    if (!s.overlapped && parity != 0) continue;
    int ch = s.slotChannel[static_cast<std::size_t>(k)];
    if (!s.slotEmpty(k) && ch >= s.channels) ch = s.channels;  // the transform channel's ring
    if (selector >= 0) {
      const bool transform = selector == s.records + 1 && ch == s.channels && !s.slotEmpty(k);
      if (!transform && s.slotChannel[static_cast<std::size_t>(k)] != selector) continue;
    }
    list.push_back({k, s.stripOfSlot(k), s.slotEmpty(k) ? -1 : ch});
  }
  return list;
}

// Turns extents into row toggles and records each slot's touched rows as a half-open band, top to
// bottom - 1.
void WaveformPainter::rasterize(const PaintScene& scene, const std::vector<SlotEntry>& list, int width) {
  const StripLayout& s = *scene.strips;
  const int h = s.stripHeight;
  std::fill(rows_.begin(), rows_.end(), 0);
  const auto toggle = [&](int row, std::uint16_t mask) {
    if (row >= 0 && row <= H_) rows_[static_cast<std::size_t>(row)] ^= mask;
  };
  for (const SlotEntry& e : list) {
    const Strip& st = s.strip[static_cast<std::size_t>(e.strip)];
    int& top = bandTop_[static_cast<std::size_t>(e.slot)];
    int& bottom = bandBottom_[static_cast<std::size_t>(e.slot)];
    // The band starts inside out and is widened by min and max. A digital trace with no bits set
    // leaves it that way, and the later height tests skip it.
    bottom = st.top;
    if (e.channel < 0) {
      top = st.top;
      continue;
    }
    top = st.bottom;
    const int scale = scene.scales->pixelScale[static_cast<std::size_t>(e.channel)];
    const int base = scene.scales->baselineOffset[static_cast<std::size_t>(e.channel)];
    const int inverted = scene.digitalSettings
                             ? ((*scene.digitalSettings)[static_cast<std::size_t>(e.channel)] >> 8) & 0xFF
                             : 0;
    const auto rowOf = [&](int v16) {
      // The shift floors: at scale 10 and base 0, 0x5000 gives 102400 >> 15 = 3 rows above the
      // centre, while -4 gives -1, one row below.
      const int v = (v16 >> 1) + base;
      const int y = st.centre - ((v * scale) >> 15);
      return std::clamp(y, st.top, st.bottom);
    };
    const auto& ext = extents_[static_cast<std::size_t>(e.channel)];
    for (int j = 0; j < width; ++j) {
      const std::uint16_t mask = ColumnBit(j);
      const int hi = ext[static_cast<std::size_t>(j)].hi;
      const int lo = ext[static_cast<std::size_t>(j)].lo;
      int y;
      // Tested before the digital flag because a shown mark sets both bits.
      if (hi & 2) {
        y = scale < 0 ? st.bottom : st.top;
      } else if (hi & 1) {
        // Inverted bits come from the complement of the minimum's high byte, the others from the
        // maximum's.
        const int bits = (((hi >> 8) & 0xFF) & ~inverted) | (~(lo >> 8) & inverted & 0xFF);
        for (int k = 0; k < 8; ++k) {
          if (!(bits & (1 << k))) continue;
          // Neighbouring set lanes share a boundary, so their toggles cancel there and the lanes
          // merge. At h = 16 each lane is two rows.
          const int a = st.top + (k * h) / 8, b = st.top + (k * h + h) / 8;
          toggle(a, mask);
          toggle(b, mask);
          top = std::min(top, a);
          bottom = std::max(bottom, b);
        }
        continue;
      } else {
        y = rowOf(hi);
      }
      // The closing toggle goes one row below the lower end, so a flat trace is still one row.
      // With a negative scale hi is the lower end, hence the swapped roles.
      if (scale >= 0) {
        top = std::min(top, y);
        toggle(y, mask);
      } else {
        bottom = std::max(bottom, y + 1);
        toggle(y + 1, mask);
      }
      y = (lo & 2) ? (scale < 0 ? st.top : st.bottom) : rowOf(lo);
      if (scale >= 0) {
        bottom = std::max(bottom, y + 1);
        toggle(y + 1, mask);
      } else {
        top = std::min(top, y);
        toggle(y, mask);
      }
    }
  }
}

void WaveformPainter::transfer(ui::DC& dst, const PaintScene& scene, const ColourMode& colour, int x,
                               int width, int top, int end) {
  if (end <= top || width <= 0) return;
  // top must not lie below the first toggle of the run, or the fill comes out reversed.
  XorFillRows(filled_.data(), rows_.data(), top, end);
  for (int row = top; row < end; ++row) {
    std::uint8_t* bits = column_.rowBits(row);
    bits[0] = static_cast<std::uint8_t>(filled_[static_cast<std::size_t>(row)] & 0xFF);
    bits[1] = static_cast<std::uint8_t>(filled_[static_cast<std::size_t>(row)] >> 8);
  }
  const RasterModes& m = *scene.modes;
  const ui::Rop3 op = colour.columnTransfer;
  if (op == ui::DSxn || op == ui::NOTSRCCOPY) {
    dst.setTextColor(IndexColour(0));
    dst.setBkColor(IndexColour(15));
  } else if (colour.plainCopy()) {
    // In a mono to colour blit, clear bits take the text colour, so the trace gets it and set bits
    // get the background colour.
    dst.setTextColor(IndexColour(colour.waveformColour));
    dst.setBkColor(IndexColour(m.background));
  } else {
    dst.setTextColor(IndexColour(colour.drawColour));
    dst.setBkColor(IndexColour(colour.mode == DrawMode::And ? 15 : 0));
  }
  ui::DC src(column_);
  dst.bitBlt(scene.waveformLeft + x, top, width, end - top, &src, 0, top, op);
  ++transfers_;
}

// Joins bands that touch into one blit: 1-5 and 5-9 become a single transfer of 1-9, while 1-5 and
// 7-9 need two. This relies on the list running down the screen.
void WaveformPainter::flushRowBands(ui::DC& dst, const PaintScene& scene, const std::vector<SlotEntry>& list,
                                    const ColourMode& colour, int x, int width) {
  if (list.empty()) return;
  int top = bandTop_[static_cast<std::size_t>(list.front().slot)];
  int end = top;
  for (const SlotEntry& e : list) {
    const int t = bandTop_[static_cast<std::size_t>(e.slot)];
    if (t != end) {
      if (end > top) transfer(dst, scene, colour, x, width, top, end);
      top = t;
    }
    end = bandBottom_[static_cast<std::size_t>(e.slot)];
  }
  if (end > top) transfer(dst, scene, colour, x, width, top, end);
}

void WaveformPainter::storeBands(const PaintScene&, const std::vector<SlotEntry>& list, int batch) {
  const std::size_t at = std::size_t(batch) * kMaxSlots;
  if (at + kMaxSlots > savedTop_.size()) return;
  for (const SlotEntry& e : list) {
    savedTop_[at + std::size_t(e.slot)] = static_cast<std::int16_t>(bandTop_[static_cast<std::size_t>(e.slot)]);
    savedBottom_[at + std::size_t(e.slot)] = static_cast<std::int16_t>(bandBottom_[static_cast<std::size_t>(e.slot)]);
  }
}

// Works on the bands saved by the previous paint, so it must run before storeBands() replaces
// them. The full band is treated, 16 columns wide even in a narrower last batch.
void WaveformPainter::eraseBands(ui::DC& dst, const PaintScene& scene, const std::vector<SlotEntry>& list,
                                 const ColourMode& colour, int batch, int x) {
  const std::size_t at = std::size_t(batch) * kMaxSlots;
  if (at + kMaxSlots > savedTop_.size()) return;
  dst.selectBrush(ui::Brush::solid(IndexColour(colour.eraseBrush)));
  for (const SlotEntry& e : list) {
    const int top = savedTop_[at + std::size_t(e.slot)];
    const int bottom = savedBottom_[at + std::size_t(e.slot)];
    if (bottom > top) dst.patBlt(scene.waveformLeft + x, top, 16, bottom - top, colour.erase);
  }
}

void WaveformPainter::blitAll(ui::DC& dst, const PaintScene& scene, int c, int x, int width, int batch) {
  const StripLayout& s = *scene.strips;
  computeExtents(scene, c, kAllChannels);
  for (int parity = 0; parity < (s.overlapped ? 2 : 1); ++parity) {
    const ColourMode& colour = scene.modes->colour[static_cast<std::size_t>(parity)];
    const auto list = slotList(scene, s.allSlotsMask, kAllChannels, parity);
    rasterize(scene, list, width);
    // A plain copy covers the full height and so replaces old pixels without an erase.
    if (colour.plainCopy()) transfer(dst, scene, colour, x, width, 0, H_);
    else flushRowBands(dst, scene, list, colour, x, width);
    storeBands(scene, list, batch);
  }
}

// width may not exceed 16, the columns held by one extent array and the mono bitmap. Nothing is
// drawn unless resize() was called with the scene's height.
void WaveformPainter::BlitColumns(ui::DC& dst, const PaintScene& scene, int c, int x, int width, int batch) {
  if (scene.H < 2 || H_ != scene.H) return;
  blitAll(dst, scene, c, x, width, batch);
}

// Splits the run into batches of 16 columns: width 40 gives three, the last with 8. The batch
// count is returned even when nothing is painted.
int WaveformPainter::PaintWaveforms(ui::DC& dst, const PaintScene& scene, int c, int width,
                                    std::uint32_t slotMask, int selector) {
  const int batches = (width - 1) / 16 + 1;
  const StripLayout& s = *scene.strips;
  if (scene.H < 2 || H_ != scene.H || width <= 0) return batches;
  if (selector >= 0) {
    const int ring = selector == s.records + 1 ? s.channels : selector;
    if (ring > kMaxChannels - 1 || !s.shown.test(static_cast<std::size_t>(ring))) return batches;
  }
  for (int b = 0; b < batches; ++b) {
    const int cols = std::min(16, width - 16 * b);
    const int x = 16 * b;
    computeExtents(scene, scene.rings->wrap(std::int64_t{c} + x), selector);
    for (int parity = 0; parity < (s.overlapped ? 2 : 1); ++parity) {
      const ColourMode& colour = scene.modes->colour[static_cast<std::size_t>(parity)];
      const auto list = slotList(scene, slotMask, selector, parity);
      if (list.empty()) continue;
      rasterize(scene, list, cols);
      // Only a single-channel repaint erases first; painting all channels in a layered mode
      // combines with whatever is already there.
      if (selector >= 0 && scene.modes->layered()) eraseBands(dst, scene, list, colour, b, x);
      flushRowBands(dst, scene, list, colour, x, cols);
      storeBands(scene, list, b);
    }
  }
  return batches;
}

void WaveformPainter::RepaintWaveformSlot(ui::DC& dst, const PaintScene& scene, int slot, int V) {
  const StripLayout& s = *scene.strips;
  if (slot < 0 || slot >= s.slots) return;
  if (!s.slotEmpty(slot)) {
    const int ch = s.slotChannel[static_cast<std::size_t>(slot)];
    // Selecting by channel repaints every slot showing it, not just this one.
    PaintWaveforms(dst, scene, scene.rings->ringLeft, V, s.allSlotsMask,
                   ch >= s.channels ? s.records + 1 : ch);
    return;
  }
  // An empty slot has no trace to draw, so only its saved bands are erased, leaving the grid.
  if (!scene.modes->layered()) return;
  const int parity = s.overlapped ? (slot & 1) : 0;
  const ColourMode& colour = scene.modes->colour[static_cast<std::size_t>(parity)];
  const std::vector<SlotEntry> list{{slot, s.stripOfSlot(slot), -1}};
  const int batches = (V - 1) / 16 + 1;
  for (int b = 0; b < batches; ++b) {
    eraseBands(dst, scene, list, colour, b, 16 * b);
    const std::size_t at = std::size_t(b) * kMaxSlots + std::size_t(slot);
    // Cleared so that a later repaint does not erase these rows again.
    if (at < savedTop_.size()) savedTop_[at] = savedBottom_[at] = 0;
  }
}

}  // namespace kx::pb
