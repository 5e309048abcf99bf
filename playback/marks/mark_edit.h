// Event marks edited in the data file itself: Insert Mark and Delete Mark change the two flag bits
// of the selected channel's sample words at the cursor, and the display entries of the cursor's
// column, the saved whole-file column and the loaded sample block follow at once, so that the
// change shows without rereading. Each edit holds the file for writing (others may only read)
// and ends with it back in shared reading; only two bytes of a sample word are written at a time,
// so the file stays one both programs can read and the acquisition program can append to.
//
// Flag bits of a sample word: 00 no mark (channels after the first), 01 the first channel's
// scan-sync state, 11 a mark of the positive kind, 10 a mark of the negative kind.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "playback/display/display_rings.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"

namespace kx::pb {

// The display entries of the cursor's column on the edited channel.
struct MarkColumnEntries {
  std::vector<std::int16_t*> max, min;  // the E ring columns of the scan (fewer at the left edge)
  // The time marker's stash of the min entry when the marker lies in this column on this channel
  // (the ring's min entries then carry the marker's flags 01).
  std::int16_t* markerStash = nullptr;
};

// The whole-file column that holds a scan, in the column buffers.
struct WholeFileColumn {
  std::int16_t* max = nullptr;
  std::int16_t* min = nullptr;  // the marker's stash 1 when the marker lies there
  std::int64_t firstScan = 0;   // of the column
  int scans = 1;                // K' (the whole-file compression)
};

struct MarkEditContext {
  OpenFileState* file = nullptr;
  SampleBlockBuffer* block = nullptr;  // the loaded sample block (may be none)
  bool marksShown = false;             // Options, Event Marks
  int compression = 1;                 // K
  bool anyCompression = false;         // display option bit 6: marks edited at any compression
  int channel = -1;                    // of the selected slot (-1: none)
  std::int64_t cursorSample = 0;       // ComputeCursorOffset
  MarkColumnEntries column;
  // The whole-file column of a scan offset, when column buffers exist.
  std::function<std::optional<WholeFileColumn>(std::uint64_t scanOffset)> wholeFileColumn;
  // Erases the cursor lines, repaints the mark's columns and draws the lines again.
  std::function<void()> repaint;
  long wordsWritten = 0;  // by WriteSampleWord
};

// The whole-file column of the buffers that holds `scan` on `channel`, or nothing.
std::optional<WholeFileColumn> ColumnBufferCell(ColumnBuffers& b, int channel, std::int64_t scan);

// The word with its mark bits cleared: the first channel goes back to its scan-sync state 01.
constexpr std::int16_t ClearedMarkWord(std::int16_t word, unsigned channel) {
  return static_cast<std::int16_t>((word & ~3) | (channel == 0 ? 1 : 0));
}

// The channel to edit with the file open for writing, or N after the refusal (messages 55, 56).
unsigned BeginMarkEdit(MarkEditContext& c);
// Insert Mark, Delete Mark and Clear Marks tell the file's edition when they wrote a word, however
// they end (MarksEdited), so that a mark list found in the samples follows the edit.
void InsertMark(MarkEditContext& c);
void DeleteMark(MarkEditContext& c);
// Clears the mark bits of the channel's words of scans [firstScan, endScan) (at most to the end of
// the data) in the file, with the loaded block and the whole-file columns following; the caller
// rebuilds the view. The words changed, or -1 when the edit could not begin (marks not shown, no
// channel, the file not to be had for writing).
int ClearMarks(MarkEditContext& c, std::int64_t firstScan, std::int64_t endScan);
// Writes `word` as channel `channel`'s word of the scan at file offset `scanOffset` (message 3 on
// a failure) and updates the loaded block and the whole-file column (`fromPlayback`: the word
// alone decides the column's flags). False when nothing was written.
bool WriteSampleWord(MarkEditContext& c, std::uint64_t scanOffset, unsigned channel, std::int16_t word,
                     bool fromPlayback);

}  // namespace kx::pb
