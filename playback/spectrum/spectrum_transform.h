// The spectrum transform of one channel's span: reading the points (display-ring columns or
// averaged file samples), removing the mean and scaling to one block exponent, the data window
// of the windowed FFT, the transform (radix-2 for powers of two, the chirp road otherwise) and
// the folding into the half spectrum. No floating point is used between the points and the
// half spectrum.
//
// The work storage (quarter-wave and twiddle tables, work array, chirp and window tables) is
// kept between transforms and grown when a larger size is needed; tables are built once per
// size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "playback/spectrum/chirp_transform.h"
#include "playback/spectrum/fixed_point_fft.h"
#include "playback/spectrum/spectrum_tables.h"

namespace kx::pb {

inline constexpr int kMinTableSize = 2048;

// The work storage of the transforms.
struct SpectrumWork {
  int tableSize = 0;  // T: size of the quarter-wave table and of the work array (0 = none)
  std::vector<std::uint32_t> quarterWave;
  std::vector<Complex16> twiddles;
  std::vector<Complex16> work;
  ChirpTables chirp;
  WindowTables windows;

  // Makes T at least max(workSize, 2048); returns true when the storage was (re)built.
  bool Ensure(int workSize);
  void Release() { *this = SpectrumWork{}; }
};

// The input read and its scaling.
struct ScaledInput {
  int mean = 0;      // removed before the transform, 16-bit units
  int exponent = 0;  // block exponent of the scaled points
};

// Whether the points come from the display rings: at compression 1, or 2 with averaging 2,
// and not for a DFT between the cursor and the time marker.
bool ReadsFromDisplayRings(int compression, int averaging, bool fromMarker);

// Points from display-ring columns: 2 x ((max >> 2) + (min >> 2)) per column.
std::vector<std::int32_t> PointsFromRings(std::span<const std::int16_t> columnMax,
                                          std::span<const std::int16_t> columnMin);

// Points from the channel's samples over the span (one sample word per scan, flag bits
// included): each point the mean of `averaging` consecutive samples with their two flag bits
// cleared, rounded half away from zero. Samples past N x averaging are ignored; a short span
// gives fewer points. Only samples[firstInside, endInside) are data: a point whose samples run
// past either end of the data is the mean of those it has, one without any is 0.
std::vector<std::int32_t> PointsFromSamples(std::span<const std::int16_t> samples, int averaging,
                                            int N, std::size_t firstInside = 0,
                                            std::size_t endInside = SIZE_MAX);

// Points outside [first, end) hold no samples (a windowed FFT's span past an end of the data):
// each takes the mean of the points inside, rounded half away from zero, so that once the mean
// is removed they add nothing to any bin.
void FillPointsWithoutData(std::span<std::int32_t> points, int first, int end);

// Removes the mean and scales the points into work[0 .. N-1] (imaginary parts 0).
ScaledInput ScaleInput(std::span<const std::int32_t> points, Complex16* work);

// Folds the transform of real points into its half spectrum in place (bins 0 .. N/2).
void FoldHalfSpectrum(Complex16* work, int N);

struct SpectrumResult {
  int points = 0;  // N
  int mean = 0;
  int exponent = 0;                     // true value = stored x 2^exponent
  std::vector<Complex16> halfSpectrum;  // bins 0 .. N/2
};

// Told the letter of each phase of a long transform as it starts: "S" the quarter-wave table,
// "C" the chirp tables, "W" the window tables, "M" multiplying by the window, "F" transforming,
// "A" folding and smoothing, "L" the level table.
using ProgressLetter = std::function<void(char)>;

// The whole transform of N = points.size() points: scale, window (windowed: N must be a power
// of two; windowType 1 .. 4), transform, fold.
SpectrumResult TransformPoints(SpectrumWork& storage, std::span<const std::int32_t> points,
                               bool windowed, int windowType, const ProgressLetter& progress = {});

// The forward or inverse transform of the first N values of storage.work (N any size from 1
// to 16384). Result: the exponent increment.
int TransformWorkArray(SpectrumWork& storage, int N, bool inverse);

}  // namespace kx::pb
