// The span of a transform: which samples the spectrum takes and how many points it makes of
// them. The windowed FFT takes the power-of-two number of columns centred on the screen; the
// DFT takes the columns between the limit lines (on an expanded display the scans those columns
// show, one point each), or the stretch between the cursor and the time marker (reduced by
// averaging to at most 8192 points, or exactly 16384).
//
// Positions are interleaved sample indexes, as the cursor keeps them; columns are relative to
// the screen centre.
//
// Columns beyond either end of the data (a file shorter than the screen, a view at its end) hold
// no samples. A DFT takes only the points that have samples: its span is cut to them, so that
// its bins are those of the samples the user sees between the lines. The windowed FFT keeps its
// power-of-two count; its points without samples are told to the caller, which gives them the
// mean of the others (they then add nothing to any bin).
#pragma once

#include <cstdint>

namespace kx::pb {

inline constexpr int kMaxTransformPoints = 16384;
inline constexpr int kMaxDftPoints = 8192;

struct TransformSpanInput {
  bool windowed = false;
  int waveformColumns = 0;  // waveform width in columns
  int channels = 1;         // interleaved channels of the file
  int compression = 1;      // display compression (scans per column)
  std::int64_t cursorPosition = 0;
  int cursorColumn = 0;
  int leftColumn = 0;  // limit lines (DFT without the time marker)
  int rightColumn = 0;
  bool markerOn = false;  // time marker (DFT only)
  std::int64_t markerPosition = 0;
  int expansion = 1;        // display expansion (columns per scan)
  int cursorSubColumn = 0;  // the cursor's column within its scan when expanded
  std::int64_t totalSamples = -1;  // sample words of the data (-1: not known, nothing is cut)
};

struct TransformSpan {
  int points = 1;  // N
  std::int64_t startPosition = 0;
  std::int64_t endPosition = 0;
  int averaging = 1;
  int workSize = 1;
  int pointsPerColumn = 1;  // p, shown in the spectrum readout's label
  bool fromMarker = false;  // DFT between the cursor and the time marker
  // Points firstDataPoint .. endDataPoint - 1 have samples (all of them for a DFT whose span
  // holds any); none when endDataPoint <= firstDataPoint.
  int firstDataPoint = 0;
  int endDataPoint = 1;
};

// The largest power of two not above the waveform width (1 for a width of at most 1).
int ScreenPoints(int waveformColumns);

// p: points per display column, a power of two (see the transform rules above).
int PointsPerColumn(bool windowed, int spanColumns, int screenPoints, int waveformColumns,
                    int compression);

// N when N is a power of two, else the smallest power of two not below 2N - 1.
int TransformWorkSize(int N);
bool IsPowerOfTwoCount(int N);

TransformSpan ComputeTransformSpan(const TransformSpanInput& in);

}  // namespace kx::pb
