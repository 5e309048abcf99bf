// The program's live display: settings from the program state, paint and tick.
#include "acquisition/view/program_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/control/rate_setup.h"
#include "acquisition/display/display_modes.h"
#include "acquisition/display/label_columns.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/display/value_readouts.h"
#include "acquisition/display/vertical_scaling.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/view/assign_caret.h"
#include "acquisition/view/program_menu_state.h"
#include "acquisition/view/program_scaling.h"
#include "acquisition/view/status_panel.h"
#include "platform/ticks.h"
#include "ui/base/codepage.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

// In the Windows LOGFONT convention a negative height asks for the height of the characters, a
// positive one for that of the whole cell.
constexpr int kFontHeight = -13;

// PaintLiveDisplay makes the display here at its first call. The functions below that take only
// the state test s.display themselves and do nothing to a display that does not exist yet.
ProgramDisplay& DisplayOf(DisplayState& s) {
  if (!s.display) s.display = std::make_shared<ProgramDisplay>();
  return *s.display;
}

// The pitch must be fixed: the layout and the caret multiply character counts by one character
// width, so a proportional font would put texts and caret out of step.
std::shared_ptr<const ui::Font> StatusFont() {
  ui::LogFont lf;
  lf.lfHeight = kFontHeight;
  lf.lfPitchAndFamily = ui::FIXED_PITCH;
  lf.lfFaceName = "Courier New";
  return ui::createFont(lf);
}

// Holds the instance's ring mutex while the counters are read.
DisplayCounters ReadCounters(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return {};
  // The mutex is taken only when the program does not hold it already and both driver calls are
  // set, so a wait is never made without a release to match it. Otherwise the counters are read
  // without it.
  const bool take = !s.mutexHeld && s.driver.WaitForCirchdMutex && s.driver.ReleaseCirchdMutex;
  if (take) s.driver.WaitForCirchdMutex();
  const DisplayCounters c{atomicColumnsProduced(*cb).load(), cb->triggerColumn};
  if (take) s.driver.ReleaseCirchdMutex();
  return c;
}

// Without buffers the feed comes back empty, with no readCounters, so callers test it before the
// call. Both functions refer to the state itself, so a feed must not outlive it. They look up the
// control block at each call rather than keep a pointer that a closed acquisition would leave
// behind.
DisplayFeed FeedOf(ProgramState& s) {
  DisplayFeed f;
  if (!s.buffers) return f;
  ScreenBuffer& screen = s.buffers->screenBuffer();
  f.ring = {screen.cells(), screen.ringColumns(), screen.channels()};
  f.readCounters = [&s] { return ReadCounters(s); };
  f.writeTailColumn = [&s](std::uint16_t tail) {
    if (AcquisitionControlBlock* cb = s.controlBlock()) cb->displayTailColumn = tail;
  };
  return f;
}

// The counter reset at the display's start: the compressor counts columns from 0 again.
void ResetCounters(ProgramState& s, ProgramDisplay& d, ui::HWND window) {
  // The display must be laid out before this runs: the plot columns and the scroll mode used below
  // come from ApplyProgramSettings.
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  CounterResetInputs in;
  in.header = &s.header;
  in.mode = CurrentDisplayMode(s);
  // Gives a channel's place in the scan, or -1 when it is not scanned. With a scan order of 4, 7,
  // 2, channel 7 gives 1 and channel 5 gives -1.
  in.scanPosition = [&s](unsigned channel) {
    const auto at = std::find(s.scanOrder.begin(), s.scanOrder.end(), channel);
    return at == s.scanOrder.end() ? -1 : static_cast<int>(at - s.scanOrder.begin());
  };
  in.channels = s.enabledCount();
  in.t0Protocol = s.device.groups().t0Protocol;
  in.series91x = s.device.groups().series91x;
  in.triggerChannel = triggerChannel(s.header);
  in.triggerRecord = s.triggerRecord();
  in.plotColumns = d.display.plotColumns();
  in.window = window;
  const bool take = !s.mutexHeld && s.driver.WaitForCirchdMutex && s.driver.ReleaseCirchdMutex;
  if (take) s.driver.WaitForCirchdMutex();
  ResetAcqCounters(*cb, in);
  if (take) s.driver.ReleaseCirchdMutex();
  // Read after ResetAcqCounters, so that the display takes the slope the block holds once the
  // reset is done. Scroll modes have no trigger slope and use 0.
  d.display.settings().triggerSlope = d.display.settings().scrollMode ? 0 : cb->triggerSlope;
  d.display.resetCounters();
}

