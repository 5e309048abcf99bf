// The rings behind the display: expansion, scrolling both ways, a full ring, the whole-file
// view kept in the column buffers, Refresh, scrolling against a fresh redraw, and allocation
// failures.
#include <gtest/gtest.h>

#include <vector>

#include "playback/display/display_view.h"

namespace kx::pb {
namespace {

// Scans whose single channel holds 0x100 + 4 x scan (max) and 4 x scan (min) as ring entries.
class RampSource : public ColumnSource {
 public:
  bool ReadColumn(std::int64_t firstScan, int scans, std::span<std::int16_t> max,
                  std::span<std::int16_t> min) override {
    ++reads;
    if (firstScan < 0 || firstScan >= total) return false;
    const std::int64_t last = std::min(firstScan + scans, total) - 1;
    for (std::size_t ch = 0; ch < max.size(); ++ch) {
      max[ch] = static_cast<std::int16_t>(0x100 + 4 * last);
      min[ch] = static_cast<std::int16_t>(4 * firstScan);
    }
    return true;
  }
  int reads = 0;
  std::int64_t total = 0;
};

struct ViewFixture {
  ViewFixture(int columns, std::int64_t scans, int K = 1, int E = 1)
      : surface(ui::Surface::colour(16 + columns, 41)) {
    DisplayLayout& l = d.layout;
    l.readoutWidth = 16;
    l.channels = 1;
    l.dataBytes = 2 * scans;
    l.K = K;
    l.E = E;
    ComputeClientLayout(l, 16 + columns, 41);
    UpdateScrollRange(l);
    DataFileHeader h{};
    h.screenFormat = 1;
    h.slotsAndGrid = 1;
    h.stripCount = 1;
    ComputeStripLayout(d.strips, h, l.H, 0, 1, 29);
    d.scales.pixelScale[0] = static_cast<std::int16_t>(d.strips.stripHeight);
    d.scales.baselineOffset[0] = -16384;  // the ramp from the strip's bottom
    d.modes = ComputeRasterModes(BuiltInPalettes(), 1, surface.caps(), true);
    source.total = scans;
    d.source = &source;
    d.outOfMemory = [this](int id) { messages.push_back(id); };
    d.warning = [this](int id) { messages.push_back(id); };
  }
  int alloc() { return AllocDisplay(d); }
  // Max entries of the V shown columns.
  std::vector<int> shown() const {
    std::vector<int> v;
    for (int x = 0; x < d.layout.V; ++x) v.push_back(d.rings.maxOf(0)[d.rings.wrap(std::int64_t{d.rings.ringLeft} + x)]);
    return v;
  }

