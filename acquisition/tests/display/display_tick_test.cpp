// The display tick against a ring the test fills column by column: after any sequence of ticks
// the window's plot shows exactly what a fresh render of the same columns shows (scrolling, Fast
// Scroll, Scroll Limit, the mirror and shift of the plot bitmap); free-running and triggered
// sweeps, including a trigger that arrives while a sweep runs; and the cost of a tick counted by
// the drawing layer (what is copied to the window, scrolls, idle ticks); and what a host that
// shows only the damage and repeats the plot's scroll shows.
#include "acquisition/display/live_display.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "acquisition/display/vertical_scaling.h"

namespace kx::acq {
namespace {

constexpr int kPlotWidth = 64;
constexpr int kPlotHeight = 21;
constexpr std::uint32_t kRing = 600;
constexpr std::uint32_t kChannels = 2;

ScreenCell CellOf(std::int64_t column, std::uint32_t slot) {
  const int v = static_cast<int>((column * (slot ? 7919 : 3571)) % 60000) - 30000;
  return {static_cast<std::int16_t>(v & ~3), static_cast<std::int16_t>((v - 2000 * (1 + column % 3)) & ~3)};
}

class TickRig {
 public:
  explicit TickRig(bool scroll = true) : window_(ui::Surface::colour(16 + kPlotWidth, 8 + kPlotHeight + 4)) {
    window_.setWindowStore(true);
    windowDc_ = std::make_unique<ui::DC>(window_);
    cells_.assign(std::size_t{kRing} * kChannels, ScreenCell{});
    DisplaySettings& s = display.settings();
    s.layout = LayoutPlotArea(16 + kPlotWidth, 8 + kPlotHeight + 4, 1, 4, 1, 1);
    DataFileHeader h{};
    StoreScreenFormat(h, 2);  // two strips
    s.waveforms = SetChannelsPerScreen(h, s.layout.plotHeight, 4);
    s.channels.fill(-1);
    s.channels[0] = 0;
    s.channels[1] = 1;
    s.shown = BuildChannelSets(s.channels, s.waveforms);
    for (int c = 0; c < 2; ++c) {
      s.tables.scanPosition[static_cast<std::size_t>(c)] = c;
      s.tables.magnification[static_cast<std::size_t>(c)] = Magnification(s.waveforms.stripHeight, 1.0f);
    }
    s.colours = DeriveDrawingColours(ApplyPaletteColours(BuiltInPalettes(), 0, false), false, false);
    s.background.grids = true;
    s.scrollMode = scroll;
    display.hooks().sleep = [this](unsigned ms) { slept_ += ms; };
    display.rebuild();
    display.clearPlot(*windowDc_);
  }

  void produce(int n) {
    for (int i = 0; i < n; ++i, ++produced) {
      for (std::uint32_t slot = 0; slot < kChannels; ++slot) {
        cells_[(produced % kRing) * kChannels + slot] = CellOf(produced, slot);
      }
    }
  }
  CellRing ring() const { return {cells_, kRing, kChannels}; }
  DisplayFeed feed() {
    return {ring(), [this] { return DisplayCounters{static_cast<std::uint32_t>(produced), trigger}; },
            [this](std::uint16_t tail) { tailColumn = tail; }};
  }
  TickOutcome tick(bool fullRedraw = false) { return display.tick(*windowDc_, feed(), fullRedraw); }