// The control block is part of the test, so code that found this true may use the block without a
// null check of its own, as PaintLiveDisplay does.
bool Running(const AcquisitionLinks& s) { return s.acquisitionOpen && s.scanStarted && s.controlBlock() != nullptr; }

// The value column: each waveform's channel value at the newest column (Current Data) or at
// its strip's middle, above the strip's middle row.
void DrawValueColumn(ProgramState& s, ProgramDisplay& d, ui::DC& dc) {
  // Works on the layout and channel tables of the last ApplyProgramSettings. The text is drawn
  // opaque, so a new value covers the cells of the one before without a separate erase.
  if (!(s.header.displayOptions & kDisplayDataDisplay) || s.scanOrder.empty()) return;
  const bool current = (s.header.displayOptions & kDisplayDataCursor) != 0;
  const bool hexadecimal = (s.settings.acquisitionFlags & 0x02) != 0;
  const DisplaySettings& st = d.display.settings();
  const PlotLayout& l = st.layout;
  const DisplayFeed feed = FeedOf(s);
  const std::uint32_t produced = feed.readCounters ? feed.readCounters().columnsProduced : 0;
  // Current Data needs at least one finished column: with produced at 0, produced - 1 below would
  // wrap to the largest 32-bit number. The strip-middle values need no data and are drawn even
  // when nothing runs.
  if (current && (!Running(s) || produced == 0 || !feed.ring.usable())) return;
  const auto& table = DisplayColourTable();
  dc.selectFont(d.font);
  dc.setBkMode(ui::OPAQUE);
  dc.setBkColor(table[static_cast<std::size_t>(st.colours.palette.background & 15)]);
  const std::uint32_t compression = static_cast<std::uint32_t>(std::max(1, s.header.compressionSetting));
  for (int k = 0; k < st.waveforms.waveformCount; ++k) {
    const int c = st.channels[static_cast<std::size_t>(k)];
    // A waveform with no valid channel keeps this text, the readout of zero.
    std::string text = ValueText(0, 0, 0, hexadecimal);
    if (c >= 0 && c < static_cast<int>(kChannelTableSize)) {
      const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
      const int slot = st.tables.scanPosition[static_cast<std::size_t>(c)];
      int count = 0;
      if (current) {
        // A channel outside the scan has slot -1 and no cell in the ring; its count stays 0 and
        // its value is then the calibration intercept.
        if (slot >= 0 && static_cast<std::uint32_t>(slot) < feed.ring.channels) {
          // Columns are numbered from 0, so after 5 produced columns the newest is column 4.
          count = CellReadout(feed.ring.at(produced - 1, static_cast<std::uint32_t>(slot)), compression, ReadoutMode::mean);
        }
      } else {
        const std::int16_t m = st.tables.magnification[static_cast<std::size_t>(c)];
        count = MiddleReadout(OffsetCounts(ClampOffset(r.displayOffset), 0, m));
      }
      // The count becomes a value through the channel's calibration: with a slope of 0.5 and an
      // intercept of -10, a count of 100 shows as 40.
      text = ValueText(count * r.calSlope + r.calIntercept, DecimalPlacesFor(r.calSlope), count, hexadecimal);
    }
    const bool second = st.waveforms.isSecond(k);
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
    dc.setTextColor(table[static_cast<std::size_t>((second ? st.colours.palette.second : st.colours.palette.first) & 15)]);
    // The text ends just above the strip's middle. With the plot top at 20, the middle at 50 and
    // 13-pixel characters it covers rows 57 to 69, clear of the channel field that
    // assign_caret.cpp starts at row 71.
    dc.textOut(second ? l.labelWidth + l.plotWidth : 0, l.plotTop + strip.middle - l.charHeight, text);
  }
}

}  // namespace

// A channel that is out of range or not enabled returns early with its channel text alone. The
// unit tag is read with strnlen because it may fill its whole field without a closing null.
WaveformLabel WaveformLabelOf(const ProgramState& s, int c, int base, int perBoard, int stripHeight) {
  WaveformLabel label;
  label.channelText = ChannelLabelText(c, base, perBoard);
  if (c < 0 || c >= static_cast<int>(kChannelTableSize) || !s.enabled[static_cast<std::size_t>(c)]) return label;
  const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
  label.enabled = true;
  label.limits.scale = r.displayScale;
  label.limits.offset = r.displayOffset;
  label.limits.slope = r.calSlope;
  label.limits.intercept = r.calIntercept;
  label.limits.decimals = DecimalPlacesFor(r.calSlope);
  label.limits.unitsPerDivision = (s.header.paletteOptions & 0x80) != 0;
  // The two low bits are not part of the spacing and are shifted out: a stored 22 gives 5.
  // ApplyProgramSettings takes the grid's spacing the same way, so limits and grid agree.
  label.limits.gridSpacing = s.header.slotsAndGrid >> 2;
  label.limits.stripHeight = stripHeight;
  // The tag is stored in the OEM set; the label font draws the ANSI set.
  label.unitTag = ui::oemToAnsi(std::string_view(r.unitTag, strnlen(r.unitTag, sizeof r.unitTag)));
  return label;
}

