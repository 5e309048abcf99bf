// Power table, smoothing, level table and group power of the spectrum pane.
#include "playback/spectrum/spectrum_power.h"

#include <algorithm>
#include <cmath>

namespace kx::pb {

// Computes bin powers from the half spectrum, smooths them, and provides the logarithmic
// thresholds and group means that place them on pane rows. SmoothSpectrum builds on BinPowers;
// GroupPower then averages the table per group, and FindLevelRow looks a power up in the
// thresholds of BuildLevelTable. The functions keep no state, so a new top level or row count
// needs a new level table.
std::vector<std::uint32_t> BinPowers(std::span<const Complex16> halfSpectrum, int N,
                                     bool quarterNyquist) {
  const int bins = std::min<int>(N / 2 + 1, int(halfSpectrum.size()));
  std::vector<std::uint32_t> p(std::max(bins, 0));
  for (int k = 0; k < bins; ++k) {
    // Widened because two squares of -32768 add up to 2^31, which overflows a 32-bit int but fits
    // the unsigned result.
    const std::int64_t re = halfSpectrum[k].re, im = halfSpectrum[k].im;
    p[k] = std::uint32_t(re * re + im * im);
  }
  // A sinusoid's amplitude is split between bins k and N - k. Bin 0 has no such partner, so an
  // equal amplitude shows four times the power there; the same holds for bin N/2.
  if (!p.empty()) p[0] /= 4;
  if (quarterNyquist && N % 2 == 0 && N >= 2 && int(p.size()) > N / 2) p[N / 2] /= 4;
  return p;
}

std::vector<std::uint32_t> SmoothSpectrum(std::span<const Complex16> halfSpectrum, int N,
                                          int smoothingIndex, bool quarterNyquist) {
  const std::vector<std::uint32_t> p = BinPowers(halfSpectrum, N, quarterNyquist);
  const int w = kSmoothingWidths[std::clamp(smoothingIndex, 1, 15)];
  if (w == 1) return p;
  const int size = int(p.size());
  const int reach = (w % 2) ? (w - 1) / 2 : w / 2;
  std::vector<std::uint32_t> out(size);
  for (int k = 0; k < size; ++k) {
    std::int64_t sum = 0, weights = 0;  // the sum needs up to 48 bits
    for (int d = -reach; d <= reach; ++d) {
      const int bin = k + d;
      if (bin < 0 || bin >= size) continue;
      // Width 6 reaches 3 bins each way with weights 1 2 2 2 2 2 1, a divisor of 12 away from the
      // edges.
      const int weight = (w % 2 == 0 && std::abs(d) < reach) ? 2 : 1;
      sum += std::int64_t(p[bin]) * weight;
      weights += weight;
    }
    out[k] = std::uint32_t((sum + weights / 2) / weights);
  }
  return out;
}

std::vector<std::uint32_t> BuildLevelTable(int rows, double topLevel) {
  std::vector<std::uint32_t> levels(std::max(rows, 0));
  if (rows <= 0) return levels;
  const auto truncate = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 4294967295.0)); };
  // A single row would divide by zero in the exponent below.
  if (rows == 1) {
    levels[0] = truncate(topLevel);
    return levels;
  }
  const double r = std::pow(topLevel / kBottomLevel, 1.0 / (rows - 1));
  for (int i = 0; i < rows - 1; ++i) levels[i] = truncate(kBottomLevel * std::pow(r, i));
  // Set directly, free of pow's rounding, so a whole power within the top level never counts this
  // threshold and stays on or below row 0.
  levels[rows - 1] = truncate(topLevel);
  return levels;
}

int FindLevelRow(std::span<const std::uint32_t> levels, double power) {
  // Thresholds rise with the row: count those below the power.
  int lo = 0, hi = int(levels.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    // Entries before lo are below the power, entries from hi on are not. An equal threshold is not
    // counted: in {0, 4, 64}, 4 gives 1 and 5 gives 2.
    if (double(levels[mid]) < power)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::int64_t GroupPower(std::span<const std::uint32_t> power, int firstBin, int count) {
  const int from = std::max(firstBin, 0);
  const int to = std::min(firstBin + count, int(power.size()));
  if (from >= to) return -1;
  std::int64_t sum = 0;
  for (int k = from; k < to; ++k) sum += power[k];
  // Only bins inside the table count, so a group cut off at the end is not diluted.
  const std::int64_t n = to - from;
  return (sum + n / 2) / n;
}

}  // namespace kx::pb
