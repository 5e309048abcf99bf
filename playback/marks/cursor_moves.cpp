// Cursor positioning (see cursor_moves.h).
#include "playback/marks/cursor_moves.h"

#include <algorithm>

#include "playback/file/growing_file.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"

namespace kx::pb {
namespace {

// Bit 1 of an entry flags an event mark. Low bits of 01 in the min entry mean the time marker has
// taken its place, so the mark is looked up in the stashed entry instead.
bool ColumnHasMark(const ColumnFlags& f) {
  return (f.max & 2) || (f.min & 2) || ((f.min & 3) == 1 && (f.markerStash & 2));
}

// Columns count from the screen centre, so adding wc / 2 gives the index from the left edge: with
// 5 columns they run from -2 to 2, and column 1 yields 3 * samplesPerColumn. The cursor's own
// column is not searched.
std::optional<std::int64_t> SearchColumns(const MarkSearch& s) {
  const int wc = s.wholeColumns;
  if (s.direction > 0) {
    // A cursor left of the view is clamped to one before the first column, so the search begins at
    // that column; the backward loop mirrors this at the right edge.
    for (int i = std::max(s.cursorColumn, -(wc / 2) - 1) + 1; i < (wc + 1) / 2; ++i) {
      if (ColumnHasMark(s.entries(i))) return std::int64_t(i + wc / 2) * s.samplesPerColumn;
    }
  } else {
    for (int i = std::min(s.cursorColumn, (wc + 1) / 2) - 1; i >= -(wc / 2); --i) {
      if (ColumnHasMark(s.entries(i))) return std::int64_t(i + wc / 2) * s.samplesPerColumn;
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> SearchFile(OpenFileState& file, SampleBlockBuffer& block, const MarkSearch& s) {
  const std::int64_t n = std::max(1u, file.N);
  const std::int64_t total = static_cast<std::int64_t>(file.totalScans()) * n;
  // Forward, the search skips the scans sharing the cursor's column. With n = 2, K = 4, cursor
  // sample 10 and channel 1, word is 17 (scan 8) and the first one tested is 19 (scan 9).
  std::int64_t word = s.direction > 0 ? s.cursorSample + n * (std::max(1, s.compression) - 1) + s.channel
                                      : s.cursorSample + s.channel;
  // Into the data: the search starts next to the last (first) scan there.
  word = std::clamp<std::int64_t>(word, std::int64_t(s.channel) - n, total + s.channel);
  for (word += s.direction * n; word >= 0 && word < total; word += s.direction * n) {
    const std::int64_t at = static_cast<std::int64_t>(file.dataStart) + 2 * word;
    const std::int64_t in = at - block.blockStart[0];
    // The block is read again only when it is empty or does not hold both bytes of the sample.
    if (block.blockStart[0] == kBlockEmpty || in < 0 || in + 1 >= static_cast<std::int64_t>(block.blockSize)) {
      if (ReadSampleBlock(file, block, word, 0) < 0) return std::nullopt;
    }
    // Taking the channel off gives the scan's first sample word, which is what the cursor is
    // placed on.
    if (SampleWordAt(file, block, word) & 2) return word - s.channel;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t MoveCursorToOffset(CursorState& c, const DisplayLayout& l, int& scrollDirection, std::int64_t s) {
  const std::int64_t spc = std::max<std::int64_t>(1, l.samplesPerColumn);
  // Flooring keeps the cursor's phase within its column: with 10 samples per column, cursor 25 and
  // s = 7 give k = -2 and cursor 5, whose column 5 to 14 holds 7.
  const std::int64_t k = FloorDivide(s - c.cursorSample, spc);
  c.cursorSample += k * spc;
  c.cursorSubColumn = l.E / 2;
  if (!FileFitsScreen(l)) {
    if (c.cursorSample <= 0) scrollDirection = 1;
    else if (c.cursorSample >= std::int64_t{l.channels} * l.scans()) scrollDirection = -1;
  }
  return k;
}

std::int64_t GoToMarkerTarget(MarkerReturn& r, std::int64_t cursorSample, std::int64_t markerSample,
                              std::int64_t samplesPerColumn) {
  const std::int64_t spc = std::max<std::int64_t>(1, samplesPerColumn);
  // Columns are compared, not samples, since a cursor anywhere in the marker's column counts as
  // being there. From 12 with the marker at 47 and 10 samples per column, the first use stores 12
  // and returns 47; the next returns 12.
  if (FloorDivide(markerSample, spc) != FloorDivide(cursorSample, spc)) {
    r.previousPosition = cursorSample;
    return markerSample;
  }
  return r.previousPosition;
}

std::optional<std::int64_t> FindMark(OpenFileState& file, SampleBlockBuffer& block, const MarkSearch& s) {
  const std::int64_t words = static_cast<std::int64_t>(file.totalScans()) * std::max(1u, file.N);
  // Only a search leading away from the data is refused; a cursor past the end may still search
  // backward.
  if ((s.direction > 0 && s.cursorSample >= words) || (s.direction < 0 && s.cursorSample < 0)) {
    MessageById(file.owner, MarksText::cursorOutsideData);
    return std::nullopt;
  }
  const auto found = s.wholeFileView && s.entries ? SearchColumns(s) : SearchFile(file, block, s);
  if (!found) {
    MessageById(file.owner, s.direction > 0 ? MarksText::noMarksAfter : MarksText::noMarksBefore);
  }
  return found;
}

EndRefresh RefreshAtEnd(OpenFileState& file, DisplayLayout& l, CursorState& c, SampleBlockBuffer& block,
                        int& scrollDirection) {
  // Both values must be taken before the refresh, which can move the end; they are compared with
  // the new ones below.
  const std::uint64_t oldEnd = file.endOfData;
  const std::int64_t oldScreens = CountScreens(l);
  EndRefresh r{EndAction::nothing, l.K, l.E};
  const FileEdition& edition = EditionOf(file);
  if (edition.stillBeingWritten(file)) {
    RefreshGrowingFile(file);
    if (!edition.stillBeingWritten(file) || file.annotationChanged) {
      file.annotationChanged = false;
      if (file.endOfData == oldEnd) r.action = EndAction::repaintStrips;
    }
  }
  if (file.endOfData == oldEnd) return r;
  // The layout gets its new length first, because the scroll range, last scan and screen count
  // that follow are worked out from it.
  l.dataBytes = static_cast<std::int64_t>(file.endOfData - file.dataStart);
  UpdateScrollRange(l);
  block.invalidate();
  // The cursor goes to the last scan written: one scan further is a time no sample has.
  c.cursorSample = std::int64_t{l.channels} * std::max<std::int64_t>(0, l.scans() - 1);
  if (!FileFitsScreen(l)) scrollDirection = -1;
  const std::int64_t newScreens = CountScreens(l);
  // The view is rebuilt when K covers the whole file or equalled the old screen count. K = 8 with
  // 5 new screens drops to 5; K = 4 with 4 old and 5 new screens stays 4.
  if (l.K >= newScreens || oldScreens == l.K) {
    r.compression = static_cast<int>(std::min<std::int64_t>(l.K, newScreens));
    c.cursorSubColumn = 0;
    r.expansion = 1;
    r.action = EndAction::setCompression;
  } else {
    // An expanded scan spans E sub-columns, and the cursor takes the last of them.
    c.cursorSubColumn = l.E - 1;
    r.action = EndAction::updateCursorView;
  }
  return r;
}

}  // namespace kx::pb
