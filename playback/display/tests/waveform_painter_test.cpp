// Pixel tests of the column raster: each case sets ring columns by hand and compares the
// painted pixels with a picture written by hand ('.' background, '#' first waveform colour,
// 'g' grid colour 8, '+' waveform over grid).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playback/display/waveform_painter.h"

namespace kx::pb {
namespace {

constexpr std::int16_t kStep = 0x5000;  // three rows above the centre of a 10-row strip at scale 1

// One strip or two, palette 1 (black background, first waveform green, OR mode).
struct PainterFixture {
  PainterFixture(int H, int strips, int channels, int width) : surface(ui::Surface::colour(width, H)) {
    DataFileHeader h{};
    h.screenFormat = 1;
    h.slotsAndGrid = 1;
    h.stripCount = static_cast<std::uint8_t>(strips);
    for (int k = 0; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k);
    ComputeStripLayout(layout, h, H, 0, channels, 29);
    EXPECT_EQ(AllocDisplayRings(rings, 16, channels), 0);
    for (int ch = 0; ch < channels; ++ch) scales.pixelScale[static_cast<std::size_t>(ch)] = static_cast<std::int16_t>(layout.stripHeight);
    ui::DeviceCaps caps;
    modes = ComputeRasterModes(BuiltInPalettes(), 1, caps, true);
    EXPECT_TRUE(painter.resize(16, H));
    surface.clear(0);
  }
  // Sets ring columns c0 - 1 .. from the values (max, min): the first pair is the column
  // before the painted ones, the last the one after them.
  void columns(int ch, const std::vector<std::pair<int, int>>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      const int at = rings.wrap(std::int64_t(i) - 1);
      rings.maxOf(ch)[at] = static_cast<std::int16_t>(v[i].first);
      rings.minOf(ch)[at] = static_cast<std::int16_t>(v[i].second);
    }
  }
  PaintScene scene() {
    PaintScene s;
    s.rings = &rings;
    s.strips = &layout;
    s.scales = &scales;
    s.modes = &modes;
    s.digitalSettings = &digital;
    s.marksShown = marks;
    s.H = surface.height();
    return s;
  }
  void paint() {
    ui::DC dc(surface);
    painter.BlitColumns(dc, scene(), 0, 0, surface.width(), 0);
  }
  std::vector<std::string> picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < surface.height(); ++y) {
      std::string row;
      for (int x = 0; x < surface.width(); ++x) {
        switch (surface.pixel(x, y)) {
          case 0x000000: row += '.'; break;
          case 0x00AA00: row += '#'; break;
          case 0x555555: row += 'g'; break;
          case 0x55FF55: row += '+'; break;
          default: row += '?';
        }
      }
      rows.push_back(row);
    }
    return rows;
  }

  StripLayout layout;
  DisplayRings rings;
  ChannelScales scales;
  RasterModes modes;
  std::array<std::uint16_t, kMaxChannels + 1> digital{};
  bool marks = true;
  WaveformPainter painter;
  ui::Surface surface;
};

using Picture = std::vector<std::string>;

