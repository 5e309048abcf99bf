// Statistics of a channel over a range: range, exact sums, results.
#include "playback/measure/statistics.h"

#include <algorithm>
#include <cmath>

#include "playback/file/recording_order_range.h"

namespace kx::pb {

StatisticsRange RangeBetween(const OpenFileState& file, std::int64_t cursorSample, std::int64_t markerSample,
                             std::int32_t compression, unsigned channel) {
  StatisticsRange r;
  const std::int64_t H = static_cast<std::int64_t>(file.dataStart);
  const std::int64_t scan = static_cast<std::int64_t>(file.scanBytes);
  const std::int64_t dataEnd = static_cast<std::int64_t>(file.endOfData);
  if (scan <= 0 || dataEnd <= H) return r;
  const ScanRange columns = RecordingOrderScans(file, cursorSample, markerSample, compression);
  const std::int64_t start = H + columns.first * scan;
  std::int64_t end = H + (columns.last + 1) * scan;
  if (start >= dataEnd) return r;
  if (RingWordsBetween(file, cursorSample, markerSample) != 0) {
    // Round the end of a ring's data: its scans in the order they were taken.
    r.firstScan = columns.first;
    r.points = static_cast<std::uint64_t>(columns.scans());
    return r;
  }
  // A range past the end of the data ends at its last whole scan, or after the partial scan the
  // data end inside when that scan holds this channel's sample.
  if (end > dataEnd) {
    end -= ((end - dataEnd + scan - 1) / scan) * scan;
    if (end != dataEnd && end + 2 * static_cast<std::int64_t>(channel) < dataEnd) end += scan;
  }
  r.firstScan = columns.first;
  r.points = static_cast<std::uint64_t>(end > start ? (end - start) / scan : 0);
  return r;
}

ChannelSums AccumulateChannel(OpenFileState& file, SampleBlockBuffer& buffer, unsigned channel,
                              const StatisticsRange& range) {
  ChannelSums s;
  s.n = range.points;
  const std::int64_t n = static_cast<std::int64_t>(range.points);
  for (std::int64_t k = 0; k < n; ++k) {
    const int c = SampleWordAt(file, buffer, StoredScan(file, range.firstScan + k) * file.N + channel) >> 2;
    s.sum += c;
    s.sumOfSquares += static_cast<std::uint64_t>(c * c);
    s.minimum = std::min(s.minimum, c);
    s.maximum = std::max(s.maximum, c);
    s.weighted += static_cast<__int128>(c) * (2 * k - (n - 1));
    ++s.histogram[static_cast<std::size_t>(c + 8192)];
  }
  return s;
}

namespace {

// The median count: the middle value, or for an even count the real average of the two middle
// values.
double MedianCount(const ChannelSums& s) {
  const std::uint64_t h = (s.n + 1) / 2;
  std::uint64_t running = 0;
  std::size_t j1 = 0;
  while (j1 < s.histogram.size()) {
    running += s.histogram[j1];
    if (running >= h) break;
    ++j1;
  }
  std::size_t j2 = j1;
  if (s.n % 2 == 0 && running == h) {
    j2 = j1 + 1;
    while (j2 < s.histogram.size() && s.histogram[j2] == 0) ++j2;
  }
  return (static_cast<double>(j1) + static_cast<double>(j2)) / 2.0 - 8192.0;
}

}  // namespace

StatisticsResult ComputeStatistics(const ChannelSums& s, double a, double b, double interval, std::int64_t firstScan,
                                   bool milliseconds) {
  StatisticsResult r;
  r.points = s.n;
  const double timeScale = interval * (milliseconds ? 1000.0 : 1.0);
  r.startTime = static_cast<double>(firstScan) * timeScale;
  r.endTime = r.startTime;
  if (s.n == 0) return r;
  r.endTime = static_cast<double>(firstScan + static_cast<std::int64_t>(s.n) - 1) * timeScale;
  const double n = static_cast<double>(s.n);
  const double S = static_cast<double>(s.sum), Q = static_cast<double>(s.sumOfSquares);
  r.mean = a * S / n + b;
  r.minimum = a * s.minimum + b;
  r.maximum = a * s.maximum + b;
  if (a < 0) std::swap(r.minimum, r.maximum);
  r.sum = n * b + S * a;
  r.area = r.sum * interval;
  r.sumOfSquares = a * (Q * a + S * b * 2) + b * (b * n);
  r.rms = std::sqrt(std::max(r.sumOfSquares, 0.0) / n);
  r.median = a * MedianCount(s) + b;
  if (s.n >= 2) {
    // n Q - S^2 is exact in 128 bits: the variance is rounded once.
    const __int128 centred = static_cast<__int128>(s.n) * s.sumOfSquares - static_cast<__int128>(s.sum) * s.sum;
    r.variance = a * a * (static_cast<double>(centred) / (n * (n - 1)));
    r.deviation = std::sqrt(*r.variance);
    const double D = (n - 1) * (n + 1) * n * interval / 6.0;
    if (D != 0) r.slope = static_cast<double>(s.weighted) / D * a;
    if (*r.deviation != 0) r.skewness = 3 * (r.mean - *r.median) / *r.deviation;
  }
  return r;
}

}  // namespace kx::pb
