// The window's mark and cursor commands (see mark_commands.h).
#include "playback/window/mark_commands.h"

#include <algorithm>

#include "playback/display/screen_formats.h"
#include "playback/marks/cursor_moves.h"
#include "playback/marks/mark_edit.h"
#include "playback/window/view_calls.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {
namespace {

// Carries out the commands that jump to a mark or marker, edit a mark, and follow the end of a
// recording. Each gathers the display's state, lets a helper decide the target or make the edit,
// then moves the view through GoToSyncPosition or asks for a repaint. Cursor and mark positions
// count samples across all channels, so they are divided by the channel count to give the scan
// that GoToSyncPosition takes.
constexpr std::uint8_t kMarksAtAnyCompression = 0x40;  // parameter display option bit 6

// The ring index of column `column` relative to the screen centre.
int RingIndex(const PlaybackDisplay& d, int column) {
  // Column -halfW gives ringLeft, the left edge of the screen; wrap brings sums past the ring's
  // end back into it.
  return d.rings.wrap(std::int64_t{d.rings.ringLeft} + d.layout.halfW + column);
}

bool WholeFileView(const PlaybackDisplay& d) { return FileFitsScreen(d.layout) && d.layout.E == 1; }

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
    // Counts a partly filled last column too: with lastScan 1000 and K 100, 1100 / 100 gives 11
    // columns.
    s.wholeColumns = static_cast<int>((d.layout.lastScan + d.layout.K) / d.layout.K);
    s.cursorColumn = d.cursor.cursorColumn;
    s.samplesPerColumn = d.layout.samplesPerColumn;
    s.entries = [&d, ch](int column) {
      const int i = RingIndex(d, column);
      return ColumnFlags{d.rings.maxOf(ch)[i], d.rings.minOf(ch)[i], 0};
    };
  }
  const auto target = FindMark(p.file, p.buffer, s);
  // With 4 channels, sample 4002 lies in scan 1000. When no mark is found the view stays put.
  if (target) GoToSyncPosition(p, window, *target / std::max(1, d.layout.channels));
}

void GoToMarkerPosition(PlaybackProgram& p, ui::HWND window) {
  if (!p.fileOpen || !p.timeMarkerOn) return;
  PlaybackDisplay& d = p.display;
  const std::int64_t target = GoToMarkerTarget(p.markerReturn, ComputeCursorOffset(d), p.file.view.markerSample,
                                               d.layout.samplesPerColumn);
  GoToSyncPosition(p, window, target / std::max(1, d.layout.channels));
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
  // A channel outside the rings leaves both column lists empty.
  if (ch >= 0 && ch < d.rings.channels) {
    // Steps back to the first of the E columns one sample covers: cursor column 12, sub-column 2
    // and E 4 give columns 10 to 13.
    const int first = d.cursor.cursorColumn - d.cursor.cursorSubColumn;
    for (int j = 0; j < d.layout.E; ++j) {
      if (first + j < -d.layout.halfW) continue;  // left of the screen
      const int i = RingIndex(d, first + j);
      // Addresses of the ring's own cells, not copies, so the context must not outlive the rings'
      // storage.
      c.column.max.push_back(&d.rings.maxOf(ch)[i]);
      c.column.min.push_back(&d.rings.minOf(ch)[i]);
    }
  }
  // Turns a byte offset in the file into a scan number. The offset must not lie before dataStart,
  // because the subtraction is unsigned.
  c.wholeFileColumn = [&p, ch](std::uint64_t scanOffset) {
    const std::int64_t scan = static_cast<std::int64_t>((scanOffset - p.file.dataStart) / std::max<std::uint64_t>(1, p.file.scanBytes));
    return ColumnBufferCell(p.display.columns, ch, scan);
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
    case EndAction::setCompression: {
      ui::DC* dc = ui::GetDC(window);
      if (dc) {
        // The new compression must be in place before GoToSyncPosition lays out the view around
        // the cursor.
        SetCompression(d, *dc, r.compression, r.expansion);
        ui::ReleaseDC(window, dc);
      }
      GoToSyncPosition(p, window, d.cursor.cursorSample / std::max(1, d.layout.channels));
      return true;
    }
    case EndAction::updateCursorView:
      GoToSyncPosition(p, window, d.cursor.cursorSample / std::max(1, d.layout.channels));
      return true;
  }
  // True is returned only when the view was repositioned; a mere repaint counts as false.
  return false;
}

}  // namespace kx::pb