TEST(WaveformPainter, FlatTraceIsOneRowPerColumn) {
  PainterFixture f(11, 1, 1, 4);
  f.columns(0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
  f.paint();
  EXPECT_EQ(f.picture(), (Picture{"....", "....", "....", "....", "....", "####", "....", "....",
                                  "....", "....", "...."}));
}

TEST(WaveformPainter, StepDrawsHalfWayJoinsWithoutGaps) {
  PainterFixture f(11, 1, 1, 4);
  f.columns(0, {{0, 0}, {0, 0}, {0, 0}, {kStep, kStep}, {kStep, kStep}, {kStep, kStep}});
  f.paint();
  EXPECT_EQ(f.picture(), (Picture{"....", "....", "..##", "..#.", ".##.", "##..", "....", "....",
                                  "....", "....", "...."}));
}

TEST(WaveformPainter, DigitalLanesWithAnInvertedBit) {
  PainterFixture f(17, 1, 1, 2);
  // Bits 0 and 2 set; bit 1 is inverted and taken from the complement of the min entry.
  f.digital[0] = 0x0200;
  const int hi = (0x05 << 8) | 1;
  f.columns(0, {{hi, 0}, {hi, 0x0000}, {hi, 0x0200}, {hi, 0}});
  f.paint();
  EXPECT_EQ(f.picture(), (Picture{"..", "##", "##", "#.", "#.", "##", "##", "..", "..", "..", "..",
                                  "..", "..", "..", "..", "..", ".."}));
}

TEST(WaveformPainter, MarkLinesReachTheStripEdges) {
  struct Case {
    const char* name;
    int max, min, scale;
    bool marks;
    Picture expected;
  };
  const Picture toTop{".", "#", "#", "#", "#", "#", ".", ".", ".", ".", "."};
  const Picture toBottom{".", ".", ".", ".", ".", "#", "#", "#", "#", "#", "#"};
  const Picture flat{".", ".", ".", ".", ".", "#", ".", ".", ".", ".", "."};
  const Case cases[] = {
      {"positive mark", 3, 0, 10, true, toTop},
      {"positive mark, inverted channel", 3, 0, -10, true, toBottom},
      {"marks hidden", 3, 0, 10, false, flat},
      {"negative mark", 0, 2, 10, true, toBottom},
      {"time marker column", 0, 1, 10, false, toBottom},
  };
  for (const Case& c : cases) {
    PainterFixture f(11, 1, 1, 1);
    f.marks = c.marks;
    f.scales.pixelScale[0] = static_cast<std::int16_t>(c.scale);
    f.columns(0, {{0, 0}, {c.max, c.min}, {0, 0}});
    f.paint();
    EXPECT_EQ(f.picture(), c.expected) << c.name;
  }
}

TEST(WaveformPainter, ValuesBeyondTheStripAreClampedToItsEdges) {
  PainterFixture f(21, 2, 2, 2);
  f.scales.pixelScale[1] = 40;  // strip 1 at scale 4: full scale lies far outside the strip
  f.columns(0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  f.columns(1, {{0x7FFC, 0x7FFC}, {0x7FFC, 0x7FFC}, {-0x8000, -0x8000}, {-0x8000, -0x8000}});
  f.paint();
  // Strip 1 (rows 11-20): the top edge, then the bottom edge; the joins meet half-way, at the
  // value -4 (row 16: the product floors to -1).
  EXPECT_EQ(f.picture(), (Picture{"..", "..", "..", "..", "..", "##", "..", "..", "..", "..", "..",
                                  "#.", "#.", "#.", "#.", "#.", "##", ".#", ".#", ".#", ".#"}));
}

TEST(WaveformPainter, EmptySlotIsErasedInLayeredModesLeavingTheGrid) {
  PainterFixture f(11, 1, 1, 4);
  ASSERT_TRUE(f.modes.layered());
  for (int x = 0; x < 4; ++x) f.surface.setPixel(x, 3, 0x555555);  // a grid row under the trace
  f.columns(0, {{0, 0}, {0, 0}, {0, 0}, {kStep, kStep}, {kStep, kStep}, {kStep, kStep}});
  f.paint();
  EXPECT_EQ(f.picture(), (Picture{"....", "....", "..##", "gg+g", ".##.", "##..", "....", "....",
                                  "....", "....", "...."}));
  f.layout.slotChannel[0] = 7;  // the slot no longer shows a channel
  BuildVisibleChannelMasks(f.layout);
  ui::DC dc(f.surface);
  f.painter.RepaintWaveformSlot(dc, f.scene(), 0, 4);
  EXPECT_EQ(f.picture(), (Picture{"....", "....", "....", "gggg", "....", "....", "....", "....",
                                  "....", "....", "...."}));
}

TEST(WaveformPainter, RowFillLeavesSegmentsClear) {
  const std::uint16_t toggles[6] = {0, 0x0080, 0, 0x0080, 0x0001, 0x0001};
  std::uint16_t rows[6] = {};
  XorFillRows(rows, toggles, 0, 6);
  EXPECT_EQ(rows[0], 0xFFFF);
  EXPECT_EQ(rows[1], 0xFF7F);
  EXPECT_EQ(rows[2], 0xFF7F);
  EXPECT_EQ(rows[3], 0xFFFF);
  EXPECT_EQ(rows[4], 0xFFFE);
  EXPECT_EQ(rows[5], 0xFFFF);
}

}  // namespace
}  // namespace kx::pb
