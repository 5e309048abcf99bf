// The time marker (see time_marker.h).
#include "playback/marks/time_marker.h"

#include <algorithm>

#include "playback/marks/mark_edit.h"

namespace kx::pb {
namespace {

// Marks one scan by changing the two low bits of its min entries, both in the display ring and in
// the whole-file column buffer. Setting stashes the entries before flagging them, and clearing
// writes the stashes back, so the two calls must be paired. Setting does not restore an earlier
// marker, whose stashes it overwrites.
constexpr std::int16_t kMarkerFlags = 1;

std::int16_t WithFlags(std::int16_t entry, int flags) {
  return static_cast<std::int16_t>((entry & ~3) | flags);
}

}  // namespace

// Counts back from the front of the fill; both end columns are exclusive. With fillFront and
// frontColumn at 20, column 14 is wrap(20 - 6) = 14.
int RingIndexOfColumn(const DisplayRings& r, std::int64_t column) {
  if (!r.allocated || column <= r.backColumn || column >= r.frontColumn) return -1;
  return r.wrap(std::int64_t{r.fillFront} - (r.frontColumn - column));
}

bool ReadMarkerScan(TimeMarker& m, OpenFileState& file, SampleBlockBuffer& block) {
  const unsigned n = std::max(1u, file.N);
  // Words that cannot be read stay 0.
  m.scanWords.assign(n, 0);
  const std::int64_t total = static_cast<std::int64_t>(file.totalScans()) * n;
  for (unsigned ch = 0; ch < n; ++ch) {
    const std::int64_t word = m.markerSample + ch;
    if (word < 0 || word >= total) return false;
    const std::int64_t at = static_cast<std::int64_t>(file.dataStart) + 2 * word;
    const std::int64_t in = at - block.blockStart[0];
    // Both bytes of the word must lie in the loaded block; otherwise the block is read again
    // starting at this word, which lets a scan span two blocks.
    if (block.blockStart[0] == kBlockEmpty || in < 0 || in + 1 >= static_cast<std::int64_t>(block.blockSize)) {
      if (ReadSampleBlock(file, block, word, 0) < 0) return false;
    }
    m.scanWords[ch] = SampleWordAt(file, block, word);
  }
  return true;
}

void SetTimeMarker(TimeMarker& m, DisplayRings& rings, ColumnBuffers& buffers, OpenFileState& file,
                   SampleBlockBuffer& block, const DisplayLayout& l, std::int64_t cursorSample,
                   std::int64_t cursorColumn, int subColumn, int channel, MarkerReturn& back) {
  const std::int64_t spc = std::max<std::int64_t>(1, l.samplesPerColumn);
  // Must run before markerSample is overwritten, since the old position is what gets saved.
  if (m.on && FloorDivide(back.previousPosition, spc) == FloorDivide(cursorSample, spc)) {
    back.previousPosition = m.markerSample;
  }
  m.markerSample = cursorSample;
  m.on = true;
  m.channel = channel;
  m.firstColumn = cursorColumn - subColumn;
  m.columns = 0;
  m.bufferFlagged = false;
  ReadMarkerScan(m, file, block);
  if (channel < 0 || channel >= rings.channels) return;
  const std::int64_t scanColumn = m.firstColumn;
  for (int j = 0; j < std::max(1, l.E); ++j) {
    const int i = RingIndexOfColumn(rings, scanColumn + j);
    if (i < 0) {
      if (m.columns == 0) continue;  // left of the filled ring: fewer columns
      break;                         // at the front of the fill
    }
    if (m.columns == 0) {
      m.firstColumn = scanColumn + j;
      // One stash serves the whole scan, because its expanded copies hold the same min entry.
      m.stash[0] = rings.minOf(channel)[i];
    }
    rings.minOf(channel)[i] = WithFlags(rings.minOf(channel)[i], kMarkerFlags);
    ++m.columns;
  }
  const std::int64_t scan = cursorSample / std::max(1, l.channels);
  if (auto cell = ColumnBufferCell(buffers, channel, scan)) {
    m.stash[1] = *cell->min;
    *cell->min = WithFlags(*cell->min, kMarkerFlags);
    m.bufferFlagged = true;
  }
}

void ClearTimeMarker(TimeMarker& m, DisplayRings& rings, ColumnBuffers& buffers, const DisplayLayout& l) {
  if (!m.on) return;
  m.on = false;
  if (m.channel < 0) return;
  // The whole-file view's ring was loaded from the column buffers, so its stash is the buffer's.
  const bool wholeFile = FileFitsScreen(l) && l.E == 1 && m.bufferFlagged;
  if (m.channel < rings.channels) {
    for (int j = 0; j < m.columns; ++j) {
      // Indices are looked up afresh, as the ring may have moved since; columns it no longer holds
      // are skipped.
      const int i = RingIndexOfColumn(rings, m.firstColumn + j);
      if (i >= 0) rings.minOf(m.channel)[i] = m.stash[wholeFile ? 1 : 0];
    }
  }
  if (m.bufferFlagged) {
    // The layout needs the channel count used when setting, or another scan's cell would be
    // overwritten.
    if (auto cell = ColumnBufferCell(buffers, m.channel, m.markerSample / std::max(1, l.channels))) *cell->min = m.stash[1];
  }
  m.columns = 0;
  m.bufferFlagged = false;
}

}  // namespace kx::pb
