// The trigger level marker and its drag.
#include "acquisition/mouse/level_drag.h"

#include <algorithm>

#include "acquisition/control/frequency_level.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/display/number_formats.h"
#include "acquisition/mouse/drag_rules.h"
#include "acquisition/mouse/window_overlay.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_scaling.h"
#include "ui/draw/draw_rop.h"
#include "ui/window/input_state.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Places a trigger level by dragging a short marker at the plot's left edge and stores the chosen
// level when the drag ends. Both start functions look for a waveform that shows the channel and
// hand over to BeginDrag, which fills s.mouse.level and captures the mouse; moving, repainting and
// ending then work from that state and look the geometry up again. The marker is drawn with
// exclusive-or, so it must be drawn a second time at the same row before the row or the state
// changes.
struct LevelGeometry {
  const DisplaySettings* st = nullptr;
  Strip strip;
  std::int16_t offsetCounts = 0, magnification = 0;
};

// Accepts the -1 that WaveformShowing returns for none, so callers can test the result instead of
// the index. The settings pointer belongs to the shown display, so look the geometry up again
// after a relayout rather than keep it.
std::optional<LevelGeometry> GeometryOf(const ProgramState& s, int waveform, int channel) {
  const DisplaySettings* st = ShownDisplay(s);
  if (st == nullptr || waveform < 0 || channel < 0 || channel > 255) return std::nullopt;
  LevelGeometry g;
  g.st = st;
  g.strip = st->waveforms.strip[static_cast<std::size_t>(st->waveforms.stripOf(waveform))];
  g.offsetCounts = st->tables.offsetCounts[static_cast<std::size_t>(channel)];
  g.magnification = st->tables.magnification[static_cast<std::size_t>(channel)];
  return g;
}

// Strip rows count from the plot's top: with plotTop 40 and a strip from 10 to 109 the marker
// stays in window rows 50 to 149, and row 200 becomes 149.
int BoundedRow(const LevelGeometry& g, int row) {
  const int top = g.st->layout.plotTop + g.strip.top, bottom = g.st->layout.plotTop + g.strip.bottom;
  return std::clamp(row, top, bottom);
}

void DrawMarker(const ProgramState& s, ui::HWND window, const LevelGeometry& g) {
  // The pen colour follows the waveform, so erasing needs the same waveform and row in the state
  // as the drawing did.
  WindowOverlay overlay(s, window, s.mouse.level.waveform);
  if (!overlay) return;
  const int right = g.st->layout.labelWidth;
  const int old = overlay.dc().setROP2(ui::R2_XORPEN);
  overlay.dc().moveTo(right - g.st->layout.charWidth, s.mouse.level.row);
  overlay.dc().lineTo(right, s.mouse.level.row);
  overlay.dc().setROP2(old);
}

// The level's value in the value column of every waveform that shows its channel.
void ShowLevelValue(const ProgramState& s, ui::HWND window, const LevelGeometry& g, int counts) {
  const ChannelRecord& r = s.channels[static_cast<std::size_t>(s.mouse.level.channel)];
  // The low two bits of the level word are dropped before scaling: 410 gives 102, and with slope
  // 0.5 and intercept -10 the value shown is 41.
  const std::string text = FormatFixed(DecimalPlacesFor(r.calSlope), (counts >> 2) * r.calSlope + r.calIntercept);
  WindowOverlay overlay(s, window, -1);
  if (!overlay) return;
  ui::DC* dc = &overlay.dc();
  const DisplaySettings& st = *g.st;
  const auto& table = DisplayColourTable();
  if (s.display) dc->selectFont(s.display->font);
  // Opaque text overwrites the channel value and, unlike the marker, cannot be undone by drawing
  // twice; EndLevelDrag invalidates the window for that reason.
  dc->setBkMode(ui::OPAQUE);
  dc->setBkColor(table[static_cast<std::size_t>(st.colours.palette.background & 15)]);
  for (int k = 0; k < st.waveforms.waveformCount; ++k) {
    if (st.channels[static_cast<std::size_t>(k)] != s.mouse.level.channel) continue;
    const bool second = st.waveforms.isSecond(k);
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
    dc->setTextColor(table[static_cast<std::size_t>((second ? st.colours.palette.second : st.colours.palette.first) & 15)]);
    dc->textOut(second ? st.layout.labelWidth + st.layout.plotWidth : 0,
                st.layout.plotTop + strip.middle - st.layout.charHeight, text);
  }
}

void RestartScan(ProgramState& s) {
  if (s.mouse.restartScan) {
    s.mouse.restartScan(s);
  } else {
    RequestProducerRestart(s);
  }
}

// The waveform that shows `channel` (-1 for none).
int WaveformShowing(const ProgramState& s, int channel) {
  if (const DisplaySettings* st = ShownDisplay(s)) {
    for (int k = 0; k < st->waveforms.waveformCount; ++k) {
      if (st->channels[static_cast<std::size_t>(k)] == channel) return k;
    }
  }
  return -1;
}

