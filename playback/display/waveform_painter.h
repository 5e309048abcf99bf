// Waveform rendering: ring columns become pixels in batches of at most 16 columns. Per shown
// channel each column gets a (hi, lo) extent joined half-way to its neighbours; both ends are
// toggled into a one-bit-per-pixel row buffer (one 16-bit word per row: column 0 in bit 7,
// column 7 in bit 0, column 8 in bit 15, column 15 in bit 8), the rows are filled by a running
// exclusive-or, and each run of adjacent strips is transferred with one bitmap transfer in its
// waveform colour's raster operation. The band each slot touched is kept per batch, so a
// layered display can take a single channel's trace off without redrawing the grid.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "playback/display/display_rings.h"
#include "playback/display/raster_modes.h"
#include "playback/display/screen_formats.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace kx::pb {

// Extent flags: hi bit 0 digital plot, hi bit 1 line to the strip's edge (mark); lo bit 1 line
// to the other edge (time marker or negative mark).
struct Extent {
  std::int16_t hi = 0;
  std::int16_t lo = 0;
};

// Everything one paint reads.
struct PaintScene {
  const DisplayRings* rings = nullptr;
  const StripLayout* strips = nullptr;
  const ChannelScales* scales = nullptr;
  const RasterModes* modes = nullptr;
  const std::array<std::uint16_t, kMaxChannels + 1>* digitalSettings = nullptr;  // high byte: inverted bits
  bool marksShown = false;
  int waveformLeft = 0;  // x of the first waveform column
  int H = 0;             // strip-area height
};

// One column's extent from its (max, min) words and its neighbours': the low end moves half-way
// down toward the lower of the neighbours' highs when that is below it, the high end half-way up
// toward the higher of the neighbours' lows. Flags: with `plotFlags`, max flags 01 mark a digital
// column (not joined) and min flags 01 the time marker; with marks shown, max flags 11 set both
// bits of the high end and min flags 10 bit 1 of the low end.
Extent JoinColumnExtent(int prevMax, int prevMin, int curMax, int curMin, int nextMax, int nextMin,
                        bool marksShown, bool plotFlags = true);

// The extents of 16 columns from ring column c for one channel (joins with c - 1 and c + 16).
void ComputeColumnExtents(const DisplayRings& r, int channel, int c, bool marksShown,
                          std::array<Extent, 16>& out);

// acc = 0xFFFF; for each row acc ^= source[row], destination[row] = acc.
void XorFillRows(std::uint16_t* destination, const std::uint16_t* source, int first, int end);

class WaveformPainter {
 public:
  // Sizes the row buffer and the column bitmap for a strip area of H rows, and the band records
  // for W columns (one top and one bottom row per slot and 16-column batch). False when the
  // memory is missing.
  bool resize(int W, int H);

  // Paints `width` columns (1-16) from ring column c at window x for every shown channel
  // (the new columns of a scroll); stores the bands of batch `batch`.
  void BlitColumns(ui::DC& dst, const PaintScene& scene, int c, int x, int width, int batch);

  // Repaints `width` columns (rounded up to batches) from ring column c at batch offset 0 for
  // the selector (a channel, or kAllChannels) and the slots of the mask; in layered modes a
  // single channel's old bands are erased first. Returns the number of batches.
  static constexpr int kAllChannels = -1;
  int PaintWaveforms(ui::DC& dst, const PaintScene& scene, int c, int width, std::uint32_t slotMask,
                     int selector);

  // One slot over the whole width: its channel repainted, or for an empty slot (layered modes
  // only) its saved bands erased.
  void RepaintWaveformSlot(ui::DC& dst, const PaintScene& scene, int slot, int V);

  std::uint64_t transfers() const { return transfers_; }

 private:
  struct SlotEntry {
    int slot;
    int strip;
    int channel;  // ring index
  };
  void computeExtents(const PaintScene& scene, int c, int selector);
  void rasterize(const PaintScene& scene, const std::vector<SlotEntry>& list, int width);
  void flushRowBands(ui::DC& dst, const PaintScene& scene, const std::vector<SlotEntry>& list,
                     const ColourMode& colour, int x, int width);
  void transfer(ui::DC& dst, const PaintScene& scene, const ColourMode& colour, int x, int width,
                int top, int end);
  void eraseBands(ui::DC& dst, const PaintScene& scene, const std::vector<SlotEntry>& list,
                  const ColourMode& colour, int batch, int x);
  void storeBands(const PaintScene& scene, const std::vector<SlotEntry>& list, int batch);
  std::vector<SlotEntry> slotList(const PaintScene& scene, std::uint32_t slotMask, int selector,
                                  int parity) const;
  void blitAll(ui::DC& dst, const PaintScene& scene, int c, int x, int width, int batch);

  int H_ = 0;
  std::vector<std::uint16_t> rows_;     // H + 1 words
  std::vector<std::uint16_t> filled_;   // after XorFillRows
  ui::Surface column_;                  // 16 x (H + 1), monochrome
  std::array<std::array<Extent, 16>, kMaxChannels + 1> extents_{};
  std::array<int, kMaxSlots> bandTop_{}, bandBottom_{};
  std::vector<std::int16_t> savedTop_, savedBottom_;  // batches x kMaxSlots
  std::uint64_t transfers_ = 0;
};

}  // namespace kx::pb
