// Display rings, their fill state machine, and the whole-file column buffers.
#include "playback/display/display_rings.h"

#include <algorithm>
#include <new>

#include "ui/draw/draw_types.h"

namespace kx::pb {

namespace {

// Division rounded toward minus infinity, where C++ rounds toward zero. Columns before the data
// need it: at E = 4, column -1 belongs to scan -1, but -1 / 4 alone would give 0 and merge it with
// scan 0. b must not be zero.
std::int64_t FloorDiv64(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void WriteColumn(DisplayRings& r, int index, std::span<const std::int16_t> max,
                 std::span<const std::int16_t> min) {
  for (int ch = 0; ch < r.channels; ++ch) {
    r.maxOf(ch)[index] = max[static_cast<std::size_t>(ch)];
    r.minOf(ch)[index] = min[static_cast<std::size_t>(ch)];
  }
}

// Copies whole entries, flag bits included, so an expanded scan carries its marks in each copied
// column.
void CopyColumn(DisplayRings& r, int from, int to) {
  for (int ch = 0; ch < r.channels; ++ch) {
    r.maxOf(ch)[to] = r.maxOf(ch)[from];
    r.minOf(ch)[to] = r.minOf(ch)[from];
  }
}

void ReadInto(DisplayRings& r, const DisplayLayout& l, ColumnSource& source, std::int64_t column,
              int index) {
  const std::int64_t scan = ScanOfColumn(l, column);
  std::span<std::int16_t> max(r.readMax), min(r.readMin);
  ++r.columnsRead;
  // Set even when the source had nothing for the scan, so it can be negative or lie past the end
  // of the data.
  r.readerSample = scan * l.channels;
  // The source says what a column outside the data shows; one that has nothing for it leaves
  // the channels' empty entries.
  if (!source.ReadColumn(scan, l.K, max, min)) {
    for (int ch = 0; ch < r.channels; ++ch) max[std::size_t(ch)] = min[std::size_t(ch)] = r.emptyEntry[std::size_t(ch)];
  }
  WriteColumn(r, index, max, min);
}

}  // namespace

// The second modulo brings negative indices into range: with ringSize 34, index -1 gives 33.
// Before allocation the size is 0, and returning 0 avoids a division by zero.
int DisplayRings::wrap(std::int64_t index) const {
  return ringSize > 0 ? static_cast<int>(((index % ringSize) + ringSize) % ringSize) : 0;
}

// Counts back from the fill front: with ringSize 34, fillFront 20 and frontColumn 100, index 5
// lies 15 behind and holds column 85. At fillFront itself the distance is 0 and the result is the
// column still to be filled.
std::int64_t DisplayRings::columnAt(int index) const {
  return frontColumn - wrap(std::int64_t{fillFront} - index);
}

// Old rings are released first, so a failed call leaves none. For W = 16 each channel gets 34
// entries per ring.
int AllocDisplayRings(DisplayRings& r, int W, int displayedChannels) {
  FreeDisplayRings(r);
  const std::size_t ringSize = 2 * std::size_t(std::max(0, W)) + 2;
  const std::size_t entries = ringSize * std::size_t(std::max(0, displayedChannels));
  const std::size_t bytes = 2 * entries * sizeof(std::int16_t);
  if (bytes > r.memoryLimit) return 1;
  try {
    r.maxRing.assign(entries, 0);
    r.minRing.assign(entries, 0);
    r.emptyEntry.assign(std::size_t(std::max(0, displayedChannels)), 0);
    r.readMax.assign(std::size_t(std::max(0, displayedChannels)), 0);
    r.readMin.assign(std::size_t(std::max(0, displayedChannels)), 0);
  } catch (const std::bad_alloc&) {
    FreeDisplayRings(r);
    return 1;
  }
  r.ringSize = static_cast<int>(ringSize);
  r.channels = displayedChannels;
  r.allocated = true;
  // Needs ringSize set already, because wrap maps every index to 0 while the size is 0.
  ResetFill(r, 0, 0);
  return 0;
}

void FreeDisplayRings(DisplayRings& r) {
  r.maxRing = {};
  r.minRing = {};
  r.allocated = false;
  r.ringSize = 0;
  r.channels = 0;
}

// Empty means the two fill positions are neighbours: frontColumn - backColumn - 1 is 0. Entry
// values and scrollDirection stay as they were.
void ResetFill(DisplayRings& r, std::int64_t firstColumn, int index) {
  r.ringLeft = r.ringRight = r.wrap(index);
  r.fillFront = r.wrap(index);
  r.fillBack = r.wrap(index - 1);
  r.frontColumn = firstColumn;
  r.backColumn = firstColumn - 1;
  r.repeatCount = 0;
}

int FillNextColumn(DisplayRings& r, const DisplayLayout& l, ColumnSource& source, int direction) {
  if (!r.allocated || r.ringSize < 2) return 1;
  // After a reset there is no filled neighbour to copy, so the first column is read even when it
  // is a later copy of its scan.
  const bool empty = r.filledColumns() <= 0;
  if (direction >= 0) {
    // The two fill positions meet when ringSize - 1 columns are held. One entry always stays free,
    // and dropping the oldest column below frees the next one.
    if (r.fillBack == r.fillFront) {
      // The front reached the oldest column: drop it unless it is shown.
      const int back = r.wrap(r.fillBack + 1);
      if (back == r.ringLeft) return 1;
      r.fillBack = back;
      ++r.backColumn;
    }
    const std::int64_t column = r.frontColumn;
    if (!empty && SubColumnOf(l, column) != 0) {
      CopyColumn(r, r.wrap(r.fillFront - 1), r.fillFront);
      r.repeatCount = std::max(0, r.repeatCount - 1);
    } else {
      ReadInto(r, l, source, column, r.fillFront);
      // Starting inside a scan leaves fewer copies: at E = 4, a read at column 9 (copy 1) leaves
      // 2.
      r.repeatCount = l.E - 1 - SubColumnOf(l, column);
    }
    r.fillFront = r.wrap(r.fillFront + 1);
    ++r.frontColumn;
    return 0;
  }
  // The mirror case: the newest column gives way, unless it is the last painted one just before
  // ringRight.
  if (r.fillBack == r.fillFront) {
    const int front = r.wrap(r.fillFront - 1);
    if (front == r.wrap(r.ringRight - 1)) return 1;
    r.fillFront = front;
    --r.frontColumn;
  }
  const std::int64_t column = r.backColumn;
  // Going backward, a scan is entered at its last copy, so the read happens at E - 1 and the lower
  // copies take the column on their right.
  if (!empty && SubColumnOf(l, column) != l.E - 1) {
    CopyColumn(r, r.wrap(r.fillBack + 1), r.fillBack);
    r.repeatCount = std::max(0, r.repeatCount - 1);
  } else {
    ReadInto(r, l, source, column, r.fillBack);
    r.repeatCount = SubColumnOf(l, column);
  }
  r.fillBack = r.wrap(r.fillBack - 1);
  --r.backColumn;
  return 0;
}

std::int64_t ScanOfColumn(const DisplayLayout& l, std::int64_t column) {
  // Expansion takes precedence: K has no effect here while E is above 1.
  return l.E > 1 ? FloorDiv64(column, l.E) : column * l.K;
}

int SubColumnOf(const DisplayLayout& l, std::int64_t column) {
  // The floored division keeps the result within 0 to E - 1 for negative columns too: at E = 4,
  // column -1 gives -1 + 4 = 3.
  return l.E > 1 ? static_cast<int>(column - FloorDiv64(column, l.E) * l.E) : 0;
}

// Under compression the copy index is ignored and the scan falls into the column that covers it:
// at K = 10, scan 25 is in column 2.
std::int64_t ColumnOfScan(const DisplayLayout& l, std::int64_t scan, int sub) {
  return l.E > 1 ? scan * l.E + sub : FloorDiv64(scan, l.K);
}

// The target holds raw pointers into the ring vectors, so it must be built again after the rings
// are allocated or freed.
RingTarget RingTargetOf(DisplayRings& r) {
  RingTarget t;
  for (int ch = 0; ch < r.channels; ++ch) {
    t.minimum.push_back(r.minOf(ch));
    t.maximum.push_back(r.maxOf(ch));
  }
  t.columns = static_cast<std::uint32_t>(std::max(0, r.ringSize));
  return t;
}

int AllocColumnBuffers(ColumnBuffers& b, int W, int channels) {
  FreeColumnBuffers(b);
  const std::size_t width = std::size_t(std::max(0, W)) + 2;
  const std::size_t entries = width * std::size_t(std::max(0, channels));
  if (2 * entries * sizeof(std::int16_t) > b.memoryLimit) return 1;
  try {
    b.max.assign(entries, 0);
    b.min.assign(entries, 0);
  } catch (const std::bad_alloc&) {
    FreeColumnBuffers(b);
    return 1;
  }
  b.width = static_cast<int>(width);
  b.allocated = true;
  return 0;
}

void FreeColumnBuffers(ColumnBuffers& b) {
  b.max = {};
  b.min = {};
  b.allocated = false;
  b.fitCompression = 0;
  b.width = 0;
}

void SaveColumnsFromRing(ColumnBuffers& b, const DisplayRings& r, int realChannels) {
  if (!b.allocated) return;
  // The rings may hold the transform channel after the file's own channels; the smaller count
  // keeps the copy within both stores.
  const int channels = std::min(realChannels, r.channels);
  for (int ch = 0; ch < channels; ++ch) {
    for (int j = 0; j < b.width; ++j) {
      // Position 0 is the column left of the view, kept so that the first shown column can be
      // joined to it.
      const int i = r.wrap(std::int64_t{r.ringLeft} - 1 + j);
      b.max[std::size_t(ch) * std::size_t(b.width) + std::size_t(j)] = r.maxOf(ch)[i];
      b.min[std::size_t(ch) * std::size_t(b.width) + std::size_t(j)] = r.minOf(ch)[i];
    }
  }
  b.leftColumn = r.columnAt(r.ringLeft);
}

void LoadColumnsIntoRing(const ColumnBuffers& b, DisplayRings& r, int realChannels, int V) {
  const int channels = std::min(realChannels, r.channels);
  for (int ch = 0; ch < channels; ++ch) {
    for (int j = 0; j < b.width; ++j) {
      const int i = r.wrap(std::int64_t{r.ringLeft} - 1 + j);
      r.maxOf(ch)[i] = b.max[std::size_t(ch) * std::size_t(b.width) + std::size_t(j)];
      r.minOf(ch)[i] = b.min[std::size_t(ch) * std::size_t(b.width) + std::size_t(j)];
    }
  }
  // Columns ringLeft - 1 .. ringLeft + W are filled; V of them are shown.
  r.fillBack = r.wrap(std::int64_t{r.ringLeft} - 2);
  // With W = 16 the width is 18: backColumn becomes left - 2 and frontColumn left + 17, which
  // makes 18 filled columns.
  r.backColumn = b.leftColumn - 2;
  r.fillFront = r.wrap(std::int64_t{r.ringLeft} - 1 + b.width);
  r.frontColumn = b.leftColumn - 1 + b.width;
  // Marks V columns as painted although nothing has been drawn, so the caller must repaint the
  // strips afterwards.
  r.ringRight = r.wrap(std::int64_t{r.ringLeft} + V);
  r.scrollDirection = 1;
}

}  // namespace kx::pb
