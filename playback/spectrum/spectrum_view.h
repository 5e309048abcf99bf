// The spectrum pane's view of the half spectrum: bins grouped by the frequency compression
// (bins per group) or spread by the zoom (pixels per bin), the groups' pixel columns, scrolling
// by bins, the frequency of a pixel column, the decimals of the readouts and the pane's scroll
// bar rule. Pure computations on SpectrumView; the drawing lives in spectrum_painter.
#pragma once

#include <cstdint>
#include <span>

namespace kx::pb {

inline constexpr int kNoPosition = -32767;  // no frequency cursor / no level line

struct SpectrumView {
  int frequencyCompression = 1;
  int maxFrequencyCompression = 1;
  int zoomFactor = 1;
  int pixelsPerGroup = 1;
  int firstPixel = 0;
  int lastPixel = 0;
  int groupCount = 0;
  int scrollBin = 0;
  int scrollMax = 0;
  int cursorX = kNoPosition;
  int levelRow = kNoPosition;
  double referenceLevel = 1.0;
  double topLevel = 2147483647.0;
  int smoothingIndex = 1;
  bool dbReadout = false;
  bool scrollBarShown = false;
  int frequencyDecimals = 0;
  int periodDecimals = 0;
  int drawnPaneHeight = 0;
  bool frequencyReadoutOn = false;
  bool valueReadoutOn = false;
};

// What the frequency scale needs of the transform.
struct SpectrumScale {
  int points = 1;  // N
  int averaging = 1;
  double sampleInterval = 1.0;  // seconds per scan
};

// Bins shown: N/2, 1 for N = 1.
int SpectrumBins(int N);

// (N/2) / pane width + 1.
int MaxFrequencyCompression(int N, int paneWidth);

// Lays the groups out for a pane `paneWidth` pixels wide. mode > 0 sets the compression to
// mode; 0 and -1 keep it. With mode != 0 the view scrolls so that `cursorBin` sits in the middle
// group (its place within its group kept); with mode 0 the scroll position only is bounded.
void LayoutGroups(SpectrumView& view, int N, int paneWidth, int mode, int cursorBin);

// Decimals of the frequency readout and file, and of the period readout.
void ComputeReadoutDecimals(SpectrumView& view, const SpectrumScale& scale);

// Whether the pane's scroll bar is wanted.
bool ScrollBarWanted(const SpectrumView& view, int paneHeight, int barHeight);

// Group index of a pixel column (floored; may lie outside 0 .. groupCount - 1).
int GroupAtColumn(const SpectrumView& view, int pixel);
// First bin of a group.
int GroupFirstBin(const SpectrumView& view, int group);
// The bin at the middle of the pixel's group.
int BinAtColumn(const SpectrumView& view, int pixel);
// BinAtColumn / (averaging x N x sample interval), in Hz.
double FrequencyAtColumn(const SpectrumView& view, const SpectrumScale& scale, int pixel);
// First pixel of the group that holds the bin (not left of the pane).
int ColumnOfBin(const SpectrumView& view, int bin);

// Scrolls by `bins`: scrollBin clamped to 1 - compression .. B - compression x (groups - 1).
// The cursor keeps its bin when `keepBin` (Scroll Lock), else its pixel. Returns whether the
// scroll position changed.
bool MoveFrequencyCursor(SpectrumView& view, int N, int paneWidth, int bins, bool keepBin);

// Moves the picture by single pixels (positive: towards higher bins), bringing in the next group
// at the edge (firstPixel and scrollBin follow) and stopping at the ends of the spectrum. The
// cursor moves with the picture when `keepBin`. Returns the pixels moved (negative to the left).
int ScrollSpectrumPixels(SpectrumView& view, int N, int paneWidth, int pixels, bool keepBin);

// Pane scroll-bar codes (as the window layer delivers them).
enum SpectrumScrollCode : int {
  kLineLeft = 0,
  kLineRight = 1,
  kPageLeft = 2,
  kPageRight = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kScrollHome = 6,
  kScrollEnd = 7
};

// Scroll-bar commands while the bar is shown: lines move the picture by a group's pixels (at
// most 20), pages most of a pane, Home and End the whole range, the thumb to its position.
// Thumb tracking moves nothing; its frequency is returned for the live field (else the result
// is negative).
double OnSpectrumScroll(SpectrumView& view, const SpectrumScale& scale, int paneWidth, int code,
                        int position, bool keepBin);

}  // namespace kx::pb
