// The window's mark and cursor commands (see mark_commands.h).
#include "playback/window/search/mark_commands.h"

#include <algorithm>
#include <cmath>

#include "playback/display/display_rings.h"
#include "playback/display/display_view.h"
#include "playback/display/screen_formats.h"
#include "playback/file/sample_stepper.h"
#include "playback/marks/cursor_moves.h"
#include "playback/file/message_boxes.h"
#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "playback/marks/mark_edit.h"
#include "playback/marks/marks_strings.h"
#include "playback/marks/readout_text.h"
#include "playback/marks/time_marker.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

constexpr std::uint8_t kMarksAtAnyCompression = 0x40;  // parameter display option bit 6

// The ring index of column `column` relative to the screen centre.
int RingIndex(const PlaybackDisplay& d, int column) {
  return d.rings.wrap(std::int64_t{d.rings.ringLeft} + d.layout.halfW + column);
}

bool WholeFileView(const PlaybackDisplay& d) { return FileFitsScreen(d.layout) && d.layout.E == 1; }

// The absolute display column of column `column` relative to the screen centre.
std::int64_t AbsoluteColumn(const PlaybackDisplay& d, int column) {
  return d.rings.columnAt(d.rings.ringLeft) + d.layout.halfW + column;
}

// True when the time marker's flags lie in that column on that channel: the column shows the
// marker's scan at the present compression and expansion.
bool MarkerIn(const PlaybackProgram& p, std::int64_t absoluteColumn, int channel) {
  const TimeMarker& m = p.timeMarker;
  if (!m.on || m.channel != channel) return false;
  const DisplayLayout& l = p.display.layout;
  const std::int64_t markerScan = m.markerSample / std::max(1, l.channels);
  return ScanOfColumn(l, absoluteColumn) == ScanOfColumn(l, ColumnOfScan(l, markerScan, 0));
}

// The entry the marker's flags stand in for in the ring's marker column: the sample stepper keeps
// it for the column it read last (at the present compression), seeded when the marker is set.
std::int16_t& MarkerStash(PlaybackProgram& p) {
  return p.stepper ? p.stepper->state().markerStash[0] : p.timeMarker.stash[0];
}

// The sample stepper gives the marker's column its flags each time it reads that column again
// (a scroll, another compression, a rebuilt view), so it is told where the marker stands: the
// marker's scan and channel, or no marker.
void StepperFollowsTimeMarker(PlaybackProgram& p) {
  if (!p.stepper) return;
  StepperState& s = p.stepper->state();
  const TimeMarker& m = p.timeMarker;
  s.timeMarkerOn = p.timeMarkerOn && m.on && m.channel >= 0 && m.channel < static_cast<int>(p.file.N);
  s.markerSample = m.markerSample + std::max(0, m.channel);
  s.markerStash[0] = m.stash[0];
}

}  // namespace

void NextPreviousMark(PlaybackProgram& p, ui::HWND window, int direction) {
  PlaybackDisplay& d = p.display;
  const int ch = GetSelectedChannel(d.strips, p.selectedSlot);
  if (!p.fileOpen || ch < 0 || ch >= d.layout.channels || !d.rings.allocated) return;
  MarkSearch s;
  s.direction = direction;
  s.channel = static_cast<unsigned>(ch);
  s.cursorSample = ComputeCursorOffset(d);
  s.compression = d.layout.K;
  if (WholeFileView(d)) {
    s.wholeFileView = true;
    s.wholeColumns = static_cast<int>(WholeFileColumns(d.layout));
    s.cursorColumn = d.cursor.cursorColumn;
    s.samplesPerColumn = d.layout.samplesPerColumn;
    s.entries = [&p, &d, ch](int column) {
      const int i = RingIndex(d, column);
      const std::int16_t stash = MarkerIn(p, AbsoluteColumn(d, column), ch) ? MarkerStash(p) : std::int16_t{0};
      return ColumnFlags{d.rings.maxOf(ch)[i], d.rings.minOf(ch)[i], stash};
    };
  }
  const auto target = FindMark(p.file, p.buffer, s);
  if (target) GoToSyncPosition(p, window, *target / std::max(1, d.layout.channels));
}

