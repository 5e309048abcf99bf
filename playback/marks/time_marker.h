// The time marker: a scan the user leaves a mark on, drawn into the trace of the first slot's
// channel by giving the min entries of its display columns the flags 01. The entries the flags
// replace are kept in two stashes (the ring column's and the whole-file column buffer's) so that
// clearing the marker, and a mark edited or searched under it, see the real entries. The marker
// scan's words are read from the file for the readouts.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/display/display_rings.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"
#include "playback/marks/cursor_moves.h"

namespace kx::pb {

struct TimeMarker {
  bool on = false;
  std::int64_t markerSample = 0;  // sample word of the marked scan (scan x N)
  int channel = -1;               // slot 0's channel when it was set
  std::int64_t firstColumn = 0;   // absolute display column of the marker's first column
  int columns = 0;                // columns flagged (E, fewer at the left end of the filled ring)
  std::int16_t stash[2] = {0, 0}; // [0] the ring column's min entry, [1] the column buffer's
  bool bufferFlagged = false;
  std::vector<std::int16_t> scanWords;  // the N words of the marked scan
};

// The ring index of absolute column `column`, or -1 when the ring does not hold it.
int RingIndexOfColumn(const DisplayRings& r, std::int64_t column);

// Reads the N words of the marker's scan (across a block end); false after the block error.
bool ReadMarkerScan(TimeMarker& m, OpenFileState& file, SampleBlockBuffer& block);

// Sets the marker on the cursor's scan: `cursorColumn` is the absolute column under the cursor
// and `subColumn` its copy index within the scan. A Go to TM return position in the cursor's
// column takes the old marker position.
void SetTimeMarker(TimeMarker& m, DisplayRings& rings, ColumnBuffers& buffers, OpenFileState& file,
                   SampleBlockBuffer& block, const DisplayLayout& l, std::int64_t cursorSample,
                   std::int64_t cursorColumn, int subColumn, int channel, MarkerReturn& back);
// Gives the flagged entries their stashed values back and turns the marker off.
void ClearTimeMarker(TimeMarker& m, DisplayRings& rings, ColumnBuffers& buffers, const DisplayLayout& l);

}  // namespace kx::pb