namespace {

// The value column is drawn last because its texts lie inside the label columns that
// DrawLabelColumns draws.
void DrawLabels(ProgramState& s, ProgramDisplay& d, ui::DC& dc) {
  const DisplaySettings& st = d.display.settings();
  const int base = (s.header.fileFlags & kFileChannelsFromZero) ? 0 : 1;
  const int perBoard = (s.device.groups().t0Protocol || s.device.groups().series91x) ? 32 : 16;
  std::array<WaveformLabel, kMaxWaveforms> labels;
  for (int k = 0; k < st.waveforms.waveformCount; ++k) {
    labels[static_cast<std::size_t>(k)] = WaveformLabelOf(s, st.channels[static_cast<std::size_t>(k)], base, perBoard,
                                                          st.waveforms.stripHeight);
  }
  // The waveform whose channel is being typed shows the keys typed so far.
  const int selected = SelectedWaveform(s);
  // The selection is checked against the waveforms shown before it is used as an index; it can be
  // negative when none is selected.
  if (const auto typed = AssignTypedKeys(s); typed && selected >= 0 && selected < st.waveforms.waveformCount) {
    labels[static_cast<std::size_t>(selected)].channelText = AssignFieldText(*typed);
  }
  LabelOptions options;
  options.limitDisplay = (s.header.displayOptions2 & kDisplayLimitMask) != 0;
  // Unit tags accompany numbers: they appear when either the limits or the value column is shown.
  options.unitTags = options.limitDisplay || (s.header.displayOptions & kDisplayDataDisplay) != 0;
  options.selectedWaveform = s.header.selectedWaveform;
  DrawLabelColumns(dc, st, d.font, labels, options);
  PaintStatusPanel(s, dc);
  DrawStatusLines(dc, st, StatusFiguresOf(s));
  DrawValueColumn(s, d, dc);
}

}  // namespace

StatusFigures StatusFiguresOf(const ProgramState& s) {
  StatusFigures figures;
  figures.maxThroughput = RunningThroughput(s);
  // A divisor of 0 in the header is shown as 1; the header itself is left as it is.
  figures.rateDivisor = std::max<std::uint16_t>(1, s.header.rateDivisor);
  figures.channels = static_cast<int>(s.enabledCount());
  figures.displayCompression = DisplayCompression(s);
  figures.burstFamily = s.device.groups().t0Protocol || s.device.groups().series91x;
  return figures;
}

int StatusCharWidth() { return std::max(1, StatusFont()->metrics().tmAveCharWidth); }

// Takes the font from StatusFont rather than from the display, so it also works before the first
// paint. The metrics get the same minimum of 1 as in ApplyProgramSettings, so both calculations
// start from equal character sizes.
std::optional<std::pair<int, int>> ClientSizeForHeaderPlot(const DataFileHeader& h) {
  const std::shared_ptr<const ui::Font> font = StatusFont();
  const ui::TextMetrics& tm = font->metrics();
  return ClientSizeForPlot(h, std::max(1, tm.tmHeight), std::max(1, tm.tmMaxCharWidth));
}