void GoToMarkerPosition(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.timeMarkerOn) return;
  PlaybackDisplay& d = p.display;
  const std::int64_t target = GoToMarkerTarget(p.markerReturn, ComputeCursorOffset(d), p.file.view.markerSample,
                                               d.layout.samplesPerColumn);
  GoToSyncPosition(p, window, target / std::max(1, d.layout.channels));
}

void ToggleTimeMarker(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.display.rings.allocated) return;
  PlaybackDisplay& d = p.display;
  ViewState& v = p.file.view;
  if (p.timeMarkerOn) {
    // The column the marker was set in may show other scans now (another compression), and the
    // entries kept when it was set those of a column read since: the view is read again from the
    // file, whole-file columns included, with no marker.
    ClearTimeMarker(p.timeMarker, d.rings, d.columns, d.layout);
    p.timeMarkerOn = false;
    v.displayOptions = static_cast<std::uint8_t>(v.displayOptions & ~kDisplayTimeMarker);
    StepperFollowsTimeMarker(p);
    d.columns.fitCompression = 0;
    if (ui::DC* dc = ui::GetDC(window)) {
      SetCompression(d, *dc, d.layout.K, d.layout.E);
      ui::ReleaseDC(window, dc);
    }
    ui::InvalidateRect(window, nullptr, false);
    return;
  }
  const std::int64_t s = ComputeCursorOffset(d);
  if (s < 0 || s >= d.layout.totalSampleWords) {
    MessageById(window, MarksText::cursorOutsideData);
    return;
  }
  const int ch = GetSelectedChannel(d.strips, 0);
  if (ch < 0 || ch >= d.layout.channels) {
    MessageById(window, MarksText::stripOneEmpty);
    return;
  }
  SetTimeMarker(p.timeMarker, d.rings, d.columns, p.file, p.buffer, d.layout, s,
                AbsoluteColumn(d, d.cursor.cursorColumn), d.cursor.cursorSubColumn, ch, p.markerReturn);
  p.timeMarkerOn = true;
  v.markerSample = s;
  v.displayOptions = static_cast<std::uint8_t>(v.displayOptions | kDisplayTimeMarker);
  StepperFollowsTimeMarker(p);
  ui::InvalidateRect(window, nullptr, false);
}

void TakeStoredTimeMarker(PlaybackProgram& p) {
  TimeMarker& m = p.timeMarker;
  m = TimeMarker{};
  if (p.timeMarkerOn) {
    m.on = true;
    m.markerSample = p.file.view.markerSample;
    const DataFileHeader h = p.header();
    const int first = h.waveformChannels[0];
    m.channel = first < static_cast<int>(p.file.N) ? first : -1;
    ReadMarkerScan(m, p.file, p.buffer);
  }
  StepperFollowsTimeMarker(p);
}

void EditMark(PlaybackProgram& p, ui::HWND window, bool insert) {
  if (!p.fileOpen || !p.display.rings.allocated) return;
  PlaybackDisplay& d = p.display;
  const int ch = GetSelectedChannel(d.strips, p.selectedSlot);
  MarkEditContext c;
  c.file = &p.file;
  c.block = &p.buffer;
  c.marksShown = d.marksShown;
  c.compression = d.layout.K;
  c.anyCompression = (p.file.parameterDisplayOptions & kMarksAtAnyCompression) != 0;
  c.channel = ch;
  c.cursorSample = ComputeCursorOffset(d);
  if (ch >= 0 && ch < d.rings.channels) {
    const int first = d.cursor.cursorColumn - d.cursor.cursorSubColumn;
    for (int j = 0; j < d.layout.E; ++j) {
      if (first + j < -d.layout.halfW) continue;  // left of the screen
      const int i = RingIndex(d, first + j);
      c.column.max.push_back(&d.rings.maxOf(ch)[i]);
      c.column.min.push_back(&d.rings.minOf(ch)[i]);
    }
    if (MarkerIn(p, AbsoluteColumn(d, d.cursor.cursorColumn), ch)) c.column.markerStash = &MarkerStash(p);
  }
  c.wholeFileColumn = [&p, ch](std::uint64_t scanOffset) {
    const std::int64_t scan = static_cast<std::int64_t>((scanOffset - p.file.dataStart) / std::max<std::uint64_t>(1, p.file.scanBytes));
    auto cell = ColumnBufferCell(p.display.columns, ch, scan);
    // The buffer column of the marker keeps its flags; the mark goes to the stash.
    const TimeMarker& m = p.timeMarker;
    if (cell && m.on && m.bufferFlagged && m.channel == ch &&
        scan / std::max(1, cell->scans) == m.markerSample / std::max(1u, p.file.N) / std::max(1, cell->scans)) {
      cell->min = &p.timeMarker.stash[1];
    }
    return cell;
  };
  c.repaint = [window] { ui::InvalidateRect(window, nullptr, false); };
  if (insert) InsertMark(c);
  else DeleteMark(c);
}

