// The chirp (Bluestein) road: the discrete Fourier transform of N points for any N that is
// not a power of two, through power-of-two transforms of size M (the smallest power of two not
// below 2N - 1). X(k) = w(k) sum x(n) w(n) w*(k - n), with the chirp w(n) = exp(-i pi n^2 / N).
//
// The chirp tables hold w(n) for n < N and the transform of the conjugate chirp (bins 0 .. M/2;
// it is symmetric) with the halvings that transform needed. Conjugating both tables turns the
// road into the inverse direction.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"

namespace kx::pb {

// w(n) = (cos, -sin) of pi n^2 / N, Q15, at most 32767 in magnitude, from the quarter-wave table
// of size T (corrected between table entries by a short Taylor series).
Complex16 ComputeChirpValue(int n, int N, const std::vector<std::uint32_t>& quarterWave);

struct ChirpTables {
  int size = 0;          // N the tables were built for (0 = none)
  int workSize = 0;      // M
  bool inverse = false;  // the tables are conjugated for the inverse direction
  int prepareHalvings = 0;
  std::vector<Complex16> chirp;           // w(n), n = 0 .. N - 1
  std::vector<Complex16> chirpTransform;  // transform of w*(n), bins 0 .. M/2

  void Clear() { *this = ChirpTables{}; }
};

// Builds the chirp tables for N (forward direction). `work` must hold at least M values; its
// contents are overwritten. `twiddles` and T are the FFT's octant table and its size (T >= M).
void PrepareChirpTransform(ChirpTables& tables, int N, int M,
                           const std::vector<std::uint32_t>& quarterWave,
                           const std::vector<Complex16>& twiddles, int T,
                           std::vector<Complex16>& work);

// Conjugates both tables (forward <-> inverse).
void ConjugateChirpTables(ChirpTables& tables);

// Transforms the first N values of `work` (at least M values long) in place in the tables'
// direction. Result: the exponent increment (halvings of every step and of the preparation,
// minus log2 M, minus the doublings that normalised the result).
int ChirpTransform(const ChirpTables& tables, const std::vector<Complex16>& twiddles, int T,
                   std::vector<Complex16>& work);

// Doublings s for which the largest of the values stays below 16384 and the smallest at or
// above -16384 (0 when all are 0); the values are shifted left by s.
int NormaliseByDoubling(Complex16* values, int count);

}  // namespace kx::pb
