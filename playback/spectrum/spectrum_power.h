// The power table of the spectrum pane and its log scale: P(k) = real^2 + imag^2 of the half
// spectrum, smoothed by a trapezoid of one of fifteen widths; the level table of thresholds
// that maps a power to a pane row; the mean power of a group of bins.
//
// P(k) x 4^(e+1) / N^2 (e the block exponent) is the squared amplitude, in 16-bit units, of the
// sinusoid at bin k's frequency.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"

namespace kx::pb {

// Smoothing widths by index 1 .. 15 (entry 0 unused).
inline constexpr std::array<int, 16> kSmoothingWidths{0,  1,  2,  3,  4,  5,  6,  8,
                                                      10, 12, 16, 20, 24, 32, 40, 48};
inline constexpr double kBottomLevel = 0.25;
inline constexpr double kDefaultTopLevel = 2147483647.0;

// P(k) for k = 0 .. N/2 before smoothing: P(0) divided by 4, and P(N/2) divided by 4 for an
// even N when `quarterNyquist` (the option that counts the last bin once) is set.
std::vector<std::uint32_t> BinPowers(std::span<const Complex16> halfSpectrum, int N,
                                     bool quarterNyquist);

// The power table: BinPowers smoothed with the width of `smoothingIndex` (1 .. 15). Odd widths
// average w bins with weight 1; even widths w + 1 bins with weight 2 inside and 1 at the two
// ends. Bins outside 0 .. N/2 are left out of sum and divisor; the division is rounded.
std::vector<std::uint32_t> SmoothSpectrum(std::span<const Complex16> halfSpectrum, int N,
                                          int smoothingIndex, bool quarterNyquist);

// Thresholds L(0) .. L(H-1) of a pane of H rows: L(i) = 0.25 r^i truncated,
// r = (topLevel / 0.25)^(1/(H-1)), L(H-1) = topLevel truncated.
std::vector<std::uint32_t> BuildLevelTable(int rows, double topLevel);

// Number of thresholds below the power (binary search).
int FindLevelRow(std::span<const std::uint32_t> levels, double power);

// Mean power (rounded) of the bins first .. first + count - 1 that lie in 0 .. table size - 1;
// -1 when none does.
std::int64_t GroupPower(std::span<const std::uint32_t> power, int firstBin, int count);

}  // namespace kx::pb
