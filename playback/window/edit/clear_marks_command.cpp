// Edit, Clear Marks to TM (see clear_marks_command.h).
#include "playback/window/edit/clear_marks_command.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "playback/export/convert_driver.h"
#include "playback/file/cursor_marker_range.h"
#include "playback/file/recording_order_range.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/mark_edit.h"
#include "playback/marks/marks_strings.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/string_table.h"

namespace kx::pb {

namespace {

// Clears the event marks of one channel from the data cursor to the time marker. ClearMarksCommand
// checks that marks are shown, that the cursor lies in the data and that the strip has a real
// channel, then asks the user. It turns sample positions into half-open scan ranges, and clears
// them through a MarkEditContext between saving and restoring the view state, before the redraw.
constexpr ui::UINT kStrClearMarksQuestion = 384;
constexpr std::uint8_t kNoClearQuestion = 0x20;  // parameter byte 782 bit 5

}  // namespace

void RegisterClearMarksText() {
  // The key must stay equal to kStrClearMarksQuestion, by which the command loads the question.
  static const std::map<ui::UINT, std::string> kTexts = {
      {384, "Clear Event Marks on channel %d between cursor and TM?"},
  };
  ui::RegisterStrings(kTexts);
}

ClearedRange ClearedScans(std::int64_t cursorScan, std::int64_t markerScan, int compression, std::int64_t scans) {
  const ScanRange columns = CursorMarkerScans(cursorScan, markerScan, 1, compression);
  // The last column is included, hence + 1, and the end is cut at the data: last = 119 with 100
  // scans gives 100. The outer max makes the range empty, not reversed, when first lies beyond the
  // data.
  return {columns.first, std::max(columns.first, std::min(columns.last + 1, scans))};
}

int ClearMarksCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  PlaybackDisplay& d = p.display;
  if (!d.marksShown) {
    MessageById(window, MarksText::marksNotShown);
    return 0;
  }
  const std::int64_t n = std::max(1u, p.file.N);
  const std::int64_t scans = static_cast<std::int64_t>(p.file.totalScans());
  const std::int64_t cursor = ComputeCursorOffset(d);
  // cursor counts samples over all channels: with n = 4 and 100 scans it may be 0 to 399, and 250
  // falls in scan 62.
  if (cursor < 0 || cursor >= scans * n) {
    MessageById(window, kTextCursorOutside);
    return 0;
  }
  const int ch = GetSelectedChannel(d.strips, p.selectedSlot);
  if (ch < 0 || ch >= static_cast<int>(p.file.N)) return 0;
  if (p.parameters.displayOptions & kNoClearQuestion) {
    ui::MessageBeep(0);
  } else {
    char question[128];
    const std::string format = ui::LoadStringText(kStrClearMarksQuestion).value_or("");
    std::snprintf(question, sizeof question, format.c_str(), ch + 1);
    if (ui::MessageBox(window, question, kPlaybackCaption, ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK) return 0;
  }
  const ClearedRange range = ClearedScans(cursor / n, p.file.view.markerSample / n, d.layout.K, scans);
  MarkEditContext c;
  c.file = &p.file;
  c.block = &p.buffer;
  c.marksShown = true;
  c.anyCompression = true;  // the range is cleared at whatever compression is shown
  c.compression = d.layout.K;
  c.channel = ch;
  c.wholeFileColumn = [&p, ch](std::uint64_t scanOffset) {
    // A byte offset becomes a scan number: offset 1196 with dataStart 1156 and 4 bytes per scan is
    // scan 10.
    const std::int64_t scan = static_cast<std::int64_t>((scanOffset - p.file.dataStart) / std::max<std::uint64_t>(1, p.file.scanBytes));
    return ColumnBufferCell(p.display.columns, ch, scan);
  };
  SaveViewState(p);
  // Round the end of a ring's data: the older scans up to that end, then on from scan 0.
  const ScanRange recorded = RecordingOrderScans(p.file, cursor, p.file.view.markerSample, d.layout.K);
  if (RingWordsBetween(p.file, cursor, p.file.view.markerSample) != 0) {
    // recorded.last counts on past the ring's end: with 1000 scans, first = 950 and last = 1020
    // clear [950, 1000) and then [0, 21).
    ClearMarks(c, recorded.first, scans);
    ClearMarks(c, 0, recorded.last - scans + 1);
  } else {
    ClearMarks(c, range.first, range.end);
  }
  RestoreViewState(p, window);
  RedrawView(p, window);
  return 0;
}

}  // namespace kx::pb
