// What the spectrum keeps between commands: the last transform's span and result (half
// spectrum, block exponent, removed mean), the power table, the pane's view, and the state of
// the inverse transform (the saved half spectrum the filters then work on).
#pragma once

#include <cstdint>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"
#include "playback/spectrum/spectrum_view.h"
#include "playback/spectrum/transform_span.h"

namespace kx::pb {

struct SpectrumState {
  int points = 1;  // N
  int averaging = 1;
  std::int64_t startPosition = 0;
  std::int64_t endPosition = 0;
  int screenCompression = 1;
  bool windowed = false;
  int windowType = 2;  // 1 Bartlett, 2 hanning, 3 Hamming, 4 Blackman
  int channel = 0;
  int exponent = 0;
  int mean = 0;
  int pointsPerColumn = 1;
  int spectrumShown = 0;  // > 0 shown, 0 none, -2 being left
  std::vector<Complex16> halfSpectrum;
  std::vector<Complex16> savedHalfSpectrum;
  bool inverseShown = false;
  std::vector<std::uint32_t> power;
  SpectrumView view;

  // The bins the filters and the inverse work on: the saved copy while an inverse is shown.
  std::vector<Complex16>& FilterBins() { return inverseShown ? savedHalfSpectrum : halfSpectrum; }
};

}  // namespace kx::pb
