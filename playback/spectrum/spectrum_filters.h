// Frequency filters and the inverse transform. The filters zero the bins of the frequency
// cursor's group (erase), every bin below it (high-pass) or every bin above it (low-pass), in
// the power table and the half spectrum; high-pass and an erase of the group holding bin 0 also
// drop the mean. The inverse transform turns the (filtered) half spectrum back into a signal
// for the pseudo channel: its values, the shift and scale that convert them to 16-bit units,
// and how often the fit to 16 bits halved them (the pseudo channel's calibration slope is
// doubled as often so that its engineering units stay right).
#pragma once

#include <cstdint>
#include <vector>

#include "playback/spectrum/spectrum_state.h"
#include "playback/spectrum/spectrum_transform.h"

namespace kx::pb {

enum FilterMode : int { kHighPass = -1, kEraseFrequency = 0, kLowPass = 1 };

// Zeroes the bins of the filter at the frequency cursor (state.view.cursorX).
void FilterSpectrum(SpectrumState& state, int mode);

inline constexpr std::int16_t kNoData = -32768;

struct InverseSignal {
  int points = 0;
  std::int64_t startPosition = 0;
  std::int64_t endPosition = 0;
  int averaging = 1;
  int channels = 1;
  int shift = 0;  // s: a result r stands for r x 2^-s (x 16384 / S off the radix-2 road)
  bool powerOfTwo = true;
  double chirpScale = 16384;  // S = N x 16384 / 2^floor(log2 N)
  int mean = 0;
  int slopeDoublings = 0;            // the fit halved the signal this often
  std::vector<std::int16_t> values;  // real parts of the inverse, N of them

  // The value of point i in 16-bit units (not rounded).
  double Converted(int i) const;
  // Rounded to the nearest multiple of 4 (flag bits clear), as the rings hold values.
  std::int16_t RingValue(int i) const;
  // Ring entries of a display column of `compression` scans from `firstScan`: the largest and
  // smallest point of its scans inside the span; -32768 for the minimum when any scan lies
  // outside, and for both when none lies inside.
  void Column(std::int64_t firstScan, int compression, std::int16_t& max, std::int16_t& min) const;
  // The value at a sample position inside [start, end), else kNoData.
  std::int16_t ValueAtPosition(std::int64_t position) const;
};

// The inverse transform of state's half spectrum (copied to the saved copy the first time,
// restored from it later). `channels` is the file's channel count.
InverseSignal UpdateTransformDisplay(SpectrumState& state, SpectrumWork& storage, int channels);

// The display scale and offset of the pseudo channel after the fit: per doubling the scale is
// doubled and the offset halved while the doubled scale stays within `maxScale`.
void FitDisplayScale(int doublings, double maxScale, float& scale, float& offset);

}  // namespace kx::pb