  // The window's plot column x as an image column.
  std::vector<std::uint32_t> windowColumn(int x) const {
    std::vector<std::uint32_t> col;
    const ui::Rect r = display.plotRect();
    for (int y = r.top; y < r.bottom; ++y) col.push_back(window_.pixel(r.left + x, y));
    return col;
  }
  // What a fresh display shows for column c at plot x (tile column `phase`).
  std::vector<std::uint32_t> referenceColumn(std::int64_t c, int x, int phase, bool backgroundOnly = false) {
    ensureReference();
    ui::Surface s = ui::Surface::colour(kPlotWidth, kPlotHeight);
    ui::DC dc(s);
    reference_->renderColumns(dc, backgroundOnly ? CellRing{} : ring(), c, 1, x, phase);
    std::vector<std::uint32_t> col;
    for (int y = 0; y < kPlotHeight; ++y) col.push_back(s.pixel(x, y));
    return col;
  }
  // The window's plot (or what a host shows of the window) equals a fresh render of the
  // plotWidth columns before `end`.
  ::testing::AssertionResult showsColumnsBefore(std::int64_t end, const ui::Surface* shown = nullptr) {
    if (shown == nullptr) shown = &window_;
    ensureReference();
    ui::Surface s = ui::Surface::colour(kPlotWidth, kPlotHeight);
    ui::DC dc(s);
    const std::int64_t first = end - kPlotWidth;
    reference_->renderColumns(dc, ring(), first, kPlotWidth, 0, static_cast<int>(((first % 400) + 400) % 400));
    const ui::Rect r = display.plotRect();
    for (int x = 0; x < kPlotWidth; ++x) {
      for (int y = 0; y < kPlotHeight; ++y) {
        if (shown->pixel(r.left + x, r.top + y) != s.pixel(x, y)) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs (end " << end << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult sweepShows(const std::function<std::int64_t(int)>& columnAt) {
    for (int x = 0; x < kPlotWidth; ++x) {
      if (windowColumn(x) != referenceColumn(columnAt(x), x, x)) {
        return ::testing::AssertionFailure() << "plot x " << x << " is not column " << columnAt(x);
      }
    }
    return ::testing::AssertionSuccess();
  }

  ui::Surface& window() { return window_; }
  ui::DC& windowDc() { return *windowDc_; }
  std::vector<ScreenCell>& cells() { return cells_; }
  unsigned slept() const { return slept_; }

  LiveDisplay display;
  std::int64_t produced = 0;
  std::uint32_t trigger = 0;
  std::uint16_t tailColumn = 0;

 private:
  void ensureReference() {
    if (reference_) return;
    reference_ = std::make_unique<LiveDisplay>();
    reference_->settings() = display.settings();
    reference_->rebuild();
  }
  ui::Surface window_;
  std::unique_ptr<ui::DC> windowDc_;
  std::vector<ScreenCell> cells_;
  std::unique_ptr<LiveDisplay> reference_;
  unsigned slept_ = 0;
};

TEST(DisplayTick, ScrolledPictureEqualsAFreshRenderAfterAnySequenceOfTicks) {
  struct Variant {
    bool fastScroll;
    std::uint32_t scrollLimit;
    int screenLeft16;
    unsigned seed;
  } variants[] = {{false, 64, 0, 1}, {false, 16, 0, 2}, {true, 64, 0, 3}, {true, 32, 48, 4}, {true, 100, 16, 5},
                  {false, 0, 0, 6},   {true, 0, 48, 7}};
  for (const Variant& v : variants) {
    SCOPED_TRACE(testing::Message() << "fast " << v.fastScroll << " limit " << v.scrollLimit << " seed " << v.seed);
    TickRig rig;
    rig.display.settings().fastScroll = v.fastScroll;
    rig.display.settings().scrollLimit = v.scrollLimit;
    rig.display.settings().plotScreenLeft16 = v.screenLeft16;
    rig.produce(100);
    std::mt19937 random(v.seed);
    const int counts[] = {0, 1, 2, 3, 7, 15, 16, 17, 20, 31, 40, 63, 64, 65, 100};
    int shifts = 0;
    for (int t = 0; t < 300; ++t) {
      const int before = rig.display.bitmapWriteX();
      rig.produce(counts[random() % std::size(counts)]);
      rig.tick();
      shifts += rig.display.bitmapWriteX() < before;
      ASSERT_TRUE(rig.showsColumnsBefore(rig.display.drawnColumn())) << "tick " << t;
      ASSERT_LE(rig.produced - rig.display.drawnColumn(), 16);  // only Fast Scroll leaves columns
    }
    EXPECT_GT(shifts, 5);  // the bitmap's write position came round many times
  }
}

// A scroll tick reports only the new columns as damage beside the plot's scroll: a host that
// moves what it shows of the plot as reported and shows the damage again shows a fresh render
// of the same columns, while the window keeps its plot as a ring that turns many times.
TEST(DisplayTick, AHostShowingOnlyTheNewColumnsShowsAFreshRender) {
  TickRig rig;
  rig.produce(100);
  rig.tick();
  ui::Surface& window = rig.window();
  ui::Surface host = ui::Surface::colour(window.width(), window.height());
  window.readPicture(window.bounds(), host.row32(0), static_cast<std::size_t>(host.width()));
  window.takeDamage();
  window.takeScroll();
  const ui::Rect plot = rig.display.plotRect();
  std::mt19937 random(9);
  bool ringKept = false;
  for (int t = 0; t < 200; ++t) {
    const int n = 1 + static_cast<int>(random() % 20);
    rig.produce(n);
    rig.tick();
    ringKept = ringKept || window.ringPending();
    const ui::Surface::ScrollRecord scroll = window.takeScroll();
    const ui::Rect damage = window.takeDamage();
    ASSERT_EQ(damage, (ui::Rect{plot.right - n, plot.top, plot.right, plot.bottom})) << "tick " << t;
    ASSERT_EQ(scroll.area, plot);
    ASSERT_EQ(scroll.dx, -n);
    ui::DC hostDc(host);
    hostDc.scrollDC(scroll.dx, 0, &scroll.area, &scroll.area);
    window.readPicture(damage, host.row32(damage.top) + damage.left, static_cast<std::size_t>(host.width()));
    ASSERT_TRUE(rig.showsColumnsBefore(rig.display.drawnColumn(), &host)) << "tick " << t;
  }
  EXPECT_TRUE(ringKept);
  EXPECT_TRUE(rig.showsColumnsBefore(rig.display.drawnColumn()));  // the window itself, settled
}

TEST(DisplayTick, FastScrollDrawsWholeGroupsOfSixteen) {
  TickRig rig;
  rig.display.settings().fastScroll = true;
  rig.display.settings().scrollLimit = 64;
  rig.produce(200);
  rig.tick();
  const std::int64_t drawn = rig.display.drawnColumn();
  rig.produce(static_cast<int>(drawn + 41 - rig.produced));  // 40 new complete columns
  rig.window().resetCounters();
  rig.tick();
  EXPECT_EQ(rig.display.drawnColumn(), drawn + 32);
  EXPECT_EQ(rig.window().counters().pixelsToWindow, 32u * kPlotHeight);
  rig.window().resetCounters();
  rig.tick();  // the 8 that waited: 16 or fewer are drawn as they are
  EXPECT_EQ(rig.display.drawnColumn(), drawn + 40);
  EXPECT_EQ(rig.window().counters().pixelsToWindow, 8u * kPlotHeight);
  EXPECT_TRUE(rig.showsColumnsBefore(drawn + 40));
}

TEST(DisplayTick, CostOfATickFollowsTheNewColumns) {
  TickRig rig;
  rig.display.settings().scrollLimit = 32;
  rig.produce(150);
  rig.window().resetCounters();
  rig.tick();  // after a clear: one whole-plot copy, no scroll
  EXPECT_EQ(rig.window().counters().pixelsToWindow, std::uint64_t{kPlotWidth} * kPlotHeight);
  EXPECT_EQ(rig.window().counters().scrolls, 0u);
  for (int n : {1, 5, 16, 32, 3}) {
    SCOPED_TRACE(n);
    rig.produce(n);
    rig.window().resetCounters();
    rig.tick();
    EXPECT_EQ(rig.window().counters().pixelsToWindow, std::uint64_t(n) * kPlotHeight);
    EXPECT_EQ(rig.window().counters().blits, 1u);
    EXPECT_EQ(rig.window().counters().scrolls, 1u);
  }
  // Above Scroll Limit the window's plot shows the whole visible plot again. While it still
  // shows what the last tick stored and part of the plot stays, that is its picture moved left
  // and the columns from the last whole group of sixteen on; after anything else drew into it,
  // or with the whole plot new, a whole-plot copy.
  rig.display.settings().scrollLimit = 16;
  const struct {
    const char* name;
    int n;
    bool drawnOver;
    bool moved;
  } aboveLimit[] = {{"window as the tick left it", 20, false, true},
                    {"something drawn over the plot", 20, true, false},
                    {"half the plot new", kPlotWidth / 2, false, true},
                    {"more than half new", kPlotWidth / 2 + 1, false, true},
                    {"all but a column new", kPlotWidth - 1, false, true},
                    {"the whole plot new", kPlotWidth, false, false}};
  for (const auto& c : aboveLimit) {
    SCOPED_TRACE(c.name);
    if (c.drawnOver) rig.windowDc().fillRect(ui::Rect{30, 12, 34, 14}, ui::Brush::solid(ui::RGB(0xFF, 0, 0xFF)));
    rig.produce(c.n);
    rig.window().resetCounters();
    rig.tick();
    if (c.moved) {
      EXPECT_EQ(rig.window().counters().scrolls, 1u);
      EXPECT_GE(rig.window().counters().pixelsToWindow, std::uint64_t(c.n) * kPlotHeight);
      EXPECT_LE(rig.window().counters().pixelsToWindow, std::uint64_t(c.n + 15) * kPlotHeight);
    } else {
      EXPECT_EQ(rig.window().counters().pixelsToWindow, std::uint64_t{kPlotWidth} * kPlotHeight);
      EXPECT_EQ(rig.window().counters().scrolls, 0u);
    }
    EXPECT_TRUE(rig.showsColumnsBefore(rig.display.drawnColumn()));
  }
  // Nothing new: nothing is copied or scrolled, and the tick sleeps instead of spinning.
  rig.window().resetCounters();
  EXPECT_EQ(rig.tick(), TickOutcome::idle);
  EXPECT_EQ(rig.window().counters().blits, 0u);
  EXPECT_EQ(rig.window().counters().scrolls, 0u);
  EXPECT_EQ(rig.window().counters().pixelsWritten, 0u);
  EXPECT_EQ(rig.slept(), 10u);
}

TEST(DisplayTick, CountersThatWentBackDrawNothingAndNoColumnsYetIsIdle) {
  TickRig rig;
  EXPECT_EQ(rig.tick(), TickOutcome::idle);  // no column produced yet
  rig.produce(100);
  rig.tick();
  rig.produced = 5;  // the counters were reset under the display
  rig.window().resetCounters();
  EXPECT_EQ(rig.tick(), TickOutcome::idle);
  EXPECT_EQ(rig.window().counters().pixelsToWindow, 0u);
}

TEST(DisplayTick, TheGridCanShowBeforeTheFirstColumns) {
  TickRig rig;
  rig.display.settings().backgroundEarly = true;
  rig.window().resetCounters();
  EXPECT_EQ(rig.tick(), TickOutcome::idle);
  EXPECT_EQ(rig.window().counters().pixelsToWindow, std::uint64_t{kPlotWidth} * kPlotHeight);
  for (int x : {0, 17, kPlotWidth - 1}) {
    EXPECT_EQ(rig.windowColumn(x), rig.referenceColumn(0, x, x - kPlotWidth, true)) << x;
  }
  rig.window().resetCounters();
  EXPECT_EQ(rig.tick(), TickOutcome::idle);  // shown once until the next reset
  EXPECT_EQ(rig.window().counters().pixelsToWindow, 0u);
  EXPECT_EQ(rig.slept(), 10u);
}

TEST(DisplayTick, AfterAClearTheSharedRingIsNotWritten) {
  TickRig rig;
  rig.produce(100);
  const ScreenCell sentinel{0x1234, 0x0124};
  for (std::uint32_t slot = 0; slot < kChannels; ++slot) rig.cells()[(kRing - 1) * kChannels + slot] = sentinel;
  rig.tick();
  for (std::uint32_t slot = 0; slot < kChannels; ++slot) EXPECT_EQ(rig.cells()[(kRing - 1) * kChannels + slot], sentinel);
  EXPECT_EQ(rig.tailColumn, (99 - kPlotWidth - 1 + kRing) % kRing);
}

TEST(DisplayTick, FullRedrawCopiesTheVisibleColumnsAgain) {
  TickRig rig;
  rig.produce(100);
  rig.tick();
  rig.window().resetCounters();
  rig.tick(true);  // a repaint: the visible columns again, in one copy
  EXPECT_EQ(rig.window().counters().pixelsToWindow, std::uint64_t{kPlotWidth} * kPlotHeight);
  EXPECT_TRUE(rig.showsColumnsBefore(rig.display.drawnColumn()));
}

TEST(DisplayTick, FreeRunningSweepShowsTheLatestColumnAtEveryPlace) {
  TickRig rig(false);
  rig.produce(100);
  std::mt19937 random(7);
  for (int t = 0; t < 120; ++t) {
    rig.produce(static_cast<int>(random() % 90));
    rig.tick();
    const std::int64_t drawn = rig.display.drawnColumn();
    const int sweep = rig.display.sweepX();
    ASSERT_LT(sweep, kPlotWidth);
    ASSERT_TRUE(rig.sweepShows([&](int x) {
      return drawn - 1 - ((sweep - 1 - x) % kPlotWidth + kPlotWidth) % kPlotWidth;
    })) << "tick " << t;
  }
}

TEST(DisplayTick, TheSweepLineMarksTheSweepAndIsRemovedAsItMoves) {
  TickRig rig(false);
  rig.display.settings().sweepLine = true;
  rig.produce(100);
  rig.tick();
  for (int n : {10, 5, 30, 0, 40}) {
    rig.produce(n);
    rig.tick();
    const std::int64_t drawn = rig.display.drawnColumn();
    const int sweep = rig.display.sweepX();
    for (int x = 0; x < kPlotWidth; ++x) {
      // The line inverts the column ahead of the sweep, whose background is already restored
      // (these counts keep the sweep off 16-column boundaries, where the old trace still stands).
      std::vector<std::uint32_t> expected =
          rig.referenceColumn(drawn - 1 - ((sweep - 1 - x) % kPlotWidth + kPlotWidth) % kPlotWidth, x, x, x == sweep);
      if (x == sweep) {
        for (std::uint32_t& p : expected) p = ~p & 0xFFFFFFu;
      }
      ASSERT_EQ(rig.windowColumn(x), expected) << "x " << x << " sweep " << sweep;
    }
  }
}

TEST(DisplayTick, TriggeredSweepsFollowTheTriggerColumn) {
  TickRig rig(false);
  rig.display.settings().triggerSlope = 1;
  const auto at = [&](std::int64_t produced, std::uint32_t trigger) {
    rig.produce(static_cast<int>(produced - rig.produced));
    rig.trigger = trigger;
    rig.tick();
  };
  // The first trigger: the columns before it fill the plot.
  at(90, 80);
  EXPECT_EQ(rig.display.sweepX(), 0);
  EXPECT_TRUE(rig.sweepShows([](int x) { return 15 + x; }));
  // The sweep after it runs from the left edge with the columns after the trigger.
  at(100, 80);
  EXPECT_EQ(rig.display.sweepX(), 18);
  EXPECT_TRUE(rig.sweepShows([](int x) { return x < 18 ? 81 + x : 15 + x; }));
  at(120, 80);
  EXPECT_EQ(rig.display.sweepX(), 38);
  // A trigger arrives while the sweep runs: the sweep is completed to the right edge and the
  // new one starts at the left.
  at(160, 146);
  EXPECT_EQ(rig.display.sweepX(), 12);
  EXPECT_TRUE(rig.sweepShows([](int x) { return x < 12 ? 147 + x : 81 + x; }));
  // A trigger far ahead: the running sweep is finished from its own columns first ...
  rig.produce(410 - static_cast<int>(rig.produced));
  rig.trigger = 400;
  rig.tick();
  EXPECT_EQ(rig.display.sweepX(), 0);
  EXPECT_TRUE(rig.sweepShows([](int x) { return 147 + x; }));
  // ... and the new trigger's sweep follows on the next tick.
  rig.tick();
  EXPECT_TRUE(rig.sweepShows([](int x) { return 335 + x; }));
  rig.tick();
  EXPECT_EQ(rig.display.sweepX(), 8);
  EXPECT_TRUE(rig.sweepShows([](int x) { return x < 8 ? 401 + x : 335 + x; }));
  // A trigger in the newest column: its sweep has no column yet, nothing stale is swept.
  at(470, 470);
  EXPECT_EQ(rig.display.sweepX(), 0);
  EXPECT_TRUE(rig.sweepShows([](int x) { return x < 8 ? 401 + x : 405 + x; }));
}

TEST(DisplayTick, FrameRateReadoutShowsTicksPerSecond) {
  for (std::uint32_t step : {50u, 1u}) {
    SCOPED_TRACE(step);
    TickRig rig;
    std::uint32_t now = 0;
    std::vector<std::string> shown;
    rig.display.settings().frameRateShown = true;
    rig.display.hooks().now = [&] { return now += step; };
    rig.display.hooks().showFrameRate = [&](const std::string& text) { shown.push_back(text); };
    rig.produce(100);
    for (int t = 0; t < 25; ++t) {
      rig.produce(1);
      rig.tick();
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], step == 50 ? " 20.00    " : "999.99    ");
  }
}

}  // namespace
}  // namespace kx::acq
