// A new screen format, window height or channel scale gives the pixels a display built that
// way from the start gives: the old traces are taken off in both drawing modes.
#include <gtest/gtest.h>

#include <vector>

#include "playback/display/display_setup.h"

namespace kx::pb {
namespace {

// Checks that changing a live display leaves the same pixels as building it with the new settings
// from the start. A synthetic source supplies a different sawtooth per channel, and the fixture
// wires it to header, records, layout, rings and surface. Tests draw one fixture, change it, draw
// a second one directly in the final state and compare whole surfaces, so any trace left behind
// fails. The remaining tests cover strip renewal, limit columns and the view reset.
class WaveSource : public ColumnSource {
 public:
  bool ReadColumn(std::int64_t scan, int, std::span<std::int16_t> max, std::span<std::int16_t> min) override {
    for (std::size_t ch = 0; ch < max.size(); ++ch) {
      const int v = static_cast<int>((scan * (5 + 3 * static_cast<int>(ch))) % 400) * 100 - 20000;
      // The low two bits are not part of the sample value, so they are cleared. The largest entry,
      // 19900 + 800, still fits 16 bits.
      max[ch] = static_cast<std::int16_t>((v + 800) & ~3);
      min[ch] = static_cast<std::int16_t>(v & ~3);
    }
    return true;
  }
};

struct SetupFixture {
  SetupFixture(int format, int palette) : surface(ui::Surface::colour(16 + 96, 121)) {
    DisplayLayout& l = d.layout;
    l.readoutWidth = 16;
    l.textHeight = 8;
    l.channels = 4;
    l.dataBytes = 2 * 4 * 10000;
    // Fills the header's format fields first, because the overlap flag and the strip layout are
    // taken from them.
    ApplyScreenFormatIndex(h, format);
    // Repeats the four channels over all 32 slots, so no slot is empty in any format: slot 5 shows
    // channel 1.
    for (int k = 0; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k % 4);
    l.overlapped = h.screenFormat > 1;
    ComputeClientLayout(l, surface.width(), surface.height());
    UpdateScrollRange(l);
    d.strips.records = 29;
    records.resize(29);
    for (auto& r : records) r.displayScale = 1;
    ApplyStripScales(d, h, records);
    d.modes = ComputeRasterModes(BuiltInPalettes(), palette, surface.caps(), true);
    // Points into this same fixture, so a copied fixture would still read from the first one's
    // source.
    d.source = &source;
    // An ASSERT returns from the function, which a constructor does not allow, hence EXPECT.
    EXPECT_EQ(AllocDisplay(d), 0);
    // Samples count all channels, so this is scan 5000 of 10000, with data on both sides of the
    // view.
    d.cursor.cursorSample = 4 * 5000;
  }
  void draw() {
    ui::DC dc(surface);
    ClearWaveformArea(d, dc);
    DrawGrid(d, dc);
    RedrawWaveforms(d, dc);
  }

