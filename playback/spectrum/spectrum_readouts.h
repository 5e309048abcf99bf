// The spectrum pane's readouts and levels: the value at the frequency cursor and level line,
// its magnitude (engineering units) or dB form, Scale DB, the labels of the dB scale in the
// pane's margin, and the Average Power dialog's figures (mean power frequency, harmonic
// distortion).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "playback/spectrum/fixed_point_fft.h"
#include "playback/spectrum/spectrum_view.h"

namespace kx::pb {

// Row of the trace for a group power v in a pane of `rows` rows: rows - 1 - FindLevelRow for
// v > 0, the bottom row for 0, -1 (above the pane) beyond the top level. No row (gap) for -1.
inline constexpr int kGapRow = -32768;
int TraceRow(std::int64_t groupPower, std::span<const std::uint32_t> levels, double topLevel);

// The power the level line reads at the cursor. `traceRow` is the trace's row at the cursor.
double SpectrumValueAtCursor(const SpectrumView& view, std::span<const std::uint32_t> power,
                             int rows, int traceRow);

// The squared amplitude b = 4^(e+1) v / N^2 of a power v.
double SquaredAmplitude(double power, int exponent, int N);

// What the marker field shows: kind 5 (dB against the reference; minus infinity for b = 0) or
// kind 4 (magnitude |slope| x sqrt(b) x 0.25; 0 at or below the bottom level).
struct SpectrumValueText {
  int kind = 4;
  double value = 0;
  bool minusInfinity = false;
};
SpectrumValueText ShowSpectrumValue(const SpectrumView& view, double valueAtCursor, int exponent,
                                    int N, double calibrationSlope);

// The live field's frequency readout at the cursor: the frequency in Hz, or with Shift held the
// period 1/f in seconds; a cursor at frequency 0 shows the frequency 0 rather than a period.
struct FrequencyReadout {
  bool period = false;
  double value = 0;
};
FrequencyReadout ShowFrequencyReadout(const SpectrumView& view, const SpectrumScale& scale,
                                      bool shiftHeld);

// Resets the reference and top levels (1.0 and 2147483647.0).
void ResetSpectrumLevels(SpectrumView& view);

// Scale DB: with the level line above the bottom row the level line's value becomes the top of
// the pane and reads 0 dB; a level line on the bottom row or a non-positive value resets.
// The caller rebuilds the level table afterwards.
void ScaleDb(SpectrumView& view, double valueAtCursor, int exponent, int N, int rows);

// Labels of the dB scale: every 20 rows from the bottom, "%6.2lf" of that row's dB.
struct DbLabel {
  int row;  // pane row the label sits on (bottom-aligned)
  std::string text;
};
std::vector<DbLabel> DbScaleLabels(const SpectrumView& view, int rows, int exponent, int N);

// Mean power frequency sum(f(k) P(k)) / sum(P(k)) over k = 1 .. N/2 of the unsmoothed half
// spectrum, P(N/2) quartered for an even N; none when there is no power.
std::optional<double> MeanPowerFrequency(std::span<const Complex16> halfSpectrum, int N,
                                         const SpectrumScale& scale);

// Harmonic distortion at the cursor's group: (power of all bins above the group) / (power of
// the group), of the unsmoothed half spectrum; none when the group has no power. As dB
// (10 log10) or as a percentage.
std::optional<double> HarmonicDistortion(std::span<const Complex16> halfSpectrum, int N,
                                         const SpectrumView& view, int cursorX, bool inDb);

}  // namespace kx::pb
