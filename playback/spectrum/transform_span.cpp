// Span, point count, averaging and work size of a transform.
#include "playback/spectrum/transform_span.h"

#include <algorithm>

#include "common/floor_divide.h"
#include "ui/draw/draw_types.h"

namespace kx::pb {

int ScreenPoints(int waveformColumns) {
  int p = 1;
  while (p * 2 <= waveformColumns) p *= 2;
  return p;
}

bool IsPowerOfTwoCount(int N) { return N > 0 && (N & (N - 1)) == 0; }

int TransformWorkSize(int N) {
  if (IsPowerOfTwoCount(N)) return N;
  int m = 1;
  while (m < 2 * N - 1) m *= 2;
  return m;
}

int PointsPerColumn(bool windowed, int spanColumns, int screenPoints, int waveformColumns,
                    int compression) {
  if (spanColumns < 1) return 1;
  const bool full = windowed || spanColumns == screenPoints;
  const int limit = full ? kMaxTransformPoints : kMaxDftPoints;
  const int bound =
      full ? kMaxTransformPoints / spanColumns : (kMaxDftPoints - 1) / waveformColumns + 1;
  int p = 1;
  if (bound < 2) return 1;
  while (p < bound && 2 * p * spanColumns <= limit && compression % (2 * p) == 0) p *= 2;
  return p;
}

namespace {

// The points of the span that hold samples of the data [0, total): point i covers the words
// [start + i x stride, start + (i + 1) x stride).
void FindDataPoints(TransformSpan& s, int channels, std::int64_t total) {
  s.firstDataPoint = 0;
  s.endDataPoint = s.points;
  if (total < 0) return;
  const std::int64_t stride = std::int64_t(std::max(channels, 1)) * std::max(s.averaging, 1);
  const std::int64_t first = std::max<std::int64_t>(0, FloorDivide(-s.startPosition, stride));
  const std::int64_t end = std::min<std::int64_t>(s.points, FloorDivide(total - s.startPosition - 1, stride) + 1);
  s.firstDataPoint = int(std::min<std::int64_t>(first, s.points));
  s.endDataPoint = int(std::max<std::int64_t>(end, 0));
}

// A DFT's span cut to the points that hold samples; a span without any is left empty.
void CutToData(TransformSpan& s, int channels) {
  const std::int64_t stride = std::int64_t(std::max(channels, 1)) * std::max(s.averaging, 1);
  const int first = s.firstDataPoint, count = std::max(0, s.endDataPoint - s.firstDataPoint);
  s.startPosition += first * stride;
  s.points = count;
  s.endPosition = s.startPosition + count * stride;
  s.firstDataPoint = 0;
  s.endDataPoint = count;
}

}  // namespace

TransformSpan ComputeTransformSpan(const TransformSpanInput& in) {
  TransformSpan s;
  const std::int64_t perColumn = std::int64_t(in.channels) * in.compression;
  s.averaging = in.compression;
  if (in.windowed) {
    const int screen = ScreenPoints(in.waveformColumns);
    s.startPosition = in.cursorPosition - (in.cursorColumn + screen / 2) * perColumn;
    s.endPosition = in.cursorPosition + (screen / 2 - in.cursorColumn) * perColumn;
    s.pointsPerColumn = PointsPerColumn(true, screen, screen, in.waveformColumns, in.compression);
    s.averaging = in.compression / s.pointsPerColumn;
    s.points = s.pointsPerColumn * screen;
  } else if (in.markerOn) {
    s.fromMarker = true;
    if (in.markerPosition < in.cursorPosition) {
      s.endPosition = in.cursorPosition + perColumn;
      // Whole columns back to the one holding the marker's scan: a marker set inside a column
      // (at a lower compression) still has that column, and so its scan, transformed.
      const std::int64_t channels = std::max(in.channels, 1);
      const std::int64_t markerScanWord = in.markerPosition / channels * channels;
      std::int64_t N = (s.endPosition - markerScanWord + perColumn - 1) / perColumn;
      std::int64_t l = 1;
      if (N > kMaxDftPoints) {
        l = (N - 1) / kMaxDftPoints + 1;
        N /= l;
      }
      s.averaging = int(in.compression * l);
      s.points = int(N);
      s.startPosition = s.endPosition - perColumn * l * N;
    } else {
      s.startPosition = in.cursorPosition;
      std::int64_t N = (in.markerPosition + perColumn - in.cursorPosition) / perColumn;
      std::int64_t l = 1;
      if (N > kMaxDftPoints) {
        l = (N % kMaxTransformPoints == 0) ? N / kMaxTransformPoints : (N - 1) / kMaxDftPoints + 1;
        N /= l;
      }
      s.averaging = int(in.compression * l);
      s.points = int(N);
      s.endPosition = s.startPosition + perColumn * l * N;
    }
  } else if (in.expansion > 1) {
    // Several columns show one scan: the points are the scans the columns from the left line to
    // the right line show.
    const std::int64_t channels = std::max(in.channels, 1);
    const std::int64_t cursorScan = in.cursorPosition / channels;  // a scan's first word
    const auto scanOf = [&](int column) {
      return cursorScan + ui::floorDiv(in.cursorSubColumn + column - in.cursorColumn, in.expansion);
    };
    const std::int64_t first = scanOf(in.leftColumn), last = scanOf(in.rightColumn);
    s.startPosition = first * channels;
    s.endPosition = (last + 1) * channels;
    s.points = int(last - first + 1);
  } else {
    const int columns = in.rightColumn - in.leftColumn + 1;
    s.startPosition = in.cursorPosition - (in.cursorColumn - in.leftColumn) * perColumn;
    s.endPosition = in.cursorPosition + (in.rightColumn + 1 - in.cursorColumn) * perColumn;
    s.pointsPerColumn = PointsPerColumn(false, columns, ScreenPoints(in.waveformColumns),
                                        in.waveformColumns, in.compression);
    s.averaging = in.compression / s.pointsPerColumn;
    s.points = s.pointsPerColumn * columns;
  }
  if (s.points < 1) s.points = 1;
  FindDataPoints(s, in.channels, in.totalSamples);
  if (!in.windowed && (s.firstDataPoint > 0 || s.endDataPoint < s.points)) CutToData(s, in.channels);
  s.workSize = TransformWorkSize(std::max(s.points, 1));
  return s;
}

}  // namespace kx::pb
