// Erase, high-pass and low-pass filters and the inverse transform of the spectrum.
#include "playback/spectrum/spectrum_filters.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "playback/spectrum/spectrum_power.h"

namespace kx::pb {

namespace {

// Zeroes ranges of spectrum bins and turns the half spectrum back into a signal for display.
// UpdateTransformDisplay rebuilds the full spectrum by symmetry, transforms it in place and
// returns raw values with a shift, a scale and a mean. Converted applies those three, and
// RingValue rounds the result for Column and ValueAtPosition. The fit to 16 bits changes the shift
// and the mean, not the raw values.
std::int32_t HalveRounded(std::int32_t v) {
  std::int32_t r = v >> 1;
  // Exact halves go to the even neighbour, so repeated halving does not drift one way: 3 gives 2,
  // 5 gives 2, -1 gives 0.
  if ((v & 1) && (r & 1)) ++r;
  return r;
}

int FloorLog2(int v) { return std::bit_width(unsigned(std::max(v, 1))) - 1; }

}  // namespace

void FilterSpectrum(SpectrumState& state, int mode) {
  const SpectrumView& view = state.view;
  const int group = (view.cursorX - view.firstPixel) / std::max(view.pixelsPerGroup, 1);
  // First bin of the cursor's group. With 4 bins per group, scroll bin 0 and group 2 this is 8:
  // erase takes 8 to 11, high-pass 0 to 7, low-pass 12 upwards.
  const int c = view.scrollBin + group * view.frequencyCompression;
  const int last = state.points / 2;
  int from = 0, to = -1;
  switch (mode) {
    case kHighPass:
      from = 0;
      to = c - 1;
      break;
    case kEraseFrequency:
      from = c;
      to = c + view.frequencyCompression - 1;
      break;
    case kLowPass:
      from = c + view.frequencyCompression;
      to = last;
      break;
    default:
      return;
  }
  std::vector<Complex16>& bins = state.FilterBins();
  for (int k = std::max(from, 0); k <= std::min(to, last); ++k) {
    if (k < int(state.power.size())) state.power[k] = 0;
    if (k < int(bins.size())) bins[k] = {};
  }
  // Converted adds the mean back after the transform, so clearing bin 0 alone would leave the
  // offset in the signal.
  if (mode == kHighPass || (mode == kEraseFrequency && from <= 0 && to >= 0)) state.mean = 0;
}

double InverseSignal::Converted(int i) const {
  double v = std::ldexp(double(values[i]), -shift);
  // The factor equals 2^floor(log2 N) / N, which the shift alone cannot express: 512 / 1000 =
  // 0.512 for N = 1000.
  if (!powerOfTwo) v *= 16384.0 / chirpScale;
  return v + mean;
}

std::int16_t InverseSignal::RingValue(int i) const {
  const double v = std::round(Converted(i) / 4) * 4;
  // Both bounds are multiples of 4, so clamping keeps the low two bits clear.
  return std::int16_t(std::clamp(v, -32768.0, 32764.0));
}

void InverseSignal::Column(std::int64_t firstScan, int compression, std::int16_t& max,
                           std::int16_t& min) const {
  const std::int64_t perScan = channels;
  const std::int64_t startScan = startPosition / perScan, endScan = endPosition / perScan;
  bool anyInside = false, anyOutside = false;
  std::int16_t hi = kNoData, lo = 32767;
  for (std::int64_t scan = firstScan; scan < firstScan + compression; ++scan) {
    if (scan < startScan || scan >= endScan) {
      anyOutside = true;
      continue;
    }
    // Each point covers `averaging` scans: with 4, the scan 7 past the start belongs to point 1.
    const std::int64_t point = (scan - startScan) / std::max(averaging, 1);
    if (point >= points) {
      anyOutside = true;
      continue;
    }
    const std::int16_t v = RingValue(int(point));
    hi = std::max(hi, v);
    lo = std::min(lo, v);
    anyInside = true;
  }
  max = anyInside ? hi : kNoData;
  min = (anyInside && !anyOutside) ? lo : kNoData;
}

std::int16_t InverseSignal::ValueAtPosition(std::int64_t position) const {
  if (position < startPosition || position >= endPosition) return kNoData;
  const std::int64_t point = (position - startPosition) / (std::int64_t(averaging) * channels);
  if (point >= points) return kNoData;
  return RingValue(int(point));
}

InverseSignal UpdateTransformDisplay(SpectrumState& state, SpectrumWork& storage, int channels) {
  const int N = state.points;
  InverseSignal inv;
  inv.points = N;
  inv.startPosition = state.startPosition;
  inv.endPosition = state.endPosition;
  inv.averaging = state.averaging;
  inv.channels = std::max(channels, 1);
  if (!state.inverseShown) {
    state.savedHalfSpectrum = state.halfSpectrum;
    state.inverseShown = true;
  } else {
    // A repeated call starts from the same saved bins and drops what was written to the half
    // spectrum in between.
    state.halfSpectrum = state.savedHalfSpectrum;
  }
  storage.Ensure(TransformWorkSize(std::max(N, 1)));
  std::vector<Complex16>& work = storage.work;
  for (int k = 0; k <= N / 2 && k < int(state.halfSpectrum.size()); ++k)
    work[k] = state.halfSpectrum[k];
  for (int k = N / 2 + 1; k < N; ++k) {
    const Complex16 b = work[N - k];
    // Conjugate symmetry makes the inverse real, so the real parts suffice below; for N = 8, entry
    // 5 mirrors entry 3. Negating -32768 does not fit 16 bits, hence 32767.
    work[k] = {b.re, std::int16_t(b.im == -32768 ? 32767 : -b.im)};
  }
  const int d = TransformWorkArray(storage, N, true);
  inv.powerOfTwo = IsPowerOfTwoCount(N);
  const int log2N = FloorLog2(N);
  inv.chirpScale = double(N) * 16384.0 / double(1 << log2N);
  // With Converted this scales a raw value by 2^(exponent + d) / N: N = 1024, exponent 2 and d = 3
  // give shift 5, a factor of 1/32.
  inv.shift = log2N - state.exponent - d;
  inv.mean = state.mean;
  inv.values.resize(N);
  for (int i = 0; i < N; ++i) inv.values[i] = work[i].re;

  // Fit into 16 bits: halve (mean, values through the shift) until the extremes fit.
  if (N > 0) {
    const auto [lo, hi] = std::minmax_element(inv.values.begin(), inv.values.end());
    const int iLo = int(lo - inv.values.begin()), iHi = int(hi - inv.values.begin());
    // Converted rises with the raw value, so testing the two extremes covers all points. The upper
    // limit is 32766 because from there RingValue would round to 32768; anything below rounds to
    // 32764 at most.
    while (inv.Converted(iLo) < -32768 || inv.Converted(iHi) >= 32766) {
      inv.mean = HalveRounded(inv.mean);
      ++inv.shift;
      ++inv.slopeDoublings;
      if (inv.slopeDoublings > 64) break;
    }
  }
  return inv;
}

void FitDisplayScale(int doublings, double maxScale, float& scale, float& offset) {
  for (int i = 0; i < doublings; ++i) {
    // Tested before doubling, so the limit is not overstepped: scale 300 with limit 1000 and 3
    // doublings stops at 600, the offset halved once.
    if (std::abs(double(scale) * 2) > maxScale) break;
    scale *= 2;
    offset /= 2;
  }
}

}  // namespace kx::pb
