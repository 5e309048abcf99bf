// The playback window's display geometry: the split of the client area into the readout column,
// the waveform columns (a multiple of 16), the status line, the scroll bar and the lower pane;
// the compression (scans per column) and expansion (columns per scan) with what derives from
// them; the whole-file compression (CountScreens) and the horizontal scroll bar's range and
// position, kept below 32768 by a shift for long files.
#pragma once

#include <cstdint>

namespace kx::pb {

struct DisplayLayout {
  // Client area and fixed parts (the readout width and the status font are set at start-up).
  int clientWidth = 0;
  int clientHeight = 0;
  int readoutWidth = 0;
  int textHeight = 0;
  int charWidth = 0;
  int scrollBarHeight = 0;       // height of the main scroll bar row
  bool scrollBarEnabled = true;  // off in the menu-less compact state
  bool compactState = false;
  bool scrollBarShown = false;
  bool overlapped = false;       // two waveforms per strip: the right readout column is reserved

  // Waveform columns: W = 16 x columnGroups; V = W - reserve are the visible ones.
  int columnGroups = 0;
  int W = 0;
  int reserve0 = 0;
  int reserve = 0;
  int V = 0;
  int H = 0;  // strip-area height = status-line top

  // Lower pane (0 = none) in sixteenths of the area below the status line.
  int paneSixteenths = 0;
  int paneHeight = 0;
  int paneTop = 0;
  int paneWidth = 0;
  int paneHalfWidth = 0;

  // The file and the compression.
  int channels = 1;                // N
  std::int64_t dataBytes = 0;      // end of data minus header size
  int K = 1;                       // scans per column
  int E = 1;                       // columns per scan
  int fitCompression = 0;          // compression the column buffers were built at (0 = none)

  // Derived by UpdateScrollRange.
  std::int64_t samplesPerColumn = 1;
  std::int64_t bytesPerColumn = 2;
  int halfW = 0;
  int oddWidth = 0;
  std::int64_t totalSampleWords = 0;
  std::int64_t lastScan = 0;
  int scrollRange = 0;
  int scrollShift = 0;
  std::uint16_t savedPlotWidth = 0;  // header word at byte 20

  std::int64_t scans() const { return channels > 0 ? dataBytes / (2 * std::int64_t{channels}) : 0; }
};

// The cursor fields the display reads and writes.
struct CursorState {
  std::int64_t cursorSample = 0;   // sample-word index, scan x N
  int cursorSubColumn = 0;         // column within the scan when expanded
  int cursorColumn = 0;            // relative to the screen centre
  int leftLimit = -32768;
  int rightLimit = 32767;
};

// Client rectangle to column groups, W, the reserve and V; then the status line, scroll bar and
// pane rows (LayoutWindowParts).
void ComputeClientLayout(DisplayLayout& l, int clientWidth, int clientHeight);
void LayoutWindowParts(DisplayLayout& l);

// Samples per column, half width, last scan, and the scroll range with its shift.
void UpdateScrollRange(DisplayLayout& l);
// The thumb position of the first displayed column.
int UpdateScrollPos(const DisplayLayout& l, const CursorState& c);
// The first displayed scan for a thumb position (the inverse of UpdateScrollPos).
std::int64_t ScanAtScrollPos(const DisplayLayout& l, int position);

// The compression at which the whole file fits the visible columns: dataBytes / (V' x 2N) + 1,
// V' = W minus the overlapped formats' reserve. A window without columns counts as one column.
std::int64_t CountScreens(const DisplayLayout& l);

// True when the whole data lies within the visible columns at the current setting.
bool FileFitsScreen(const DisplayLayout& l);

// The columns the data take at the current compression or expansion (every copy of a
// stretched scan, a last column holding fewer than K scans); a view of the whole file centres
// them on the screen.
std::int64_t WholeFileColumns(const DisplayLayout& l);

}  // namespace kx::pb
