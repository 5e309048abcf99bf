// The live display tick: new display columns of the screen buffer (counted by the compressor in
// the control block's columnsProduced) are plotted into an off-screen plot bitmap and copied to
// the window. In scroll mode the picture moves left: the window's plot is scrolled by the new
// columns and only the new strip is copied (the window keeps its plot as a ring of columns,
// so the scroll moves no pixel and a host shows only the new strip); the bitmap is three plot regions wide, and once the
// write position passes two thirds its right part is mirrored to the left in whole 16-pixel
// groups so that it can be shifted back without a visible jump. In the other modes a sweep runs
// from the left edge to the right one, restarted by the edge (free running) or by the trigger the
// compressor reports in triggerColumn.
//
// Counter differences are taken in signed 64 bits and then bounded, so counters that were reset
// or a trigger that lies behind never make a negative or huge column count. Cells are read only
// with the sizes the program created the screen buffer with, and only for channel slots inside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/display/background_tile.h"
#include "acquisition/display/column_plotter.h"
#include "acquisition/display/display_geometry.h"
#include "common/display_colours/drawing_colours.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace kx::acq {

struct DisplayCounters {
  std::uint32_t columnsProduced = 0;
  std::uint32_t triggerColumn = 0;
};

// Where the display's columns come from and the control-block word it writes.
struct DisplayFeed {
  CellRing ring;                                   // the program's own screen-buffer sizes
  std::function<DisplayCounters()> readCounters;   // under the ring mutex
  std::function<void(std::uint16_t)> writeTailColumn;  // displayTailColumn
};

// What the tick draws with; set by the screen-format, palette and option code.
struct DisplaySettings {
  PlotLayout layout;
  WaveformLayout waveforms;
  WaveformChannels channels{};
  ShownChannels shown;
  PlotChannelTables tables;
  DrawingColours colours;
  BackgroundOptions background;
  bool scrollMode = true;         // IsScrollMode
  int triggerSlope = 0;           // 0 free running, 1 / -1 with a trigger
  bool fastScroll = false;
  std::uint32_t scrollLimit = 64;
  bool marksShown = false;
  bool backgroundEarly = false;   // show grids and annotation early
  int plotScreenLeft16 = 0;       // screen x of the plot's left edge, rounded down to 16
  int plotColumns = 0;            // 0 = plotWidth
  bool frameRateShown = false;
  bool sweepLine = false;         // an inverted line marks the sweep's position
};

// Hooks into the program: clock, idle sleep, status texts, value column, validation.
struct DisplayHooks {
  std::function<std::uint32_t()> now;                  // millisecond tick count
  std::function<void(unsigned)> sleep;                 // idle throttle (ms)
  std::function<void(const std::string&)> showFrameRate;  // frame-rate text (two decimals)
  std::function<void()> redrawValues;                  // value column, every 108 ms at most
  std::function<void(const ui::Rect&)> validate;       // window rectangle now up to date
  std::function<std::string(int, bool)> annotation;    // strip, second waveform
  std::shared_ptr<const ui::Font> annotationFont;
};

enum class TickOutcome { skipped, idle, drawn };

class LiveDisplay {
 public:
  LiveDisplay();

  DisplaySettings& settings() { return settings_; }
  const DisplaySettings& settings() const { return settings_; }
  DisplayHooks& hooks() { return hooks_; }

  // Rebuilds the plot bitmap, the background tile and the plotter after a layout, format,
  // palette or option change (the counters stay).
  void rebuild();
  // Clears the plot (bitmap and window) and the counters; the next tick draws from scratch.
  void clearPlot(ui::DC& window);
  // The program's part of a counter reset: its previous counters and the sweep.
  void resetCounters();
  void resetFrameRate();

  // One display tick into the window's context. `running`: an acquisition runs.
  TickOutcome tick(ui::DC& window, const DisplayFeed& feed, bool fullRedraw, bool running = true);

  // The plot bitmap, and what the window's plot area shows (for tests and the reference render).
  const ui::Surface& plotBitmap() const { return bitmap_; }
  int plotBitmapWidth() const { return bitmap_.width(); }
  int plotColumns() const;
  ui::Rect plotRect() const;  // in window coordinates
  std::int64_t drawnColumn() const { return drawnColumn_; }
  int sweepX() const { return sweepX_; }
  int visibleLeftX() const { return visibleLeftX_; }
  int bitmapWriteX() const { return bitmapWriteX_; }

  // Plots columns [first, first + n) on the background (tile column `phase` at the first one)
  // into `dst` at x: the picture the display shows for them. Uses this display's bitmap as a
  // scratch area, so it is meant for a display that does not tick.
  void renderColumns(ui::DC& dst, const CellRing& ring, std::int64_t first, int n, int x, int phase);

 private:
  PlotScene scene(const CellRing& ring, std::int64_t newestColumn);
  void restoreBackground(int x0, int x1, int phase);
  void fillBackground(int x0, int x1);
  void plotColumns(const PlotScene& scene, std::int64_t firstColumn, int n, int x);
  void copyToWindow(ui::DC& window, int srcX, int dstX, int width);
  // Whether the window's plot still shows what the last scroll tick stored there (nothing else
  // stored in it since): the bitmap from shownLeftX_. noteShown notes that picture.
  bool shownKept(const ui::DC& window) const;
  void noteShown(ui::DC& window);
  TickOutcome scrollTick(ui::DC& window, const DisplayFeed& feed, std::int64_t newestColumn,
                         int newColumns);
  void sweepTick(ui::DC& window, const DisplayFeed& feed, DisplayCounters c,
                 std::int64_t newestColumn, int newColumns, bool fullRedraw, bool fullWidth);
  void drawSweepSpan(ui::DC& window, const PlotScene& scene, int x0, int x1,
                     std::int64_t ringStart, bool fullRedraw);
  void writeTail(const DisplayFeed& feed, std::int64_t column);
  void invertSweepColumn(ui::DC& window, int x);
  void drawSweepLine(ui::DC& window);
  void eraseSweepLine(ui::DC& window);
  void frameClock();

  DisplaySettings settings_;
  DisplayHooks hooks_;
  ui::Surface bitmap_;
  std::unique_ptr<ui::DC> bitmapDc_;
  ui::Surface tile_;  // the background tile in colour
  ColumnPlotter plotter_;
  std::vector<ScreenCell> predecessor_;  // the cells before column 0 after a clear

  std::int64_t drawnColumn_ = 0;
  int bitmapWriteX_ = 0;
  int visibleLeftX_ = 0;
  int sweepX_ = 0;
  int backgroundGroupX_ = -16;
  int sweepLineX_ = -1;  // x of the sweep line shown, -1 none
  int redrawStartX_ = 0;
  // What the window's plot shows after the last scroll tick: bitmap columns from shownLeftX_
  // (when shownKept_) while the window's surface reports its watch of the plot untouched.
  const ui::Surface* shownOn_ = nullptr;
  std::uint64_t shownWatch_ = 0;
  int shownLeftX_ = 0;
  bool shownKept_ = false;
  std::int64_t previousColumnsProduced_ = 0;
  std::int64_t previousTriggerColumn_ = 0;
  bool backgroundShown_ = false;
  std::array<std::uint32_t, 20> frameTimes_{};
  int frameIndex_ = 0;
  int frameFill_ = 0;
  std::uint32_t lastValueRedraw_ = 0;
  std::string shownRate_;
};

}  // namespace kx::acq
