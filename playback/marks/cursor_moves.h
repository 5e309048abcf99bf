// Cursor positioning as functions over the display's state: the cursor moved to a sample word by
// whole columns, Go to TM Position and back, the next and previous event mark of a channel (in
// the whole-file view from the display columns, otherwise from the file one scan at a time), and
// End on a file that is still being written (the data re-read and the view extended when it grew).
// The window runs the redraws these ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/floor_divide.h"
#include "playback/display/display_layout.h"
#include "playback/file/open_file_state.h"
#include "playback/file/sample_reader.h"

namespace kx::pb {

// Moves the cursor by whole columns to the column holding sample word `s`: the number of columns
// moved (toward minus infinity). Unless the file fits the screen, the scroll direction turns
// forward at the start of the data and backward at its end.
std::int64_t MoveCursorToOffset(CursorState& c, const DisplayLayout& l, int& scrollDirection, std::int64_t s);

// Go to TM Position: the marker's sample when the marker lies outside the cursor's column (the
// cursor's sample is remembered), else the remembered sample, so that a second use returns.
struct MarkerReturn {
  std::int64_t previousPosition = 0;
};
std::int64_t GoToMarkerTarget(MarkerReturn& r, std::int64_t cursorSample, std::int64_t markerSample,
                              std::int64_t samplesPerColumn);

// The display entries of a column relative to the screen centre: max, min, and the time marker's
// stashed min entry when the marker lies in that column (else 0).
struct ColumnFlags {
  std::int16_t max = 0, min = 0, markerStash = 0;
};

struct MarkSearch {
  int direction = 1;             // +1 Next Mark, -1 Previous Mark
  unsigned channel = 0;
  std::int64_t cursorSample = 0; // ComputeCursorOffset
  int compression = 1;           // K
  // The whole-file view with E = 1: its columns, the cursor column, the entries of a column.
  bool wholeFileView = false;
  int wholeColumns = 0;
  int cursorColumn = 0;
  std::int64_t samplesPerColumn = 1;
  std::function<ColumnFlags(int column)> entries;
};
// The sample word of the scan to move the cursor to, or nothing after message 23 (cursor outside
// the data), 60 (no mark after it) or 53 (no mark before it).
std::optional<std::int64_t> FindMark(OpenFileState& file, SampleBlockBuffer& block, const MarkSearch& s);

// What End found at the end of the data.
enum class EndAction {
  nothing,          // the end did not move
  repaintStrips,    // the end did not move, but the recording finished or its annotations changed
  setCompression,   // rebuild at (compression, expansion)
  updateCursorView, // the cursor on the new last scan at the same compression
};
struct EndRefresh {
  EndAction action = EndAction::nothing;
  int compression = 1, expansion = 1;
};
// Refreshes a file still being written and, when its end moved, puts the cursor on the new last
// scan (the layout's data length follows the file) and says how to rebuild the view.
EndRefresh RefreshAtEnd(OpenFileState& file, DisplayLayout& l, CursorState& c, SampleBlockBuffer& block,
                        int& scrollDirection);

}  // namespace kx::pb