// Selects the waveform, draws the marker at `level` (a level word, count x 4) and captures the
// mouse with the cursor on the marker.
void BeginDrag(ProgramState& s, ui::HWND window, int channel, int waveform, int level, bool frequency) {
  SelectWaveform(s, window, waveform);
  const auto g = GeometryOf(s, waveform, channel);
  if (!g) return;
  LevelDragState& d = s.mouse.level;
  d = {true, 0, channel, waveform, frequency, std::nullopt};
  d.row = BoundedRow(*g, g->st->layout.plotTop + ValueRow(g->strip.middle, level, g->offsetCounts, g->magnification));
  DrawMarker(s, window, *g);
  // OnPlotMouseMove ignores moves while this is 0, and a negative value would mark the drag as a
  // drag line.
  s.mouse.band.captureState = 1;
  ui::SetCapture(window);
  ui::POINT at{g->st->layout.labelWidth, d.row};
  ui::ClientToScreen(window, &at);
  ui::SetCursorPos(at.x, at.y);
}

// The end of the Frequency dialog's level: a placed level replaces the trigger word's level
// (its hysteresis and slope stay) and goes to the driver; the channel's own record comes back
// and the scan restarts with it.
void EndFrequencyDrag(ProgramState& s, ui::HWND window, const LevelDragState& drag, std::optional<int> counts) {
  // Only the low 16 bits change: 0x00051234 with level 0x0200 becomes 0x00050200. The cast also
  // keeps the sign bits of a negative level out of the upper half, -4 going in as 0xFFFC.
  if (counts) SetFrequencyTrigger(s, (s.settings.f2vTrigger & 0xFFFF0000u) | static_cast<std::uint16_t>(*counts));
  WithScanStopped(s, [&] {
    if (drag.frequencyRecord) TakeBackFrequencyRecord(s, static_cast<unsigned>(drag.channel), *drag.frequencyRecord);
  });
  if (drag.frequencyRecord) RelayoutDisplay(s, window);
}

}  // namespace

void StartLevelDrag(ProgramState& s, ui::HWND window) {
  const int channel = static_cast<int>(triggerChannel(s.header));
  const int waveform = WaveformShowing(s, channel);
  if (!GeometryOf(s, waveform, channel)) {
    RestartLiveDisplay(s, window);
    return;
  }
  BeginDrag(s, window, channel, waveform, static_cast<std::int16_t>(s.header.triggerLevelWord), false);
}

void StartFrequencyLevelDrag(ProgramState& s, ui::HWND window, int channel) {
  const int waveform = WaveformShowing(s, channel);
  if (!GeometryOf(s, waveform, channel)) {
    // No waveform to place the level on: the channel keeps its record.
    RestartLiveDisplay(s, window);
    return;
  }
  std::optional<ChannelRecord> kept;
  // When the call returns no record, kept stays empty, and neither the layout here nor the end of
  // the drag has anything to put back.
  WithScanStopped(s, [&] { kept = PutFrequencyChannelOnVoltLine(s, static_cast<unsigned>(channel)); });
  if (kept) RelayoutDisplay(s, window);  // the waveform at scale 1.0 on the Volt line
  BeginDrag(s, window, channel, waveform, static_cast<std::int16_t>(s.settings.f2vTrigger & 0xFFFF), true);
  // Stored only now because BeginDrag clears the field; EndFrequencyDrag puts this record back.
  s.mouse.level.frequencyRecord = kept;
}

void ToggleLevelMarker(const ProgramState& s, ui::HWND window) {
  const LevelDragState& d = s.mouse.level;
  if (!d.on) return;
  if (const auto g = GeometryOf(s, d.waveform, d.channel)) DrawMarker(s, window, *g);
}

void MoveLevelMarker(ProgramState& s, ui::HWND window, int row) {
  LevelDragState& d = s.mouse.level;
  const auto g = GeometryOf(s, d.waveform, d.channel);
  if (!d.on || !g) return;
  // Erases the marker at the old row; changing d.row first would leave the old line on the window.
  DrawMarker(s, window, *g);
  d.row = BoundedRow(*g, row);
  DrawMarker(s, window, *g);
  ShowLevelValue(s, window, *g, RowToCounts(d.row, g->strip.middle, g->st->layout.plotTop, g->offsetCounts, g->magnification));
}

void EndLevelDrag(ProgramState& s, ui::HWND window, bool cancel) {
  // A copy, because the state is cleared below before EndFrequencyDrag needs the channel and its
  // record.
  const LevelDragState drag = s.mouse.level;
  if (!drag.on) return;
  const DisplayMode mode = CurrentDisplayMode(s);
  // Stays empty on cancel and also when the geometry is gone, so a frequency drag then ends
  // without a new trigger level.
  std::optional<int> counts;
  if (const auto g = GeometryOf(s, drag.waveform, drag.channel)) {
    DrawMarker(s, window, *g);
    if (!cancel) counts = RowToCounts(drag.row, g->strip.middle, g->st->layout.plotTop, g->offsetCounts, g->magnification);
    if (!drag.frequency && counts) {
      const LevelDragEnd end = EndTriggerLevelDrag(s.header.triggerLevelWord, *counts, mode);
      s.header.triggerLevelWord = end.levelWord;
      if (end.restartScan) RestartScan(s);
      if (end.resetCounters) RestartLiveDisplay(s, window);
    } else if (!drag.frequency && mode == DisplayMode::triggered) {
      RestartScan(s);
    }
  }
  // Cleared before the relayout in EndFrequencyDrag, so a repaint at that point finds no marker to
  // toggle.
  s.mouse.level = LevelDragState{};
  s.mouse.band.captureState = 0;
  if (ui::GetCapture() == window) ui::ReleaseCapture();
  if (drag.frequency) EndFrequencyDrag(s, window, drag, counts);
  // The value fields show the channel values again.
  if (window) ui::InvalidateRect(window, nullptr, false);
}

}  // namespace kx::acq
