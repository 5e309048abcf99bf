// The live display tick: scrolling, sweeps, the frame-rate readout.
#include "acquisition/display/live_display.h"

#include <algorithm>

#include "acquisition/display/number_formats.h"

namespace kx::acq {
namespace {

// Turns newly produced ring columns into a picture in an off-screen bitmap and copies it to the
// window. tick reads the counters, works out how many columns are due and hands them to scrollTick
// or sweepTick, which restore the background, plot the cells and update the window. Column counts
// are signed 64-bit values, reduced modulo the ring size when cells are read or the tail is
// written. Both modes share drawnColumn_, the count up to which columns are drawn, where 0 also
// means that nothing is drawn yet. rebuild has to run before the first tick, because tick skips
// without bitmapDc_.
constexpr int Floor16(int x) { return ui::floorDiv(x, 16) * 16; }
// The result is never negative, unlike that of plain %: Mod(-1, 512) is 511. Callers rely on this
// when a start column lies before count 0.
constexpr std::int64_t Mod(std::int64_t a, std::int64_t m) { return m <= 0 ? 0 : ((a % m) + m) % m; }
constexpr unsigned kIdleSleepMs = 10;
constexpr std::uint32_t kValueRedrawMs = 108;

}  // namespace

LiveDisplay::LiveDisplay() = default;

int LiveDisplay::plotColumns() const {
  const int pc = settings_.plotColumns > 0 ? settings_.plotColumns : settings_.layout.plotWidth;
  return std::min(pc, settings_.layout.plotWidth);
}

ui::Rect LiveDisplay::plotRect() const {
  const PlotLayout& l = settings_.layout;
  return {l.labelWidth, l.plotTop, l.labelWidth + l.plotWidth, l.plotTop + l.plotHeight};
}

void LiveDisplay::rebuild() {
  const PlotLayout& l = settings_.layout;
  const int s = settings_.scrollMode ? 1 : 0;
  const int width = (2 * s + 1) * std::max(0, l.plotRegionWidth) + 1;
  // The context draws into bitmap_, so it goes before the surface is replaced and is made again
  // afterwards.
  bitmapDc_.reset();
  bitmap_ = ui::Surface::colour(width, std::max(1, l.plotHeight));
  bitmapDc_ = std::make_unique<ui::DC>(bitmap_);
  plotter_.resize(l.plotHeight);
  const ui::Surface tile = RenderBackgroundTile(settings_.waveforms, l.plotHeight, settings_.background,
                                                hooks_.annotation, hooks_.annotationFont);
  // The tile in the display's colours, made once here: every restore is then a plain copy.
  tile_ = ui::Surface::colour(tile.width(), tile.height());
  {
    ui::DC tileDc(tile_);
    const auto& table = DisplayColourTable();
    CopyBackground(tileDc, tile, 0, 0, tile.width(), 0, ui::SRCCOPY,
                   table[static_cast<std::size_t>(settings_.colours.palette.text & 15)],
                   table[static_cast<std::size_t>(settings_.colours.palette.background & 15)]);
  }
  fillBackground(0, width);
  shownKept_ = false;
}

void LiveDisplay::resetCounters() {
  shownKept_ = false;
  previousColumnsProduced_ = previousTriggerColumn_ = 0;
  drawnColumn_ = 0;
  sweepX_ = 0;
  // Groups start at multiples of 16 from 0 up, so -16 matches none and the next span restores its
  // background.
  backgroundGroupX_ = -16;
  visibleLeftX_ = 0;
  // With the write position one plot width in, the visible part starts at bitmap column 0 and is
  // empty; new columns enter at its right edge.
  bitmapWriteX_ = settings_.layout.plotWidth;
  backgroundShown_ = false;
  sweepLineX_ = -1;
}

void LiveDisplay::resetFrameRate() {
  frameFill_ = frameIndex_ = 0;
  // Blanks of the same length overwrite the old figure. It comes back after frameFill_ has counted
  // 20 drawn ticks again.
  if (!shownRate_.empty() && hooks_.showFrameRate) hooks_.showFrameRate(std::string(shownRate_.size(), ' '));
  shownRate_.clear();
}

void LiveDisplay::clearPlot(ui::DC& window) {
  resetFrameRate();
  const PlotLayout& l = settings_.layout;
  fillBackground(0, bitmap_.width());
  const ui::Brush brush = ui::Brush::solid(DisplayColourTable()[static_cast<std::size_t>(settings_.colours.palette.background & 15)]);
  window.fillRect(plotRect(), brush);
  resetCounters();
  (void)l;
}

void LiveDisplay::fillBackground(int x0, int x1) {
  if (!bitmapDc_ || x1 <= x0) return;
  const ui::Brush brush = ui::Brush::solid(DisplayColourTable()[static_cast<std::size_t>(settings_.colours.palette.background & 15)]);
  bitmapDc_->fillRect({x0, 0, x1, bitmap_.height()}, brush);
}

void LiveDisplay::restoreBackground(int x0, int x1, int phase) {
  if (x1 <= x0) return;
  if (!settings_.background.grids && !settings_.background.annotations) {
    fillBackground(x0, x1);
    return;
  }
  // The phase is the tile column that lands on x0. Scrolling derives it from the column count so
  // that the grid travels with the data; a sweep passes x itself so that the grid stands still.
  CopyBackground(*bitmapDc_, tile_, phase, x0, x1, 0, ui::SRCCOPY, 0, 0);
}

PlotScene LiveDisplay::scene(const CellRing& ring, std::int64_t newestColumn) {
  PlotScene s;
  s.ring = ring;
  s.layout = &settings_.waveforms;
  s.waveforms = &settings_.channels;
  s.shown = &settings_.shown.any;
  s.tables = &settings_.tables;
  s.colours = &settings_.colours;
  s.marksShown = settings_.marksShown;
  // The kept predecessor cells serve only until the counts pass the ring size. The scene points
  // into settings_ and predecessor_, so it must not outlive a change to either.
  if (newestColumn < static_cast<std::int64_t>(ring.ringColumns) && predecessor_.size() >= ring.channels) {
    s.predecessor = predecessor_.data();
  }
  return s;
}

void LiveDisplay::plotColumns(const PlotScene& scene, std::int64_t firstColumn, int n, int x) {
  plotter_.plot(*bitmapDc_, scene, static_cast<std::uint64_t>(Mod(firstColumn, scene.ring.ringColumns)), n,
                settings_.waveforms.waveformMask, x);
}

void LiveDisplay::copyToWindow(ui::DC& window, int srcX, int dstX, int width) {
  if (width <= 0) return;
  const PlotLayout& l = settings_.layout;
  window.bitBlt(l.labelWidth + dstX, l.plotTop, width, l.plotHeight, bitmapDc_.get(), srcX, 0, ui::SRCCOPY);
  if (hooks_.validate) hooks_.validate({l.labelWidth + dstX, l.plotTop, l.labelWidth + dstX + width, l.plotTop + l.plotHeight});
}

bool LiveDisplay::shownKept(const ui::DC& window) const {
  return shownKept_ && shownOn_ == &window.surface() && window.surface().areaUntouched(shownWatch_);
}

void LiveDisplay::noteShown(ui::DC& window) {
  const ui::Rect r = plotRect();
  const ui::Point a = window.toDevice(r.left, r.top);
  shownOn_ = &window.surface();
  // The watch is taken in device coordinates and after the tick's own window writes, so that only
  // later writes to the plot count as a disturbance.
  shownWatch_ = window.surface().watchArea({a.x, a.y, a.x + r.width(), a.y + r.height()});
  shownLeftX_ = visibleLeftX_;
  shownKept_ = true;
}

void LiveDisplay::writeTail(const DisplayFeed& feed, std::int64_t column) {
  if (feed.writeTailColumn) feed.writeTailColumn(static_cast<std::uint16_t>(Mod(column, feed.ring.ringColumns)));
}

TickOutcome LiveDisplay::tick(ui::DC& window, const DisplayFeed& feed, bool fullRedraw, bool running) {
  const PlotLayout& l = settings_.layout;
  if (!bitmapDc_ || l.plotHeight < 1 || l.plotWidth < 1) return TickOutcome::skipped;
  if (!running) {
    window.fillRect(plotRect(), ui::Brush::solid(DisplayColourTable()[static_cast<std::size_t>(settings_.colours.palette.background & 15)]));
    return TickOutcome::skipped;
  }
  if (!feed.ring.usable() || !feed.readCounters) return TickOutcome::skipped;
  // Leaving before any state changes keeps drawnColumn_ where it is, so columns produced while
  // nothing is visible are still due at the next visible tick.
  if (window.getClipBox().isEmpty()) return TickOutcome::skipped;
  if (fullRedraw) shownKept_ = false;

  const DisplayCounters c = feed.readCounters();
  const int pc = plotColumns();
  const bool scroll = settings_.scrollMode;
  // Plotting stops before newestColumn, so the column counted last waits for a later tick. With 51
  // produced and drawnColumn_ at 30, newestColumn is 50, fresh is 20 and columns 30 to 49 are
  // drawn.
  std::int64_t newestColumn = c.columnsProduced > 0 ? std::int64_t{c.columnsProduced} - 1 : 0;
  std::int64_t fresh = std::max<std::int64_t>(0, newestColumn - drawnColumn_);
  if (!scroll && drawnColumn_ == 0 && settings_.triggerSlope != 0 && fresh > 0) --fresh;

  bool fullWidth = false;
  // At least a plot's worth is due, so only the last pc columns matter. They cover the whole
  // width, which makes a separate full redraw pointless.
  if (fresh >= pc) {
    fresh = pc;
    fullRedraw = false;
    fullWidth = true;
  } else if (fullRedraw) {
    if (newestColumn >= pc) {
      // Moves the sweep to where the new columns end; drawing pc columns from there wraps round to
      // the same x. With pc 500, sweepX_ 480 and 30 fresh columns it becomes 10: columns go to x
      // 10 to 499, then 0 to 9.
      if (!scroll) sweepX_ = static_cast<int>(Mod(sweepX_ + fresh, pc));
      fresh = pc;
    } else {
      // Fewer columns exist than the plot is wide, so the picture is built again from count 0, and
      // drawnColumn_ at 0 makes the code below treat this as a first draw.
      backgroundGroupX_ = -16;
      fresh = newestColumn;
      drawnColumn_ = 0;
      if (scroll) {
        visibleLeftX_ = 0;
        bitmapWriteX_ = l.plotWidth;
      } else {
        sweepX_ = 0;
      }
      fillBackground(0, bitmap_.width());
    }
  } else if (settings_.fastScroll && fresh > 16 && fresh <= settings_.scrollLimit) {
    // Fast scrolling moves in whole groups of 16. Of 37 fresh columns 32 are drawn, and
    // newestColumn drops by 5 so that the other 5 stay due.
    const std::int64_t rest = fresh % 16;
    fresh -= rest;
    newestColumn -= rest;
  }

  if (fresh == 0) {
    if (settings_.backgroundEarly && !backgroundShown_ &&
        (settings_.background.grids || settings_.background.annotations)) {
      // The grid before the first columns: the tile column of bitmap x is that of the column
      // count x stands for.
      const int x0 = scroll ? visibleLeftX_ : 0;
      const int phase = scroll ? static_cast<int>(Mod(newestColumn - bitmapWriteX_ + x0, kBackgroundTileWidth)) : 0;
      restoreBackground(x0, x0 + pc, phase);
      copyToWindow(window, x0, 0, pc);
      backgroundShown_ = true;
    } else if (hooks_.sleep) {
      hooks_.sleep(kIdleSleepMs);
    }
    return TickOutcome::idle;
  }

  // The first column after a clear is drawn from a defined predecessor: the program's own copy
  // of ring column 0 (the shared ring belongs to the compressor).
  if (drawnColumn_ == 0) {
    predecessor_.resize(feed.ring.channels);
    for (std::uint32_t slot = 0; slot < feed.ring.channels; ++slot) predecessor_[slot] = feed.ring.at(0, slot);
  }
  // A triggered sweep writes its tail in sweepTick instead, because its oldest shown column
  // depends on the trigger. When newestColumn equals plotWidth the argument is -1, which Mod turns
  // into the last ring column.
  if ((scroll || settings_.triggerSlope == 0) && newestColumn > l.plotWidth - 1) {
    writeTail(feed, newestColumn - l.plotWidth - 1);
  }
  if (scroll) {
    scrollTick(window, feed, newestColumn, static_cast<int>(fresh));
  } else {
    sweepTick(window, feed, c, newestColumn, static_cast<int>(fresh), fullRedraw, fullWidth);
  }
  frameClock();
  return TickOutcome::drawn;
}

TickOutcome LiveDisplay::scrollTick(ui::DC& window, const DisplayFeed& feed, std::int64_t newestColumn, int n) {
  const PlotLayout& l = settings_.layout;
  const int bitmapWidth = bitmap_.width();
  // A multiple of 16 keeps group boundaries in place across a shift. With a region width of 500
  // the bitmap is 1501 wide and the shift is 992.
  const int shiftLimit = Floor16(bitmapWidth - l.plotRegionWidth);
  const std::int64_t ringColumns = feed.ring.ringColumns;
  const std::int64_t newestPosition = Mod(newestColumn, ringColumns);
  const bool drawnBefore = drawnColumn_ != 0;
  if (bitmapWriteX_ + n > bitmapWidth) {
    visibleLeftX_ -= shiftLimit;
    bitmapWriteX_ -= shiftLimit;
    shownLeftX_ -= shiftLimit;  // the mirror holds the same picture there
  }
  const bool whole = static_cast<std::uint32_t>(n) > settings_.scrollLimit || !drawnBefore;
  // Restarts at the group boundary, so up to 15 columns are drawn a second time. These are the
  // ones the mirror below leaves out, which is why a shift needs no copy of its own.
  redrawStartX_ = drawnColumn_ >= 16 ? Floor16(bitmapWriteX_) : bitmapWriteX_;
  const int end = bitmapWriteX_ + n;
  // With bitmapWriteX_ 37 and n 10, drawing starts at 32 and ends at 47, so the first column is
  // newestColumn - 15.
  const std::int64_t firstColumn = redrawStartX_ - end + newestColumn;  // column count at redrawStartX
  restoreBackground(redrawStartX_, end, static_cast<int>(Mod(firstColumn, kBackgroundTileWidth)));
  const PlotScene sc = scene(feed.ring, newestColumn);
  plotColumns(sc, redrawStartX_ - end + newestPosition, end - redrawStartX_, redrawStartX_);
  bitmapWriteX_ = end;
  visibleLeftX_ = std::max(0, bitmapWriteX_ - l.plotWidth);
  if (whole) {
    int a = 0;
    if (settings_.fastScroll) {
      const int edge = visibleLeftX_ + settings_.plotScreenLeft16;
      // Moves the left edge back to a multiple of 16 on the screen, by at most 15 columns. An edge
      // of 132 gives a = -4; the write position and drawnColumn_ go back by 4 too, so those
      // columns are drawn again next tick.
      a = Floor16(edge) - edge;
      if (visibleLeftX_ + a < 0) a = 0;
    }
    visibleLeftX_ += a;
    bitmapWriteX_ += a;
    drawnColumn_ = newestColumn + a;
    const ui::Rect plot = plotRect();
    const int moved = visibleLeftX_ - shownLeftX_;
    // Reusing the window's picture needs an undisturbed plot, an overlap between old and new
    // picture, and a clip box covering the whole plot. Otherwise the full plot is copied.
    if (drawnBefore && shownKept(window) && moved > 0 && moved < l.plotWidth &&
        ui::intersectRect(window.getClipBox(), plot) == plot) {
      // The window still shows the bitmap from shownLeftX_, and the bitmap left of what was
      // drawn again this tick is unchanged: moving the window's plot left and storing the
      // columns from there on stores the pixels a copy of the whole plot stores. The window
      // keeps its plot as a ring of columns, so the move costs nothing and only the columns
      // from there on are copied, however much of the plot is new.
      const int from = std::max(visibleLeftX_, std::min(redrawStartX_, shownLeftX_ + l.plotWidth));
      window.scrollLeftFrom(plot, moved, *bitmapDc_, from, 0, visibleLeftX_ + l.plotWidth - from);
      if (hooks_.validate) hooks_.validate(plot);
    } else {
      copyToWindow(window, visibleLeftX_, 0, l.plotWidth);
    }
  } else {
    // The window's plot moves left by the new columns, which come in at its right; the window
    // keeps its plot as a ring of columns, so no pixel of the old picture moves.
    drawnColumn_ = newestColumn;
    window.scrollLeftFrom(plotRect(), n, *bitmapDc_, visibleLeftX_ + l.plotWidth - n, 0);
    const ui::Rect strip{l.labelWidth + l.plotWidth - n, l.plotTop, l.labelWidth + l.plotWidth, l.plotTop + l.plotHeight};
    if (hooks_.validate) hooks_.validate(strip);
  }
  noteShown(window);
  // Mirror the right part to the left so that the shift above shows the same picture.
  const int mirrorEnd = Floor16(bitmapWriteX_);
  if (bitmapWriteX_ > shiftLimit) {
    // Columns left of redrawStartX_ were mirrored by earlier ticks, so only what this tick drew is
    // copied.
    const int src = std::max(redrawStartX_, shiftLimit);
    if (mirrorEnd > src) {
      bitmapDc_->bitBlt(src - shiftLimit, 0, mirrorEnd - src, bitmap_.height(), bitmapDc_.get(), src, 0, ui::SRCCOPY);
    }
  }
  return TickOutcome::drawn;
}

void LiveDisplay::drawSweepSpan(ui::DC& window, const PlotScene& sc, int x0, int x1, std::int64_t firstColumn,
                                bool fullRedraw) {
  const int pc = plotColumns();
  x1 = std::min(x1, pc);
  if (x1 <= x0) return;
  const int groupEnd = std::min((x1 + 15) / 16 * 16, pc);
  for (int g = Floor16(x0); g < groupEnd; g += 16) {
    // This group was restored by an earlier span and already holds plotted columns; restoring it
    // again would wipe them. After a span that ended at 20, the span 20 to 40 skips group 16 and
    // restores group 32.
    if (g == backgroundGroupX_ && !fullRedraw) continue;
    restoreBackground(g, std::min(g + 16, groupEnd), g);
    backgroundGroupX_ = g;
  }
  // Columns before the first one since the reset do not exist: that part stays background.
  const int skip = firstColumn < 0 ? static_cast<int>(std::min<std::int64_t>(-firstColumn, x1 - x0)) : 0;
  if (skip > 0) restoreBackground(x0, x0 + skip, x0);
  plotColumns(sc, firstColumn + skip, x1 - x0 - skip, x0 + skip);
  copyToWindow(window, x0, x0, x1 - x0);
}

void LiveDisplay::sweepTick(ui::DC& window, const DisplayFeed& feed, DisplayCounters c, std::int64_t newestColumn,
                            int n, bool fullRedraw, bool fullWidth) {
  const PlotLayout& l = settings_.layout;
  const std::int64_t pc = plotColumns();
  const int slope = settings_.triggerSlope;
  std::int64_t produced = c.columnsProduced;
  std::int64_t trigger = c.triggerColumn;
  const std::int64_t prevProduced = previousColumnsProduced_, prevTrigger = previousTriggerColumn_;
  const auto bound = [&](std::int64_t v) { return std::clamp<std::int64_t>(v, 0, pc); };

  // The line is inverted in the bitmap as well, so it has to go before spans are plotted.
  // Inverting after a span had covered that column would leave a stray line.
  eraseSweepLine(window);
  // Starting at 0 with n equal to pc reaches the edge exactly, so the wrap below draws one
  // complete sweep with no head.
  if (fullWidth && !fullRedraw && slope == 0) {
    sweepX_ = 0;
    backgroundGroupX_ = -16;
  }
  const int startX = sweepX_;
  std::int64_t ringStart = newestColumn - n;  // column counts from here on; taken modulo R to read
  PlotScene sc = scene(feed.ring, newestColumn);

  bool wrap = false;
  if (slope == 0) {
    sweepX_ += n;
    if (sweepX_ >= l.plotWidth || sweepX_ >= pc) {
      wrap = true;
    } else {
      drawSweepSpan(window, sc, startX, sweepX_, ringStart, fullRedraw);
    }
  } else {
    // A trigger beyond the last produced count starts a new sweep. A full redraw inside a running
    // sweep takes the same route, because both the old tail and the new head must be painted.
    const bool newTrigger = trigger > prevProduced || (fullRedraw && produced > trigger && trigger > 0);
    if (newTrigger) {
      wrap = true;
    } else {
      // Positions count from the trigger: with trigger 100, 120 produced before and 130 now, the
      // span is x 18 to 27 and shows columns 119 to 128. Once a sweep has filled the plot both
      // bounds equal pc, and it waits for the next trigger.
      const std::int64_t end = fullRedraw && produced == trigger ? pc : bound(produced - trigger - 2);
      const std::int64_t start = fullRedraw ? 0 : bound(prevProduced - trigger - 2);
      if (start == end) {  // nothing new in this sweep; the counters stay as they were
        drawSweepLine(window);
        return;
      }
      drawSweepSpan(window, sc, static_cast<int>(start), static_cast<int>(end), produced - end + start - 1, fullRedraw);
      sweepX_ = static_cast<int>(end);
      if (produced >= pc + 2) writeTail(feed, produced - pc - 2);
    }
  }

  if (wrap) {
    int tailStart = startX;
    std::int64_t tailRing = ringStart;
    if (slope == 0) {
      // With pc 500, startX 480 and 30 new columns, sweepX_ goes from 510 to 10: the tail fills x
      // 480 to 499 and the head x 0 to 9.
      sweepX_ -= static_cast<int>(pc);
      // No sweep was running, so the plot is filled up to its right edge with the columns that led
      // to the trigger, ending at trigger - 2. Storing produced as trigger makes the next tick
      // start the new sweep at x 0.
      sweepX_ = std::max(0, sweepX_);
    } else if (prevProduced <= prevTrigger) {
      sweepX_ = 0;
      produced = trigger;
      newestColumn = trigger - 1;
      tailRing = trigger - pc - 1;
      writeTail(feed, trigger - pc - 2);
    } else {
      tailStart = static_cast<int>(bound(prevProduced - prevTrigger - 2));
      sweepX_ = static_cast<int>(bound(produced - trigger - 2));
      if (trigger >= prevProduced - 1 && trigger - prevProduced - 1 > pc) {
        // The running sweep is finished from its own columns; the new one follows next tick.
        tailRing = tailStart + prevTrigger + 1;
        sweepX_ = 0;
        // Equal counters that still lie before the real trigger make the next tick see it as new
        // and take the branch above. With pc 500, an old trigger at 1000, 1200 produced before and
        // the new trigger at 1800, both are stored as 1502.
        produced = trigger = prevTrigger + pc + 2;
        newestColumn = produced - 1;
      } else {
        tailRing = trigger - pc + tailStart - 1;
      }
      writeTail(feed, produced - pc - 2);
    }
    // newestColumn may have been set back above, and it decides whether the scene carries
    // predecessor cells.
    sc = scene(feed.ring, newestColumn);
    drawSweepSpan(window, sc, tailStart, static_cast<int>(pc), tailRing, fullRedraw);
    backgroundGroupX_ = -16;
    // A free-running head continues where the tail stopped; a triggered one is placed so that its
    // last column is produced - 2.
    const std::int64_t headRing = slope == 0 ? tailRing + (pc - tailStart) : produced - sweepX_ - 1;
    if (sweepX_ > 0) drawSweepSpan(window, sc, 0, sweepX_, headRing, fullRedraw);
  }
  drawSweepLine(window);
  // These may be the adjusted counts rather than the ones read, and the next tick's trigger test
  // builds on them.
  previousColumnsProduced_ = produced;
  previousTriggerColumn_ = trigger;
  drawnColumn_ = newestColumn;
}

void LiveDisplay::invertSweepColumn(ui::DC& window, int x) {
  // Inversion undoes itself, so drawing and erasing share this method, but the calls must come in
  // pairs; sweepLineX_ keeps track of that.
  bitmapDc_->patBlt(x, 0, 1, bitmap_.height(), ui::DSTINVERT);
  copyToWindow(window, x, x, 1);
}

void LiveDisplay::drawSweepLine(ui::DC& window) {
  if (!settings_.sweepLine || sweepLineX_ >= 0 || sweepX_ >= plotColumns()) return;
  sweepLineX_ = sweepX_;
  invertSweepColumn(window, sweepLineX_);
}

void LiveDisplay::eraseSweepLine(ui::DC& window) {
  // The sweepLine setting is not consulted, so a line drawn before the option was turned off is
  // still removed.
  if (sweepLineX_ < 0) return;
  invertSweepColumn(window, sweepLineX_);
  sweepLineX_ = -1;
}

void LiveDisplay::frameClock() {
  if (!hooks_.now) return;
  const std::uint32_t now = hooks_.now();
  // The unsigned difference stays right when the millisecond count wraps past its 32-bit limit.
  if (hooks_.redrawValues && now - lastValueRedraw_ >= kValueRedrawMs) {
    lastValueRedraw_ = now;
    hooks_.redrawValues();
  }
  // The slot about to be overwritten holds the time of 20 drawn ticks ago, so it is read first.
  // Idle ticks do not get here and only lengthen the period.
  const std::uint32_t twentyAgo = frameTimes_[static_cast<std::size_t>(frameIndex_)];
  frameTimes_[static_cast<std::size_t>(frameIndex_)] = now;
  frameIndex_ = (frameIndex_ + 1) % 20;
  if (frameFill_ < 20) {
    ++frameFill_;
    return;
  }
  const std::uint32_t period = now - twentyAgo;
  if (!settings_.frameRateShown || period == 0) return;
  const std::string text = FrameRateText(period);
  if (text != shownRate_ && hooks_.showFrameRate) hooks_.showFrameRate(text);
  shownRate_ = text;
}

void LiveDisplay::renderColumns(ui::DC& dst, const CellRing& ring, std::int64_t first, int n, int x,
                                int phase) {
  if (!bitmapDc_ || n <= 0) return;
  // The picture is built from bitmap column 0, so no more than the bitmap's width can be rendered
  // in one call.
  n = std::min(n, bitmap_.width());
  restoreBackground(0, n, phase);
  const PlotScene sc = scene(ring, first + n);
  plotColumns(sc, first, n, 0);
  dst.bitBlt(x, 0, n, bitmap_.height(), bitmapDc_.get(), 0, 0, ui::SRCCOPY);
}

}  // namespace kx::acq