  DataFileHeader h{};
  std::vector<ChannelRecord> records;
  PlaybackDisplay d;
  WaveSource source;
  ui::Surface surface;
};

TEST(DisplaySetup, ScaleChangeEqualsAFreshDrawingInEveryDrawingMode) {
  for (int palette : {1, 0, 4}) {  // OR, exclusive-or, AND layers
    // Both have two strips: format 2 with one waveform each, format 3 with two overlapped ones.
    for (int format : {2, 3}) {
      SetupFixture changed(format, palette), fresh(format, palette);
      changed.draw();
      const ui::Surface before = changed.surface;
      ui::DC dc(changed.surface);
      ScaleUndo undo;
      EXPECT_TRUE(ChangeChannelScale(changed.d, dc, changed.records, undo, 1, 0.5, 0.2));
      EXPECT_FALSE(changed.surface == before);
      // The same values again count as no change, so nothing is redrawn and undo keeps the earlier
      // pair.
      EXPECT_FALSE(ChangeChannelScale(changed.d, dc, changed.records, undo, 1, 0.5, 0.2));
      EXPECT_EQ(undo.channel, 1);
      fresh.records[1].displayScale = 0.5f;
      fresh.records[1].displayOffset = 0.2f;
      // The fields were set directly, so the raster scales have to be derived from them before
      // drawing.
      ApplyStripScales(fresh.d, fresh.h, fresh.records);
      fresh.draw();
      EXPECT_TRUE(changed.surface == fresh.surface) << "palette " << palette << " format " << format;
    }
  }
}

TEST(DisplaySetup, ShiftOfTheSelectedWaveformEqualsAFreshDrawing) {
  SetupFixture changed(2, 1), fresh(2, 1);
  changed.draw();
  ui::DC dc(changed.surface);
  ScaleUndo undo;
  EXPECT_TRUE(ShiftSelectedWaveform(changed.d, dc, changed.records, undo, 1, 10));
  // Takes over the offset that the shift arrived at, so the comparison tests the drawing and not
  // the offset arithmetic.
  fresh.records[1].displayOffset = changed.records[1].displayOffset;
  ApplyStripScales(fresh.d, fresh.h, fresh.records);
  fresh.draw();
  EXPECT_TRUE(changed.surface == fresh.surface);
}

TEST(DisplaySetup, NewScreenFormatEqualsAFreshDrawingAndDropsASelectionBeyondIt) {
  // Format 5 has four strips of two waveforms, so slot 7 is its last one; format 2 keeps only
  // slots 0 and 1.
  SetupFixture changed(5, 1), fresh(2, 1);
  changed.draw();
  ui::DC dc(changed.surface);
  int selected = 7;
  EXPECT_EQ(SetScreenFormat(changed.d, dc, changed.h, changed.records, 2, selected), 0);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(changed.d.strips.slots, 2);
  EXPECT_FALSE(changed.d.layout.overlapped);
  fresh.draw();
  EXPECT_TRUE(changed.surface == fresh.surface);
}

TEST(DisplaySetup, WindowHeightChangeRenewsTheStrips) {
  SetupFixture f(4, 1);
  int selected = 3;
  // An unchanged height returns 0, in contrast to the 1 for a real change below.
  EXPECT_EQ(ApplyWindowHeight(f.d, f.h, f.records, f.d.layout.H, 0, selected), 0);
  const int before = f.d.layout.H;
  // The new H is 53 and each strip needs 2 x 8 + 2 = 18 rows: 52 / 4 = 13 and 52 / 3 = 17 are too
  // few, 52 / 2 = 26 is enough.
  ComputeClientLayout(f.d.layout, f.d.layout.clientWidth, 60);
  EXPECT_EQ(ApplyWindowHeight(f.d, f.h, f.records, before, 0, selected), 1);
  EXPECT_EQ(f.h.savedPlotHeight, f.d.layout.H - 1);
  // 4 strips do not fit two 8-pixel text lines each into 53 rows.
  EXPECT_EQ(f.d.strips.strips, 2);
  // Slot 3 no longer exists with two slots, so the selection is dropped.
  EXPECT_EQ(selected, -1);
}

TEST(DisplaySetup, LimitColumnsStayWithinTheView) {
  struct Case {
    CursorState in;
    int left, right, cursor;
  };
  // In each input the third value is the cursor column and the last two are the limits. A half
  // width of 50 allows columns -50 to 49.
  const Case cases[] = {
      {{0, 0, 0, -32768, 32767}, -50, 49, 0},   // limits cut to the half widths
      {{0, 0, 70, -32768, 32767}, -50, 49, 0},  // cursor outside: to the midpoint (-50 + 49) / 2
      {{0, 0, 5, 60, 80}, -50, 49, 5},          // crossing after the cut: the full width again
      {{0, 0, -20, -10, 10}, -10, 10, 0},       // cursor left of the left limit
  };
  for (const Case& c : cases) {
    CursorState s = c.in;
    ClampLimitColumns(s, 50);
    EXPECT_EQ(s.leftLimit, c.left);
    EXPECT_EQ(s.rightLimit, c.right);
    EXPECT_EQ(s.cursorColumn, c.cursor);
  }
}

TEST(DisplaySetup, ViewResetAtFileOpen) {
  SetupFixture f(5, 1);
  f.h.channelCount = 4;
  f.h.rateDivisor = 10;
  f.h.compressionSetting = 7;
  // Every value set here differs from its reset state, so the checks below cannot pass by chance.
  f.h.waveformChannels[9] = 1;
  f.records[0].displayScale = 3;
  f.d.layout.K = 5;
  f.d.cursor.cursorColumn = 12;
  int selected = 2;
  ResetViewState(f.d, f.h, f.records, selected);
  EXPECT_EQ(f.h.channelCount, 4);  // bytes 0-3 kept
  EXPECT_EQ(f.h.rateDivisor, 10);
  EXPECT_EQ(f.h.compressionSetting, 0);
  EXPECT_EQ(f.h.waveformChannels[0], 0);
  // Each slot is back to the channel of its own number, replacing the repeated pattern of the
  // fixture.
  EXPECT_EQ(f.h.waveformChannels[9], 9);
  EXPECT_EQ(f.records[0].displayScale, 0.0f);
  EXPECT_EQ(f.d.layout.K, 1);
  EXPECT_EQ(f.d.cursor.cursorColumn, 0);
  // The widest 16-bit range stands for no limits; ClampLimitColumns cuts it to the view, as in the
  // first case above.
  EXPECT_EQ(f.d.cursor.leftLimit, -32768);
  EXPECT_EQ(f.d.cursor.rightLimit, 32767);
  EXPECT_EQ(f.d.rings.ringSize, 0);
  EXPECT_EQ(selected, -1);
}

}  // namespace
}  // namespace kx::pb