// The order matters: the layout gives the plot height, that gives the strips, and the strip height
// gives each channel's magnification and offset. More than the display changes here: the header's
// plot size and selection, channel scales, menu items and the control block's trigger window are
// written too.
void ApplyProgramSettings(ProgramState& s, ProgramDisplay& d, int clientRight, int clientBottom, bool twoColour) {
  if (!d.font) d.font = StatusFont();
  const ui::TextMetrics& tm = d.font->metrics();
  DisplaySettings& st = d.display.settings();
  const int perStrip = s.header.screenFormat == 2 ? 2 : 1;
  st.layout = LayoutPlotArea(clientRight, clientBottom, std::max(1, tm.tmAveCharWidth), std::max(1, tm.tmHeight),
                             std::max(1, tm.tmMaxCharWidth), perStrip);
  st.waveforms = SetChannelsPerScreen(s.header, st.layout.plotHeight, std::max(1, tm.tmHeight));
  StorePlotSize(s.header, st.layout);
  // 255 means that no waveform is selected. When a new format shows fewer waveforms, a selection
  // beyond them is dropped: with 4 shown, 3 stays and 5 is cleared, along with the current
  // calibration channel.
  if (s.header.selectedWaveform != 255 && s.header.selectedWaveform >= st.waveforms.waveformCount) {
    s.header.selectedWaveform = 255;
    s.calibration.currentChannel = -1;
  }
  // The Format Screen menu checks the format shown (user-specified for counts of no menu item).
  for (ui::UINT item = kFormatCommandFirst; item <= kUserFormatCommand; ++item) {
    CheckMenuCommand(s, item, item == (st.waveforms.formatCode >= 10 ? kUserFormatCommand
                                                                      : kFormatCommandFirst + static_cast<ui::UINT>(st.waveforms.formatCode)));
  }
  // Entries beyond the waveform count must read as no channel, or those of an earlier, fuller
  // format would remain.
  st.channels.fill(-1);
  for (int k = 0; k < st.waveforms.waveformCount; ++k) st.channels[static_cast<std::size_t>(k)] = WaveformChannel(s, k);
  st.shown = BuildChannelSets(st.channels, st.waveforms);
  st.tables = PlotChannelTables{};
  // The limit follows the plot height, so a smaller window can reduce stored scales. The sign
  // survives the cut: with a limit of 8, a scale of -20 becomes -8.
  const float maxScale = MaxScale(st.layout.plotHeight);
  for (std::size_t slot = 0; slot < s.scanOrder.size() && slot < 256; ++slot) {
    const unsigned c = s.scanOrder[slot];
    // An invalid channel number is skipped but still uses up its slot, so the scan positions of
    // the channels after it keep matching the ring's cells.
    if (c >= kChannelTableSize) continue;
    ChannelRecord& r = s.channels[c];
    // A scale beyond what the new layout can show is stored as the largest it can: the file
    // and the scaling commands see the scale that is drawn.
    if (std::fabs(r.displayScale) > maxScale) r.displayScale = std::copysign(maxScale, r.displayScale);
    const float scale = r.displayScale;
    const std::int16_t m = Magnification(st.waveforms.stripHeight, scale);
    st.tables.scanPosition[c] = static_cast<int>(slot);
    st.tables.magnification[c] = m;
    st.tables.offsetCounts[c] = OffsetCounts(ClampOffset(r.displayOffset), st.waveforms.stripHeight, m);
    if (r.channelMode & kInputShownDigital) {
      st.tables.digital.set(c);
      // The inversions of the eight inputs (Digital Plot) are kept in the record's gain byte.
      st.tables.inversionMask[c] = static_cast<std::uint16_t>(r.gainRange << 8);
    }
  }
  // The low four bits choose the palette. The mask is needed because the same field carries other
  // options, such as the units-per-division bit 0x80 read in WaveformLabelOf.
  st.colours = DeriveDrawingColours(ApplyPaletteColours(s.settings.palettes, s.header.paletteOptions & 15, twoColour),
                                    false, twoColour);
  // A 2-colour display shows two fixed palettes only: there is no palette to edit.
  if (twoColour) EnableMenuCommand(s, kCmdUserPalette, false);
  st.background.grids = (s.header.displayOptions2 & kDisplayGrids) != 0;
  st.background.gridSpacing = s.header.slotsAndGrid >> 2;
  const DisplayMode mode = CurrentDisplayMode(s);
  st.scrollMode = IsScrollMode(mode, s.header);
  const AcquisitionControlBlock* cb = s.controlBlock();
  st.triggerSlope = st.scrollMode || cb == nullptr ? 0 : cb->triggerSlope;
  st.fastScroll = s.settings.switches.fastScroll;
  st.scrollLimit = s.settings.scrollLimit;
  st.marksShown = (s.header.displayOptions & kDisplayEventMarks) != 0;
  st.frameRateShown = s.settings.switches.frameRate;
  st.backgroundEarly = (s.settings.acquisitionFlags & 0x0800) != 0;
  st.sweepLine = (static_cast<int>(mode) & 1) && (s.header.triggerOptions & kTriggerEraseBar);
  // A triggered sweep is as wide as its pre- and post-trigger scans at the display compression,
  // never wider than the plot.
  st.plotColumns = st.layout.plotWidth;
  if (mode == DisplayMode::triggered) {
    st.plotColumns = std::min(st.layout.plotWidth, SetSweepColumns(s.header.pretriggerPoints, s.header.posttriggerPoints,
                                                                   DisplayCompression(s)));
  }
  st.background.annotations = (s.header.displayOptions2 & kDisplayUserAnnotation) != 0;
  d.display.hooks().annotationFont = d.font;
  // This function stays stored in the display and refers to the state and the display, so both
  // must live, unmoved, as long as it can be called.
  d.display.hooks().annotation = [&s, &d](int strip, bool second) -> std::string {
    const DisplaySettings& ds = d.display.settings();
    // An overlapped strip holds two waveforms: the second one of strip 3 is waveform 7. Otherwise
    // strip and waveform numbers are equal.
    const int k = ds.waveforms.overlapped() ? 2 * strip + (second ? 1 : 0) : strip;
    const int c = k < kMaxWaveforms ? ds.channels[static_cast<std::size_t>(k)] : -1;
    if (c < 0 || static_cast<std::size_t>(c) >= s.parameterFile.annotations.size()) return {};
    const ChannelAnnotation& text = s.parameterFile.annotations[static_cast<std::size_t>(c)];
    // Stored in the OEM set like the unit tags; drawn with the ANSI font.
    return ui::oemToAnsi(std::string_view(text.data(), strnlen(text.data(), text.size())));
  };
  // Comes after all the settings above have been filled in, and before the plot columns are read
  // for the trigger window.
  d.display.rebuild();
  if (AcquisitionControlBlock* block = s.controlBlock()) {
    // Two columns more than the plot: 600 plot columns give a window of 602.
    block->triggerWindow = static_cast<std::uint16_t>(d.display.plotColumns() + 2);
  }
  // PaintLiveDisplay and DisplayLayoutChanged compare the client area with this size to tell
  // whether the layout is still current.
  d.clientRight = clientRight;
  d.clientBottom = clientBottom;
  UpdateMenuState(s);  // the selected waveform may show another channel now
}