  PlaybackDisplay d;
  RampSource source;
  std::vector<int> messages;
  ui::Surface surface;
};

int Entry(std::int64_t scan) { return 0x100 + 4 * static_cast<int>(scan); }

TEST(DisplayRings, ExpansionThreeGivesThreeEqualColumnsPerScan) {
  ViewFixture f(48, 1000, 1, 3);
  ASSERT_EQ(f.alloc(), 0);
  f.d.cursor.cursorSample = 100;
  f.d.cursor.cursorSubColumn = 0;
  ui::DC dc(f.surface);
  RedrawWaveforms(f.d, dc);
  const std::vector<int> v = f.shown();
  const std::int64_t left = 100 * 3 - f.d.layout.halfW;  // absolute column of the left edge
  for (int x = 0; x < 48; ++x) EXPECT_EQ(v[std::size_t(x)], Entry((left + x) / 3)) << x;
  // Each scan is read once: 16 scans shown, plus the neighbours used for the joins.
  EXPECT_LE(f.source.reads, 16 + 3);
}

TEST(DisplayRings, ScrollingBackwardCopiesBeforeReading) {
  ViewFixture f(48, 1000, 1, 3);
  ASSERT_EQ(f.alloc(), 0);
  f.d.cursor.cursorSample = 100;
  ui::DC dc(f.surface);
  RedrawWaveforms(f.d, dc);
  std::vector<int> readsPerStep;
  for (int step = 0; step < 6; ++step) {
    const int before = f.source.reads;
    ScrollView(f.d, dc, -1, 1);
    readsPerStep.push_back(f.source.reads - before);
  }
  // The view's left edge is copy 0 of its scan, with copy 2 of the scan before it already
  // in the ring for the joins; each step fills one more column to the left: copies 1 and 0
  // of that scan come from the ring, copy 2 of the next one needs a read.
  EXPECT_EQ(readsPerStep, (std::vector<int>{0, 0, 1, 0, 0, 1}));
  const std::vector<int> v = f.shown();
  const std::int64_t left = 100 * 3 - f.d.layout.halfW - 6;
  for (int x = 0; x < 48; ++x) EXPECT_EQ(v[std::size_t(x)], Entry((left + x) / 3)) << x;
}

TEST(DisplayRings, FullRingStopsFillingWithoutOverwritingTheView) {
  ViewFixture f(32, 1000);
  ASSERT_EQ(f.alloc(), 0);
  f.d.cursor.cursorSample = 500;
  ui::DC dc(f.surface);
  RedrawWaveforms(f.d, dc);
  const std::vector<int> before = f.shown();
  int added = 0;
  while (FillNextColumn(f.d.rings, f.d.layout, f.source, 1) == 0 && added < 1000) ++added;
  EXPECT_LT(added, f.d.rings.ringSize);
  EXPECT_EQ(FillNextColumn(f.d.rings, f.d.layout, f.source, 1), 1);
  EXPECT_EQ(f.shown(), before);
  // Backward from there: the newest columns ahead are dropped, never the painted ones.
  added = 0;
  while (FillNextColumn(f.d.rings, f.d.layout, f.source, -1) == 0 && added < 1000) ++added;
  EXPECT_LT(added, f.d.rings.ringSize);
  EXPECT_EQ(f.d.rings.fillFront, f.d.rings.ringRight);
  EXPECT_EQ(f.shown(), before);
  // Every column kept still holds the scan its position says.
  for (int i = 1; i <= f.d.rings.filledColumns(); ++i) {
    const int index = f.d.rings.wrap(std::int64_t{f.d.rings.fillBack} + i);
    EXPECT_EQ(f.d.rings.maxOf(0)[index], Entry(f.d.rings.columnAt(index))) << i;
  }
}

TEST(DisplayRings, WholeFileViewIsKeptAndRefreshRebuildsIt) {
  ViewFixture f(64, 100);
  ASSERT_EQ(f.alloc(), 0);
  const std::int64_t fit = CountScreens(f.d.layout);
  ASSERT_EQ(fit, 3);  // 100 scans over 64 - 16 columns
  ui::DC dc(f.surface);
  DrawGrid(f.d, dc);
  SetCompression(f.d, dc, static_cast<int>(fit), 1);
  EXPECT_TRUE(FileFitsScreen(f.d.layout));
  EXPECT_GT(f.source.reads, 0);
  const std::vector<int> whole = f.shown();
  const ui::Surface picture = f.surface;
  // 34 columns of data in the middle, empty columns (0) on both sides.
  const int wholeColumns = (200 - 1) / 6 + 1;
  const int first = f.d.layout.halfW - wholeColumns / 2;
  for (int x = 0; x < 64; ++x) {
    const bool data = x >= first && x < first + wholeColumns;
    EXPECT_EQ(whole[std::size_t(x)], data ? Entry(3 * (x - first) + 2 < 100 ? 3 * (x - first) + 2 : 99) : 0) << x;
  }
  SetCompression(f.d, dc, 1, 1);
  EXPECT_NE(f.shown(), whole);
  int reads = f.source.reads;
  SetCompression(f.d, dc, static_cast<int>(fit), 1);
  EXPECT_EQ(f.source.reads, reads);  // from the column buffers
  EXPECT_EQ(f.shown(), whole);
  EXPECT_TRUE(f.surface == picture);
  reads = f.source.reads;
  RefreshDisplay(f.d, dc);
  EXPECT_GT(f.source.reads, reads);
  EXPECT_EQ(f.shown(), whole);
  EXPECT_TRUE(f.surface == picture);
}

TEST(DisplayRings, ScrollingPaintsWhatARedrawAtTheNewPlacePaints) {
  struct Case {
    int K, E, step;
  };
  for (const Case c : {Case{1, 1, 5}, Case{1, 1, 40}, Case{2, 1, 17}, Case{1, 3, 7}}) {
    for (int direction : {1, -1}) {
      ViewFixture scrolled(48, 5000, c.K, c.E), fresh(48, 5000, c.K, c.E);
      ASSERT_EQ(scrolled.alloc(), 0);
      ASSERT_EQ(fresh.alloc(), 0);
      scrolled.d.cursor.cursorSample = 2400;
      ui::DC dc(scrolled.surface);
      DrawGrid(scrolled.d, dc);
      RedrawWaveforms(scrolled.d, dc);
      for (int i = 0; i < 3; ++i) ScrollView(scrolled.d, dc, direction, c.step);
      // The same view drawn at once: the left edge moved by 3 steps.
      ComputeCursorOffset(scrolled.d);
      fresh.d.cursor = scrolled.d.cursor;
      ui::DC fdc(fresh.surface);
      DrawGrid(fresh.d, fdc);
      RedrawWaveforms(fresh.d, fdc);
      EXPECT_EQ(scrolled.shown(), fresh.shown()) << c.K << " " << c.E << " " << c.step << " " << direction;
      EXPECT_TRUE(scrolled.surface == fresh.surface) << c.K << " " << c.E << " " << c.step << " " << direction;
    }
  }
}

// Every shown column holds the extremes of the scans the cursor reports on that column: at
// each compression and expansion, after scrolling either way, at both ends of the data (the
// partial last column, the empty columns beyond) and in the whole-file view.
TEST(DisplayRings, EveryColumnHoldsTheScansTheCursorReportsThere) {
  constexpr std::int64_t kTotal = 1003;
  struct Case {
    int K, E;
    std::int64_t cursorScan;
    int direction, steps;  // scrolled by steps x 7 columns
  };
  const Case cases[] = {
      {1, 1, 500, 1, 3},          {3, 1, 500, -1, 3},        {4, 1, 17, -1, 5},
      {5, 1, kTotal - 30, 1, 4},  {7, 1, kTotal - 1, -1, 2}, {1, 3, 40, -1, 4},
      {1, 4, kTotal - 5, 1, 2},   {2, 1, 3, -1, 2},          {0, 1, 0, 1, 0},  // 0: the whole-file view
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "K " << c.K << " E " << c.E << " scan " << c.cursorScan << " dir "
                                      << c.direction);
    ViewFixture f(64, kTotal, std::max(c.K, 1), c.E);
    ASSERT_EQ(f.alloc(), 0);
    ui::DC dc(f.surface);
    int K = c.K;
    if (K == 0) {
      K = static_cast<int>(CountScreens(f.d.layout));
      SetCompression(f.d, dc, K, 1);
      ASSERT_TRUE(FileFitsScreen(f.d.layout));
    } else {
      f.d.cursor.cursorSample = c.cursorScan;
      RedrawWaveforms(f.d, dc);
    }
    for (int i = 0; i < c.steps; ++i) ScrollView(f.d, dc, c.direction, 7);
    const CursorState saved = f.d.cursor;
    int inData = 0;
    for (int x = 0; x < f.d.layout.V; ++x) {
      f.d.cursor.cursorColumn = x - f.d.layout.halfW;
      const std::int64_t first = ComputeCursorOffset(f.d);
      const int index = f.d.rings.wrap(std::int64_t{f.d.rings.ringLeft} + x);
      const int max = f.d.rings.maxOf(0)[index], min = f.d.rings.minOf(0)[index];
      if (first < 0 || first >= kTotal) {
        EXPECT_EQ(max, 0) << x;
        EXPECT_EQ(min, 0) << x;
        continue;
      }
      ++inData;
      EXPECT_EQ(min, 4 * first) << x;
      EXPECT_EQ(max, Entry(std::min(first + K, kTotal) - 1)) << x;
    }
    EXPECT_GT(inData, 0);
    f.d.cursor = saved;
  }
}

TEST(DisplayRings, DisplayedValueByMethodAndNoTransformRingWithoutASpareRecord) {
  ViewFixture f(32, 100);
  ASSERT_EQ(f.alloc(), 0);
  f.d.rings.maxOf(0)[5] = 400 | 1;
  f.d.rings.minOf(0)[5] = -200;
  // The readouts address the rings through the stepper's ring view.
  const RingTarget target = RingTargetOf(f.d.rings);
  EXPECT_EQ(GetDisplayedValue(target, 0, 5, 1, 29, false, 4, kMethodMid), (100 - 50) / 2);
  EXPECT_EQ(GetDisplayedValue(target, 0, 5, 1, 29, false, 4, kMethodMax), 100);
  EXPECT_EQ(GetDisplayedValue(target, 0, 5 + f.d.rings.ringSize, 1, 29, false, 4, kMethodMin), -50);
  DataFileHeader h{};
  h.screenFormat = 1;
  h.stripCount = 2;
  h.waveformChannels[1] = 30;
  StripLayout s;
  s.transformInSlot1 = true;
  ComputeStripLayout(s, h, 100, 8, 29, 29);
  EXPECT_FALSE(s.transformInSlot1);
  s.transformInSlot1 = true;
  ComputeStripLayout(s, h, 100, 8, 2, 29);
  EXPECT_TRUE(s.transformInSlot1);
  EXPECT_TRUE(s.shown.test(2));  // the transform channel's ring index N
}

TEST(DisplayArea, ClearingPaintsTheMarginsAndTheStatusRules) {
  ViewFixture f(32, 100);
  f.d.layout.textHeight = 8;
  f.d.layout.scrollBarHeight = 10;
  f.d.modes = ComputeRasterModes(BuiltInPalettes(), 0, f.surface.caps(), true);  // white background
  ComputeClientLayout(f.d.layout, 16 + 32 + 10, 60);
  ASSERT_TRUE(f.d.layout.scrollBarShown);
  ASSERT_EQ(f.d.layout.V, 32);
  const int H = f.d.layout.H;
  ASSERT_EQ(H, 60 - 8 - 10 + 1);
  constexpr std::uint32_t kUntouched = 0x123456;
  f.surface = ui::Surface::colour(58, 60);
  f.surface.clear(kUntouched);
  ui::DC dc(f.surface);
  ClearWaveformArea(f.d, dc);
  EXPECT_EQ(f.surface.pixel(0, 0), 0xFFFFFFu);           // readout column
  EXPECT_EQ(f.surface.pixel(50, 5), 0xFFFFFFu);          // right of the columns
  EXPECT_EQ(f.surface.pixel(20, 5), kUntouched);         // the waveform columns are left alone
  EXPECT_EQ(f.surface.pixel(30, H + 2), 0xFFFFFFu);      // the band under the strips
  EXPECT_EQ(f.surface.pixel(3, H + 8), 0u);              // status rules in the text colour 0
  EXPECT_EQ(f.surface.pixel(3, H + 12), 0u);
  EXPECT_EQ(f.surface.pixel(3, H + 10), kUntouched);
  EXPECT_EQ(f.surface.pixel(16, H + 8), kUntouched);     // only over the readout column
}

TEST(DisplayRings, AllocationFailureIsReportedAndNothingIsDrawn) {
  ViewFixture f(64, 100);
  f.d.rings.memoryLimit = 64;
  EXPECT_EQ(f.alloc(), 1);
  EXPECT_EQ(f.messages, (std::vector<int>{kMsgNotEnoughMemoryRings}));
  EXPECT_FALSE(f.d.rings.allocated);
  ui::DC dc(f.surface);
  const ui::Surface before = f.surface;
  RedrawWaveforms(f.d, dc);
  SetCompression(f.d, dc, 2, 1);
  EXPECT_TRUE(f.surface == before);
  // The column buffers' failure is a warning: the whole-file view is still drawn.
  f.d.rings.memoryLimit = SIZE_MAX;
  ASSERT_EQ(f.alloc(), 0);
  f.d.columns.memoryLimit = 8;
  f.messages.clear();
  SetCompression(f.d, dc, static_cast<int>(CountScreens(f.d.layout)), 1);
  EXPECT_EQ(f.messages, (std::vector<int>{kMsgNotEnoughMemoryColumns}));
  EXPECT_GT(f.source.reads, 0);
}

}  // namespace
}  // namespace kx::pb
