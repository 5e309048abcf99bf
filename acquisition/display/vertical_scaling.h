// Vertical scaling of waveforms: a channel's display scale and offset (kept in its channel
// record) turned into the two small integers the plotter works with, their limits, the
// Grow/Shrink/Invert/move arithmetic of the Scaling menu, and the reverse mapping from a
// window row to a sample value.
#pragma once

#include <cstdint>
#include <optional>

#include "acquisition/display/display_geometry.h"

namespace kx::acq {

inline constexpr float kMinScale = 0.2f;
inline constexpr float kMaxOffset = 0.5f;

// (32768 - plotHeight) div (plotHeight - 1) as a float; the largest float below 2 rows.
float MaxScale(int plotHeight);
// abs above maxScale -> maxScale with the input's sign; then abs below 0.2 -> 0.2.
float ClampScale(float scale, float maxScale);
float ClampOffset(float offset);

// round(stripHeight x scale), halves away from zero, within 16 bits.
std::int16_t Magnification(int stripHeight, float scale);
// round(offset x 32768) plus (16384 div magnification + 1) for an odd strip height.
std::int16_t OffsetCounts(float offset, int stripHeight, std::int16_t magnification);

// Row of a sample value (flag bits clear) in a strip, not clipped.
int ValueRow(int middle, int value, std::int16_t offsetCounts, std::int16_t magnification);
// Sample value of a window row in a strip (flag bits clear, within -32768..32764).
int RowToCounts(int row, int middle, int plotTop, std::int16_t offsetCounts,
                std::int16_t magnification);

struct ScaleOffset {
  float scale = 1.0f;
  float offset = 0.0f;
  friend bool operator==(const ScaleOffset&, const ScaleOffset&) = default;
};

// The channel whose scale or offset changed last, with its values before the change.
struct ScaleUndo {
  int channel = -1;
  ScaleOffset before;
};

// Grow / Shrink without a selection: nothing when the result leaves the bounds.
std::optional<ScaleOffset> GrowStep(ScaleOffset v, float maxScale);
std::optional<ScaleOffset> ShrinkStep(ScaleOffset v);

// Grow / Shrink to a selection (rows in window coordinates) inside strip s.
struct SelectionRows {
  int top = 0;
  int bottom = 0;
};
ScaleOffset GrowToSelection(ScaleOffset v, SelectionRows sel, const Strip& strip,
                            const WaveformLayout& w, const PlotLayout& l, float maxScale);
ScaleOffset ShrinkToSelection(ScaleOffset v, SelectionRows sel, const Strip& strip,
                              const WaveformLayout& w, const PlotLayout& l, float maxScale);
// The offset after moving a waveform by `pixels` (positive = up), bounded.
float MovedOffset(ScaleOffset v, int pixels, int stripHeight);

}  // namespace kx::acq