bool RefreshViewAtEnd(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.file.newHeader) return false;
  PlaybackDisplay& d = p.display;
  const EndRefresh r = RefreshAtEnd(p.file, d.layout, d.cursor, p.buffer, d.rings.scrollDirection);
  switch (r.action) {
    case EndAction::nothing:
      return false;
    case EndAction::repaintStrips:
      ui::InvalidateRect(window, nullptr, false);
      return false;
    case EndAction::setCompression:
    case EndAction::updateCursorView:
      break;
  }
  // The end moved: the whole-file columns kept for the shorter data are built again, and the
  // cursor goes to the last scan written (the one a finished file's end shows), not past it.
  d.columns.fitCompression = 0;
  if (r.action == EndAction::setCompression) SetViewCompression(p, window, r.compression, r.expansion);
  GoToSyncPosition(p, window, EndScan(p));
  return true;
}

std::string StatusLineFor(PlaybackProgram& p) {
  PlaybackDisplay& d = p.display;
  const DisplayLayout& l = d.layout;
  const ViewState& v = p.file.view;
  const std::uint8_t options = p.file.parameterDisplayOptions;
  StatusLineInput in;
  in.dataCursorOn = p.dataCursor;
  in.compression = l.K;
  in.expansion = l.E;
  in.method = v.columnMethod;
  in.liveOn = (v.displayOptions & kDisplayLive) != 0;
  in.liveKind = static_cast<int>(v.liveDisplayMode);
  in.markerOn = p.timeMarkerOn;
  in.markerKind = static_cast<int>(v.markerDisplayMode);
  in.eofOn = (v.displayOptions & kDisplayEofField) != 0;
  in.timeField = static_cast<int>(v.timeReadout);
  in.sampleInterval = p.file.sampleInterval();
  in.startTime = p.file.startTime();
  in.stopTime = p.file.field<std::uint32_t>(40);
  in.time.timeDecimals = p.timeDecimals;
  in.time.milliseconds = (options & 0x04) != 0;
  in.time.minutesSeconds = (options & 0x10) != 0;
  in.time.fractionalSeconds = (options & 0x80) != 0 && p.edition->fractionalSecondTexts;
  ReadoutPoint point;
  point.sample = ComputeCursorOffset(d);
  point.markerSample = v.markerSample;
  point.channels = static_cast<unsigned>(std::max(1, l.channels));
  point.sampleInterval = in.sampleInterval;
  const auto channels = static_cast<std::int64_t>(point.channels);
  point.cursorScanShift = ScanShift(p.file, point.sample / channels);
  point.markerScanShift = ScanShift(p.file, point.markerSample / channels);
  CursorReadouts r;
  const int ch = GetSelectedChannel(d.strips, p.selectedSlot);
  r.realChannelSelected = ch >= 0 && ch < l.channels;
  if (r.realChannelSelected) {
    const ChannelRecord record = p.file.record(static_cast<unsigned>(ch));
    point.displayedCount = GetValueAtCursor(p, ch);
    point.slope = record.calSlope;
    point.intercept = record.calIntercept;
    point.channelDecimals = ChannelReadoutDecimals(record);
    const std::int64_t word = v.markerSample + ch;
    if (p.timeMarkerOn && word >= 0 && word < l.totalSampleWords) point.markerWord = SampleWordAt(p.file, p.buffer, word);
  }
  r.dataBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(0, l.dataBytes));
  if (in.timeField == 0 && p.positions) r.cursorTime = EditionSampleTime(p.file, *p.positions, point.sample);
  return StatusLineWithReadouts(in, point, r);
}

}  // namespace kx::pb
