// Column plotting: display columns of the screen buffer become pixels of the off-screen plot
// bitmap, 16 columns at a time. Per shown channel each column gets a vertical span that joins
// it half-way to neighbours beyond it; both ends are toggled into a 16-pixel monochrome column
// image, the spans are filled by a running exclusive-or down the rows, and only the touched rows
// are copied onto the plot with the colour group's raster operation. Digital channels are drawn
// as eight bit rows; event marks and gaps (sample flag bits) as lines to the strip's edge.
//
// Span ends: bit 0 of an upper end marks a digital channel, bit 1 of an end sends it to the
// strip's edge (top for the upper end, bottom for the lower one; swapped when inverted).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "acquisition/display/display_geometry.h"
#include "common/display_colours/drawing_colours.h"
#include "common/screen_buffer.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace kx::acq {

// Per channel (0-255) what the plotter needs besides the cells.
struct PlotChannelTables {
  std::array<std::int16_t, 256> magnification{};
  std::array<std::int16_t, 256> offsetCounts{};
  std::array<std::uint16_t, 256> inversionMask{};  // digital rows: a set bit inverts its input
  std::array<int, 256> scanPosition{};              // slot in the scan list, -1 not scanned
  ChannelSet digital;                               // drawn as bit rows
  PlotChannelTables() { scanPosition.fill(-1); }
};

// The ring of cells the compressor fills (ringColumns x channels, column-major).
struct CellRing {
  std::span<const ScreenCell> cells;
  std::uint32_t ringColumns = 0;
  std::uint32_t channels = 0;

  ScreenCell at(std::uint64_t column, std::uint32_t slot) const {
    return cells[static_cast<std::size_t>((column % ringColumns) * channels + slot)];
  }
  bool usable() const {
    return ringColumns != 0 && channels != 0 && cells.size() >= std::size_t{ringColumns} * channels;
  }
};

// What one plotting call reads.
struct PlotScene {
  CellRing ring;
  const WaveformLayout* layout = nullptr;
  const WaveformChannels* waveforms = nullptr;
  const ChannelSet* shown = nullptr;
  const PlotChannelTables* tables = nullptr;
  const DrawingColours* colours = nullptr;
  bool marksShown = false;
  // The cells (one per channel slot) that precede ring column 0 while the ring holds its first
  // pass after a reset; null: the last ring column precedes it.
  const ScreenCell* predecessor = nullptr;
};

struct SpanEnds {
  std::int16_t upper = 0;
  std::int16_t lower = 0;
  friend bool operator==(const SpanEnds&, const SpanEnds&) = default;
};

// Span ends of one column from its own cell and its neighbours' (previous, next).
SpanEnds ColumnSpan(ScreenCell prev, ScreenCell cur, ScreenCell next, bool digital, bool marksShown);

class ColumnPlotter {
 public:
  // Sizes the column image and the monochrome source for a plot of `plotHeight` rows.
  void resize(int plotHeight);
  int plotHeight() const { return plotHeight_; }

  // Draws n columns from ring column `firstColumn` into `dst` at x, x + 1, ...: the waveforms
  // whose bit is set in `waveformBits`. Nothing for a plot under 2 rows.
  void plot(ui::DC& dst, const PlotScene& scene, std::uint64_t firstColumn, int n,
            std::uint32_t waveformBits, int x);

 private:
  struct Entry {
    int channel;
    int strip;
  };
  void buildSpans(const PlotScene& scene, std::uint64_t column);
  void rasterise(const PlotScene& scene, const std::vector<Entry>& list);
  void blit(ui::DC& dst, const std::vector<Entry>& list, const PlotScene& scene, ui::Rop3 rop,
            int x, int width);
  void toggle(int row, int j) { image_[static_cast<std::size_t>(row)] ^= ColumnBit(j); }
  static std::uint16_t ColumnBit(int j) {
    return static_cast<std::uint16_t>(j < 8 ? 0x80 >> j : 0x8000 >> (j - 8));
  }

  int plotHeight_ = 0;
  std::vector<std::uint16_t> image_;  // plotHeight + 1 rows: room for the row below the last strip
  ui::Surface mono_;
  std::array<std::array<SpanEnds, 16>, 256> spans_{};
  std::array<int, kMaxStrips> lowest_{}, highest_{};
  std::vector<Entry> lists_[2];
};

}  // namespace kx::acq