// The steps build on each other: layout, labels, the start with its counter reset, the clearing of
// the plot, the hooks, then one tick. A paint that neither starts the display nor lays it out
// leaves the plot uncleared before the tick.
void PaintLiveDisplay(ProgramState& s, ui::HWND window) {
  ProgramDisplay& d = DisplayOf(s);
  if (s.compressorResync) {
    // A new screen buffer (a display change, a re-layout while paused): the display starts
    // again from the compressor's counters and lays itself out anew.
    s.compressorResync = false;
    d.started = false;
    // No client area has a width of -1, so the comparison below is sure to ask for a new layout.
    d.clientRight = -1;
  }
  ui::PAINTSTRUCT ps;
  ui::DC* dc = ui::BeginPaint(window, &ps);
  if (dc == nullptr) return;
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  // Kept in a variable because ApplyProgramSettings stores the new size, after which the same
  // comparison would no longer tell that the plot has to be cleared.
  const bool relayout = d.stale || client.right != d.clientRight || client.bottom != d.clientBottom;
  d.stale = false;
  if (relayout) ApplyProgramSettings(s, d, client.right, client.bottom, dc->surface().caps().numColors == 2);
  DrawLabels(s, d, *dc);
  if (!d.started && Running(s)) {
    // The compressor waits for the display's start: it may write from now on, unless graphics
    // are paused (their end lets it write).
    d.started = true;
    // The counters are reset before the suspension is lifted; the other way round, the compressor
    // could write columns that the reset then discards.
    ResetCounters(s, d, window);
    if (!s.graphicsPaused) {
      AcquisitionControlBlock& cb = *s.controlBlock();
      // The flags are shared with the acquisition side, so each bit is changed by an atomic
      // operation that keeps whatever the other side does to the remaining bits.
      atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::displaySuspended));
      atomicControlFlags(cb).fetch_or(ControlFlag::displayRestart);
    }
    d.display.clearPlot(*dc);
  } else if (relayout) {
    d.display.clearPlot(*dc);
  }
  // The hooks are set at each paint, before the tick that may call them; those that draw hold the
  // window given to this paint.
  d.display.hooks().now = [] { return plat::GetTickCount(); };
  d.display.hooks().sleep = [](unsigned ms) { plat::Sleep(ms); };
  // Only Current Data values change as columns arrive. Strip-middle values depend on the settings
  // alone and wait for the next DrawLabels.
  d.display.hooks().redrawValues = [&s, &d, window] {
    // A trigger level being dragged shows its value in the column: the live values wait.
    if (!(s.header.displayOptions & kDisplayDataCursor) || s.mouse.level.on) return;
    if (ui::DC* out = ui::GetDC(window)) {
      DrawValueColumn(s, d, *out);
      ui::ReleaseDC(window, out);
    }
  };
  d.display.hooks().showFrameRate = [&s, &d, window](const std::string& text) {
    const AcquisitionControlBlock* cb = s.controlBlock();
    // The frame rate is withheld while the block counts any gaps.
    if (cb == nullptr || cb->gapCount != 0) return;
    ui::DC* out = ui::GetDC(window);
    if (out == nullptr) return;
    const DisplaySettings& st = d.display.settings();
    const auto& table = DisplayColourTable();
    out->selectFont(d.font);
    out->setBkMode(ui::OPAQUE);
    out->setBkColor(table[static_cast<std::size_t>(st.colours.palette.background & 15)]);
    out->setTextColor(table[static_cast<std::size_t>(StatusTextColour(st.colours.palette, false))]);
    // The place is counted in characters, column 69 of the second text row: with cells of 8 by 16
    // pixels, x is 552 and y is 16.
    out->textOut(69 * st.layout.charWidth, st.layout.charHeight, text);
    ui::ReleaseDC(window, out);
  };
  // Must run before EndPaint, which ends the use of this device context. The flag is true for a
  // paint and false for the timer's tick.
  d.display.tick(*dc, FeedOf(s), true, Running(s));
  ui::EndPaint(window, &ps);
}

