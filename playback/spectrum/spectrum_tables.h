// Tables of the spectrum transform, built without floating point where the samples pass
// through them: the quarter-wave sine table (Q31 in u32, 2^31 = 1.0) built by half-angle steps
// with a rounding integer square root, the FFT's twiddle octant taken from it, and the four
// half-window tables (Bartlett, hanning, Hamming, Blackman) as Q15 fractions.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"

namespace kx::pb {

// Rounded integer square root of a 64-bit value.
std::uint64_t RoundedSqrt(std::uint64_t v);

// sin(2 pi k / T) for k = 0 .. T/4 (T a power of two, at least 8), 2^31 = 1.0.
std::vector<std::uint32_t> BuildQuarterWaveTable(int T);

// The twiddle octant for FixedPointFft: for k = 0 .. T/8 the pair (-cos, -sin) of 2 pi k / T,
// from the quarter-wave table (entries T/4 - k and k) rounded to 16 bits.
std::vector<Complex16> BuildTwiddleTable(const std::vector<std::uint32_t>& quarterWave);

// sin and cos of 2 pi k / T for any k, Q31 (signed, 64-bit), from the quarter-wave table.
std::int64_t TableSin(const std::vector<std::uint32_t>& quarterWave, std::int64_t k);
std::int64_t TableCos(const std::vector<std::uint32_t>& quarterWave, std::int64_t k);

enum WindowType : int { kBartlett = 1, kHanning = 2, kHamming = 3, kBlackman = 4 };

// The four half windows for N points (N a power of two, at least 2): entry j = 0 .. N/2 - 1 is
// the weight at distance j from the middle of the span (samples N/2 + j and N/2 - 1 - j), Q15.
// A weight that rounds to 1.0 is held as 32767 (the largest Q15 fraction).
struct WindowTables {
  int size = 0;  // N the tables were built for (0 = none)
  std::vector<std::int16_t> table[4];

  void Build(int N);
  // Entry j of a window type (1 .. 4) for the size the tables were built for.
  std::int16_t Weight(int type, int j) const { return table[type - 1][j]; }
};

// Multiplies N points (a power of two; the tables built for N) by the window: points N/2 + j and
// N/2 - 1 - j by entry j, shifted right by 15.
void ApplyWindow(const WindowTables& windows, int type, int N, Complex16* points);

}  // namespace kx::pb
