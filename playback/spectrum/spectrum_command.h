// The headless steps of the transform commands and of the pane around them: taking a
// transform's result into the spectrum state (compression bound, level reset, power table,
// layout), laying out the pane for a compression or zoom, Average Power and Compress FRQ
// checks, and leaving the spectrum.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "playback/spectrum/spectrum_state.h"
#include "playback/spectrum/spectrum_transform.h"

namespace kx::pb {

struct SpectrumPaneSize {
  int width = 1;  // pixel columns of the pane
  int rows = 2;   // pixel rows of the pane
};

struct TransformRequest {
  TransformSpan span;
  bool windowed = false;
  int windowType = kHanning;
  int channel = 0;
  int screenCompression = 1;
  bool quarterNyquist = false;  // count the last bin of an even N once
  double sampleInterval = 1.0;
  ProgressLetter progress;  // told the phases of the work (may be empty)
};

// Whether a transform can start: 0, or message 92 when strip 1 shows no channel of the file,
// 90 when the lower pane would have fewer than 2 rows.
int CheckTransformAllowed(int strip1Channel, int channels, int paneRows);
// Whether the inverse can run: 0, or message 88 for a screen format with one strip, 89 when
// the file has no spare channel record for the pseudo channel.
int CheckInverseAllowed(int strips, int channels, int channelRecords);

// Runs the transform of `points` (read over request.span) and takes the result into the
// state: the compression bound, a reset of compression and zoom when N changed, a reset of
// the levels when no spectrum was shown or the channel changed, the power table, the level
// table and the layout with the cursor on the strongest group.
void ApplyTransform(SpectrumState& state, SpectrumWork& storage, const TransformRequest& request,
                    std::span<const std::int32_t> points, const SpectrumPaneSize& pane,
                    std::vector<std::uint32_t>& levels);

// Lays the pane out (mode > 0 a new compression, 0 seek the strongest group, -1 a zoom
// change): groups, decimals, cursor and level line. The trace rows at the cursor come from the
// power and level tables.
void LayoutSpectrumPane(SpectrumState& state, const SpectrumPaneSize& pane,
                        std::span<const std::uint32_t> levels, double sampleInterval, int mode);

// Compress FRQ: the message for a refused compression and zoom (0 when accepted): 80 above the
// maximum, 36 below 1, 81 a zoom outside 1 .. 4, 82 a zoom above 1 with compression.
int CheckFrequencyCompression(int compression, int zoom, int maxCompression);
// Shrink and Expand of the Compress FRQ dialog.
void ShrinkFrequencyView(int& compression, int& zoom, int maxCompression);
void ExpandFrequencyView(int& compression, int& zoom);

// The FFT size dialog: the point counts offered (c, 2c, 4c ... from c = screen points capped at
// 16384, while the count stays at most 16384 and the doubling factor at most the screens the
// data fills), the preselected entry (c doubled once per factor 2 of the compression) and the
// averaging it starts with (the compression divided by that doubling).
struct FftSizeChoices {
  std::vector<int> counts;
  int selected = 0;
  int averaging = 1;
};
FftSizeChoices FftSizeDialogChoices(int screenPoints, int countScreens, int compression);

// The dialog's OK: the message for refused input (0 when accepted; 83 averaging not above 0,
// 84 an even averaging below 16384 points, 85 a compression beyond the screens the data
// fills, with `limit` the largest averaging allowed) and the new display compression.
struct FftSizeCheck {
  int message = 0;
  long limit = 0;
  int compression = 0;
};
FftSizeCheck CheckFftSize(long averaging, int countIndex, int count, int countScreens);

// Leaves the spectrum: readouts off, cursor and level line gone, state cleared, work storage
// released.
void EndTransform(SpectrumState& state, SpectrumWork& storage);

}  // namespace kx::pb