// The colours are worked out from the settings and the header, not taken from the display, so the
// background is right even before the first layout. An empty clip box counts as erased.
ui::LRESULT EraseDisplayBackground(const ProgramState& s, ui::DC* dc) {
  if (dc == nullptr) return 0;
  const ui::Rect box = dc->getClipBox();
  if (box.isEmpty()) return 1;
  const bool twoColour = dc->surface().caps().numColors == 2;
  const DrawingColours colours =
      DeriveDrawingColours(ApplyPaletteColours(s.settings.palettes, s.header.paletteOptions & 15, twoColour), false, twoColour);
  dc->fillRect(box, ui::Brush::solid(DisplayColourTable()[static_cast<std::size_t>(colours.palette.background & 15)]));
  return 1;
}

void ResetDisplayFrameRate(DisplayState& s) {
  if (s.display) s.display->display.resetFrameRate();
}

void DisplayMoved(DisplayState& s, ui::HWND window) {
  if (!s.display) return;
  LiveDisplay& display = s.display->display;
  // The plot starts at the right edge of the left label column; that point is turned into screen
  // coordinates.
  ui::POINT origin{display.settings().layout.labelWidth, 0};
  ui::ClientToScreen(window, &origin);
  // Rounds down to a multiple of 16, also left of the screen's origin: 203 gives 192 and -5 gives
  // -16, where plain division would give 0.
  display.settings().plotScreenLeft16 = ui::floorDiv(origin.x, 16) * 16;
  display.resetFrameRate();
}

// Only marks the start as due; the next paint does the work. Until then TickLiveDisplay returns
// early, so the old counters are not used.
void RestartLiveDisplay(DisplayState& s, ui::HWND window) {
  if (s.display) s.display->started = false;
  if (window) ui::InvalidateRect(window, nullptr, false);
}

void TickLiveDisplay(ProgramState& s, ui::HWND window) {
  // A new screen buffer waits for the paint that lays the display out for it.
  if (!s.display || !s.display->started || s.compressorResync || ui::IsIconic(window)) return;
  // A started display has been through PaintLiveDisplay, so its layout, font and hooks are in
  // place for the tick.
  ProgramDisplay& d = *s.display;
  const AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  if (cb->controlFlags & ControlFlag::displaySuspended) {
    // Only Pause Graphics keeps the display suspended. The server suspends it each time it
    // takes the disk buffer (after every reconfiguration), which may come after the display
    // already started again: the display then starts once more.
    if (!s.graphicsPaused) RestartLiveDisplay(s, window);
    // Nothing is drawn while the flag is set, whether graphics are paused or a new start has just
    // been requested.
    return;
  }
  ui::DC* dc = ui::GetDC(window);
  if (dc == nullptr) return;
  d.display.tick(*dc, FeedOf(s), false, Running(s));
  ui::ReleaseDC(window, dc);
}

}  // namespace kx::acq
