// Readouts, Scale DB and dB labels of the spectrum pane.
#include "playback/spectrum/spectrum_readouts.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "playback/spectrum/spectrum_power.h"

namespace kx::pb {

namespace {

// Unsmoothed bin powers for the dialog's figures: P(N/2) quartered for an even N.
std::vector<double> RawPowers(std::span<const Complex16> halfSpectrum, int N) {
  const int bins = std::min<int>(N / 2 + 1, int(halfSpectrum.size()));
  std::vector<double> p(std::max(bins, 0));
  for (int k = 0; k < bins; ++k)
    p[k] = double(halfSpectrum[k].re) * halfSpectrum[k].re +
           double(halfSpectrum[k].im) * halfSpectrum[k].im;
  // N >= 2 keeps N = 0 from quartering bin 0. Bin 0 itself is left whole here, unlike in
  // BinPowers.
  if (N % 2 == 0 && N >= 2 && int(p.size()) > N / 2) p[N / 2] /= 4;
  return p;
}

}  // namespace

int TraceRow(std::int64_t groupPower, std::span<const std::uint32_t> levels, double topLevel) {
  const int rows = int(levels.size());
  if (groupPower < 0) return kGapRow;
  // Checked before the search, which would otherwise count all thresholds only for powers beyond
  // the last one; here the top level itself still lands inside the pane.
  if (double(groupPower) > topLevel) return -1;
  if (groupPower == 0) return rows - 1;
  // Rows count down from the top while thresholds rise: with {0, 4, 64}, power 64 exceeds two
  // thresholds and gets row 0, power 1 exceeds one and gets row 1.
  return rows - 1 - FindLevelRow(levels, double(groupPower));
}

double SpectrumValueAtCursor(const SpectrumView& view, std::span<const std::uint32_t> power,
                             int rows, int traceRow) {
  const int group = GroupAtColumn(view, view.cursorX);
  std::int64_t g = GroupPower(power, GroupFirstBin(view, group), view.frequencyCompression);
  // An empty or zero group stands at the bottom level, because a zero could not be scaled by the
  // ratio below.
  double v = g > 0 ? double(g) : kBottomLevel;
  // Without a level line the group's own power is the reading; fewer than 2 rows would make the
  // exponent's divisor zero.
  if (view.levelRow == kNoPosition || rows < 2) return v;
  const double ratio = view.topLevel / kBottomLevel;
  if (traceRow < 0) {
    // The trace lies above the pane: scale the top level down to the level line.
    return view.topLevel * std::pow(ratio, -double(view.levelRow) / (rows - 1));
  }
  const int d = traceRow - view.levelRow;
  // Rows are evenly spaced in the logarithm, so each row up multiplies by the same factor. With
  // top level 64 and 3 rows the ratio is 256 and one row is 16: power 4 on row 1 reads 64 at level
  // row 0.
  return v * std::pow(ratio, double(d) / (rows - 1));
}

double SquaredAmplitude(double power, int exponent, int N) {
  // ldexp multiplies by 4^(exponent + 1), and N is squared as a double so that a large N cannot
  // overflow an int. With N = 1024 and exponent 0, a power of 2^20 gives 4, an amplitude of 2. N
  // must not be 0.
  return std::ldexp(power, 2 * (exponent + 1)) / (double(N) * N);
}

SpectrumValueText ShowSpectrumValue(const SpectrumView& view, double valueAtCursor, int exponent,
                                    int N, double calibrationSlope) {
  SpectrumValueText t;
  const double b = SquaredAmplitude(valueAtCursor, exponent, N);
  if (view.dbReadout) {
    t.kind = 5;
    if (b <= 0) {
      t.minusInfinity = true;
      t.value = -std::numeric_limits<double>::infinity();
    } else {
      // The factor is 10, not 20, because b is already a square.
      t.value = 10 * std::log10(b / view.referenceLevel);
    }
  } else {
    t.kind = 4;
    // SpectrumValueAtCursor hands back the bottom level for a group without power, so that value
    // shows as 0 rather than a small magnitude. Otherwise slope 2 and b = 10000 give 2 x 100 x
    // 0.25 = 50.
    t.value = valueAtCursor <= kBottomLevel ? 0 : std::abs(calibrationSlope) * std::sqrt(b) * 0.25;
  }
  return t;
}

FrequencyReadout ShowFrequencyReadout(const SpectrumView& view, const SpectrumScale& scale,
                                      bool shiftHeld) {
  const double f = FrequencyAtColumn(view, scale, view.cursorX);
  // The test f > 0 avoids dividing by zero and leaves a negative frequency shown as it is.
  if (shiftHeld && f > 0) return {true, 1.0 / f};
  return {false, f};
}

void ResetSpectrumLevels(SpectrumView& view) {
  view.referenceLevel = 1.0;
  view.topLevel = kDefaultTopLevel;
}

void ScaleDb(SpectrumView& view, double valueAtCursor, int exponent, int N, int rows) {
  if (view.levelRow == kNoPosition || view.levelRow >= rows - 1) {
    ResetSpectrumLevels(view);
    return;
  }
  const double reference = SquaredAmplitude(valueAtCursor, exponent, N);
  // Written as negated comparisons so that NaN resets too. Both values are checked before either
  // level is stored.
  if (!(valueAtCursor > 0) || !(reference > 0)) {
    ResetSpectrumLevels(view);
    return;
  }
  // The two levels belong together: the reference is the squared amplitude of the new top level,
  // so DbScaleLabels works out 0 dB for row 0.
  view.topLevel = valueAtCursor;
  view.referenceLevel = reference;
}

std::vector<DbLabel> DbScaleLabels(const SpectrumView& view, int rows, int exponent, int N) {
  std::vector<DbLabel> labels;
  if (rows < 2) return labels;
  // dB per row, constant because the thresholds grow geometrically: the default top level spans
  // about 99.34 dB, or 0.99 per row with 101 rows.
  const double step = (10 * std::log10(view.topLevel) - 10 * std::log10(kBottomLevel)) / (rows - 1);
  // The logarithm of SquaredAmplitude(topLevel) over the reference, written as a sum; it must
  // follow any change to that formula.
  const double dbTop = 10 * std::log10(view.topLevel) + 10 * std::log10(4.0) * (exponent + 1) -
                       20 * std::log10(double(N)) - 10 * std::log10(view.referenceLevel);
  // Counted from the bottom row: 50 rows give labels on rows 49, 29 and 9.
  for (int offset = 0; offset < rows; offset += 20) {
    const int row = rows - 1 - offset;
    char text[32];
    std::snprintf(text, sizeof text, "%6.2lf", dbTop - row * step);
    labels.push_back({row, text});
  }
  return labels;
}

std::optional<double> MeanPowerFrequency(std::span<const Complex16> halfSpectrum, int N,
                                         const SpectrumScale& scale) {
  const std::vector<double> p = RawPowers(halfSpectrum, N);
  double weighted = 0, total = 0;
  // Averaging stretches the time between points: averaging 2, N = 1000 and an interval of 0.001
  // give bins 0.5 apart.
  const double binHz = 1.0 / (double(scale.averaging) * std::max(N, 1) * scale.sampleInterval);
  // Bin 0 is skipped, so a constant offset does not pull the mean frequency down.
  for (int k = 1; k < int(p.size()); ++k) {
    weighted += k * binHz * p[k];
    total += p[k];
  }
  if (total <= 0) return std::nullopt;
  return weighted / total;
}

std::optional<double> HarmonicDistortion(std::span<const Complex16> halfSpectrum, int N,
                                         const SpectrumView& view, int cursorX, bool inDb) {
  const std::vector<double> p = RawPowers(halfSpectrum, N);
  const int first = GroupFirstBin(view, GroupAtColumn(view, cursorX));
  const int end = first + view.frequencyCompression;
  double group = 0, above = 0;
  // Bins below the group are left out altogether; those from `end` on count as above it.
  for (int k = std::max(first, 0); k < int(p.size()); ++k) (k < end ? group : above) += p[k];
  if (group <= 0) return std::nullopt;
  const double ratio = above / group;
  // A ratio of powers: 1 above against 100 in the group gives -20 dB, or 1 percent. Nothing above
  // the group has no logarithm and gives minus infinity.
  if (inDb) return ratio > 0 ? 10 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
  return ratio * 100;
}

}  // namespace kx::pb
