// Event marks edited in the data file (see mark_edit.h).
#include "playback/marks/mark_edit.h"

#include <algorithm>

#include "playback/file/file_access.h"
#include "playback/file/message_boxes.h"
#include "playback/marks/marks_strings.h"

namespace kx::pb {
namespace {

// Changes the two low flag bits of one channel's sample words in the open data file and makes the
// display follow. An edit goes through BeginMarkEdit, which refuses or reopens the file for
// writing, then reads words with ReadWord and writes them with WriteSampleWord, which also updates
// the loaded block and the whole-file column. InsertMark and DeleteMark then adjust the cursor
// column's entries and repaint, while ClearMarks works over a range of scans and leaves those
// entries alone. Every way out after a successful begin must put the file back into shared
// reading. An EditorFollows object tells the edition about written words.
constexpr std::int16_t kFlags = 3;

// Replaces the two low bits and keeps the sample value above them: 0x0125 with flags 2 becomes
// 0x0126.
std::int16_t WithFlags(std::int16_t entry, int flags) {
  return static_cast<std::int16_t>((entry & ~kFlags) | flags);
}

// The word at `offset`, or nothing after the block error (the file goes back to shared reading).
std::optional<std::int16_t> ReadWord(MarkEditContext& c, std::uint64_t offset) {
  std::uint8_t bytes[2];
  // Offsets in this code are logical; the edition maps them to the place in the file just before
  // access. The error report gets the logical one.
  const std::uint64_t stored = EditionOf(*c.file).physicalOffset(*c.file, offset);
  if (ReadAt(c.file->fileHandle, stored, bytes, 2) != 2) {
    // The file is handed back here, so a caller that gets nothing can simply return without
    // reopening it.
    ReopenDataFileReadOnly(*c.file);
    ReportDataBlockError(*c.file, static_cast<std::int64_t>(offset));
    return std::nullopt;
  }
  return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

// The scan offset of the cursor, or nothing after message 23.
std::optional<std::uint64_t> CursorScanOffset(MarkEditContext& c, unsigned ch) {
  OpenFileState& f = *c.file;
  // cursorSample counts two-byte words, not scans: with dataStart 1000 and cursorSample 12 the
  // offset is 1024.
  const std::int64_t s = static_cast<std::int64_t>(f.dataStart) + 2 * c.cursorSample;
  // The negative case is tested first because the cast to unsigned would turn an offset below zero
  // into a huge one. The channel's own word must start before the end of the data, not just the
  // scan.
  if (c.cursorSample < 0 || static_cast<std::uint64_t>(s) + 2 * ch >= f.endOfData) {
    ReopenDataFileReadOnly(f);
    MessageById(f.owner, MarksText::cursorOutsideData);
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(s);
}

struct EditStart {
  unsigned channel;
  std::uint64_t scanOffset;
};

// The channel and the cursor's scan offset with the file open for writing, or nothing after the
// refusal.
std::optional<EditStart> StartEdit(MarkEditContext& c) {
  const unsigned ch = BeginMarkEdit(c);
  // N is the refusal value, since real channels run from 0 to N - 1. BeginMarkEdit has done any
  // reporting by then.
  if (ch == c.file->N) return std::nullopt;
  const auto s = CursorScanOffset(c, ch);
  if (!s) return std::nullopt;
  return EditStart{ch, *s};
}

// The scans of the cursor's column that lie in the data.
int ColumnScans(const MarkEditContext& c, std::uint64_t s) {
  const OpenFileState& f = *c.file;
  // Counts forward from s, at least one scan being tried even for a compression below 1. With
  // compression 4 and two scans left before the end of the data the result is 2.
  int k = 0;
  while (k < std::max(1, c.compression) && s + k * f.scanBytes < f.endOfData) ++k;
  return k;
}

// The min entry that carries the column's mark flags: the marker's stash when the marker is here.
std::int16_t* FlagMin(MarkColumnEntries& col, std::size_t i) {
  return col.markerStash ? col.markerStash : col.min[i];
}

// Without maxFlags the max entries stay as they are. In the min entries minClear is removed before
// minSet is added, so a bit named in both ends up set. Only flag bits are passed in, which leaves
// the sample values intact.
void StoreEntries(MarkColumnEntries& col, std::optional<int> maxFlags, int minSet, int minClear) {
  for (std::size_t i = 0; i < col.max.size(); ++i) {
    if (maxFlags) *col.max[i] = WithFlags(*col.max[i], *maxFlags);
  }
  for (std::size_t i = 0; i < col.min.size(); ++i) {
    std::int16_t* m = FlagMin(col, i);
    *m = static_cast<std::int16_t>((*m & ~minClear) | minSet);
    if (col.markerStash) break;  // one stash for the column
  }
}

// Tells the file's edition, when the edit it guards ends, that sample words were written.
class EditorFollows {
 public:
  // Remembers the count of written words at the start. Declared before the edit begins, the object
  // is destroyed on every return path, so a partly finished edit is announced as well, and a
  // refused one, whose count did not move, is not.
  explicit EditorFollows(MarkEditContext& c) : c_(c), before_(c.wordsWritten) {}
  ~EditorFollows() {
    if (c_.wordsWritten != before_ && c_.file->edition) c_.file->edition->MarksEdited(*c_.file);
  }
  EditorFollows(const EditorFollows&) = delete;
  EditorFollows& operator=(const EditorFollows&) = delete;

 private:
  MarkEditContext& c_;
  long before_;
};

}  // namespace

// Cells are stored channel after channel, b.width cells each. With fitCompression 8, leftColumn 4
// and width 100, scan 50 of channel 2 lies in column 6, position 3, cell 203, and the column
// covers scans 48 to 55.
std::optional<WholeFileColumn> ColumnBufferCell(ColumnBuffers& b, int channel, std::int64_t scan) {
  if (!b.allocated || b.fitCompression <= 0 || channel < 0) return std::nullopt;
  const std::int64_t column = scan / b.fitCompression;
  // The 1 is there because position 0 holds the column just left of leftColumn.
  const std::int64_t j = column - b.leftColumn + 1;
  if (j < 0 || j >= b.width) return std::nullopt;
  const std::size_t at = std::size_t(channel) * std::size_t(b.width) + std::size_t(j);
  if (at >= b.max.size()) return std::nullopt;
  return WholeFileColumn{&b.max[at], &b.min[at], column * b.fitCompression, b.fitCompression};
}

// The checks that need no file come first, so a refusal there has nothing to undo. An unselected
// or out-of-range channel is refused without a message.
unsigned BeginMarkEdit(MarkEditContext& c) {
  OpenFileState& f = *c.file;
  if (!c.marksShown) {
    MessageById(f.owner, MarksText::marksNotShown);
    return f.N;
  }
  if (c.compression != 1 && !c.anyCompression) {
    MessageById(f.owner, MarksText::compressionNotOne);
    return f.N;
  }
  if (c.channel < 0 || static_cast<unsigned>(c.channel) >= f.N) return f.N;
  ReopenDataFile(f, kModeDenyWriteWrite);
  // Success is read from the access mode the file ended up with, not from a return value.
  if (f.accessMode != kModeDenyWriteWrite) return f.N;
  return static_cast<unsigned>(c.channel);
}

// The order matters: file first, then the word count, then the copies in memory. True means the
// word is in the file, even if no whole-file column could be updated.
bool WriteSampleWord(MarkEditContext& c, std::uint64_t scanOffset, unsigned ch, std::int16_t word,
                     bool fromPlayback) {
  OpenFileState& f = *c.file;
  const std::uint64_t offset = scanOffset + 2 * ch;  // the loaded block and the columns use it as it is
  const std::uint64_t stored = EditionOf(f).physicalOffset(f, offset);
  if (FileSeek(f.fileHandle, static_cast<std::int64_t>(stored), plat::SeekFrom::Begin) == kSeekFailed) {
    MessageByIdWithText(f.owner, PbString::cannotWrite, f.openRecord.fullPath);
    return false;
  }
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF)};
  ui::DWORD done = 0;
  // A word that did not reach the file is not shown as written: the loaded block and the
  // whole-file column keep what the file holds.
  if (!f.fileHandle.write(bytes, 2, &done) || done != 2) {
    MessageByIdWithText(f.owner, PbString::cannotWrite, f.openRecord.fullPath);
    return false;
  }
  ++c.wordsWritten;
  if (c.block && c.block->blockStart[0] != kBlockEmpty) {
    const std::int64_t in = static_cast<std::int64_t>(offset) - c.block->blockStart[0];
    // Both bytes must lie inside the loaded block; otherwise the block is left untouched.
    if (in >= 0 && in + 1 < static_cast<std::int64_t>(c.block->blockSize)) {
      c.block->half(0)[in] = bytes[0];
      c.block->half(0)[in + 1] = bytes[1];
    }
  }
  if (!c.wholeFileColumn) return true;
  const auto cell = c.wholeFileColumn(scanOffset);
  if (!cell) return true;
  bool positive = false, negative = false;
  // From playback the single word is decisive, so the column's other scans are not read again.
  if (fromPlayback) {
    positive = (word & 3) == 3;
    negative = (word & 3) == 2;
  } else {
    // Another scan of the column may still carry a mark, so the flags are worked out afresh from
    // all its words in the file, including the one just written.
    for (int k = 0; k < cell->scans; ++k) {
      const std::uint64_t at = f.dataStart + (cell->firstScan + k) * f.scanBytes + 2 * ch;
      if (at + 2 > f.endOfData) break;
      const auto w = ReadWord(c, at);
      // The word itself was written, so the answer is still true; the column keeps its former
      // flags.
      if (!w) return true;
      positive = positive || (*w & 3) == 3;
      negative = negative || (*w & 3) == 2;
    }
  }
  // After an edit each entry is set or cleared by what the column holds. From playback a marked
  // word changes only the entry of its own kind, and a word without a mark clears both.
  if (positive) *cell->max = WithFlags(*cell->max, 3);
  else if (!fromPlayback || !negative) *cell->max = WithFlags(*cell->max, 0);
  if (negative) *cell->min = WithFlags(*cell->min, 2);
  else if (!fromPlayback || !positive) *cell->min = WithFlags(*cell->min, 0);
  return true;
}

void InsertMark(MarkEditContext& c) {
  OpenFileState& f = *c.file;
  const EditorFollows follows(c);
  const auto start = StartEdit(c);
  if (!start) return;
  const auto [ch, s] = *start;
  MarkColumnEntries& col = c.column;
  const std::int16_t mx = col.max.empty() ? 0 : *col.max[0];
  const std::int16_t mn = col.min.empty() ? 0 : *FlagMin(col, 0);
  bool newMark = true;
  // Bit 2 in either entry means that the column already shows a mark, so the command switches its
  // kind instead of adding one.
  if ((mx & 2) || (mn & 2)) {
    if (ch == 0) {
      ReopenDataFileReadOnly(f);
      MessageById(f.owner, MarksText::cannotToggleFirst);
      return;
    }
    bool positive = false, negative = false;
    const int scans = ColumnScans(c, s);
    for (int k = 0; k < scans; ++k) {
      const std::uint64_t scan = s + k * f.scanBytes;
      const auto w = ReadWord(c, scan + 2 * ch);
      if (!w) return;
      if (!(*w & 2)) continue;
      ((*w & 1) ? positive : negative) = true;
      // Flipping the low bit turns 11 into 10 and 10 into 11; the sample value is unchanged.
      if (!WriteSampleWord(c, scan, ch, static_cast<std::int16_t>(*w ^ 1), false)) {
        ReopenDataFileReadOnly(f);
        return;
      }
    }
    // With both kinds present each has become the other, so the column still holds both and its
    // entries need no change.
    if (positive && negative) {
      ReopenDataFileReadOnly(f);
      return;
    }
    if (positive) {  // they are negative now
      // The stash is given its flags directly, and StoreEntries is then told to leave min flags
      // alone. Without a stash StoreEntries changes the ring's min entries itself.
      if (col.markerStash) *col.markerStash = WithFlags(*col.markerStash, 2);
      StoreEntries(col, 0, col.markerStash ? 0 : 2, 0);
      newMark = false;
    } else if (negative) {  // they are positive now
      if (col.markerStash) *col.markerStash = WithFlags(*col.markerStash, 3);
      StoreEntries(col, 3, 0, col.markerStash ? 0 : 2);
      newMark = false;
    }
  }
  // Also reached when the entries showed a mark but no word of the column had one. Only the
  // cursor's own scan is written: 0x0125 becomes 0x0126 on the first channel, and 0x0124 becomes
  // 0x0127 on another.
  if (newMark) {
    const auto w = ReadWord(c, s + 2 * ch);
    if (!w) return;
    // The column shows the mark only once its word is in the file.
    if (!WriteSampleWord(c, s, ch, WithFlags(*w, ch == 0 ? 2 : 3), false)) {
      ReopenDataFileReadOnly(f);
      return;
    }
    if (ch == 0) StoreEntries(col, std::nullopt, 2, 0);
    else StoreEntries(col, 3, 3, 3);
  }
  if (c.repaint) c.repaint();
  ReopenDataFileReadOnly(f);
}

void DeleteMark(MarkEditContext& c) {
  OpenFileState& f = *c.file;
  const EditorFollows follows(c);
  const auto start = StartEdit(c);
  if (!start) return;
  const auto [ch, s] = *start;
  MarkColumnEntries& col = c.column;
  const std::int16_t mx = col.max.empty() ? 0 : *col.max[0];
  const std::int16_t mn = col.min.empty() ? 0 : *col.min[0];
  // While the time marker is in the column the min entry carries the marker's 01, so the mark has
  // to be looked for in the stash.
  const bool shown = (mx & 2) || (mn & 2) || ((mn & 1) && col.markerStash && (*col.markerStash & 2));
  if (ch == 0 && (mx & 1)) {
    ReopenDataFileReadOnly(f);
    MessageById(f.owner, MarksText::cannotDeleteFirstPositive);
    return;
  }
  // With no mark in the column nothing is written and no message appears.
  if (shown) {
    const int scans = ColumnScans(c, s);
    for (int k = 0; k < scans; ++k) {
      const std::uint64_t scan = s + k * f.scanBytes;
      const auto w = ReadWord(c, scan + 2 * ch);
      if (!w) return;
      // All marked scans of the column are cleared, not just the cursor's, since they share one
      // displayed column. 0x0127 becomes 0x0124; on the first channel 0x0126 becomes 0x0125.
      if ((*w & 2) && !WriteSampleWord(c, scan, ch, ClearedMarkWord(*w, ch), false)) {
        ReopenDataFileReadOnly(f);
        return;
      }
    }
    StoreEntries(col, 0, 0, 3);
    if (c.repaint) c.repaint();
  }
  ReopenDataFileReadOnly(f);
}

// Calls BeginMarkEdit directly because the range, not the cursor, says where to work. A result of
// 0 means that the edit ran and changed nothing, which differs from the refusal's -1.
int ClearMarks(MarkEditContext& c, std::int64_t firstScan, std::int64_t endScan) {
  OpenFileState& f = *c.file;
  const EditorFollows follows(c);
  const unsigned ch = BeginMarkEdit(c);
  if (ch == f.N) return -1;
  int changed = 0;
  for (std::int64_t scan = std::max<std::int64_t>(0, firstScan); scan < endScan; ++scan) {
    const std::uint64_t offset = f.dataStart + static_cast<std::uint64_t>(scan) * f.scanBytes;
    // The whole two-byte word must lie in the data, so an incomplete last scan is cleared only as
    // far as its words exist.
    if (offset + 2 * ch + 2 > f.endOfData) break;
    const auto w = ReadWord(c, offset + 2 * ch);
    if (!w) return changed;  // reported, the file back in shared reading
    if (!(*w & 2)) continue;  // no mark (00, or the first channel's 01)
    // A failed write leaves the loop for the common ending, which gives the file back and returns
    // the words changed so far.
    if (!WriteSampleWord(c, offset, ch, ClearedMarkWord(*w, ch), false)) break;
    ++changed;
  }
  ReopenDataFileReadOnly(f);
  return changed;
}

}  // namespace kx::pb
