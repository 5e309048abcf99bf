// Scale and offset arithmetic of the live display.
#include "acquisition/display/vertical_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kx::acq {
namespace {

std::int16_t ToI16(long long v) {
  return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
}

}  // namespace

float MaxScale(int plotHeight) {
  if (plotHeight < 2) return std::numeric_limits<float>::max();
  return static_cast<float>((32768 - plotHeight) / (plotHeight - 1));
}

float ClampScale(float scale, float maxScale) {
  float r = scale;
  if (std::fabs(scale) > maxScale) r = std::copysign(maxScale, scale);
  if (std::fabs(scale) < kMinScale) r = std::copysign(kMinScale, r);
  return r;
}

float ClampOffset(float offset) { return std::clamp(offset, -kMaxOffset, kMaxOffset); }

std::int16_t Magnification(int stripHeight, float scale) {
  return ToI16(std::llround(static_cast<double>(stripHeight) * static_cast<double>(scale)));
}

std::int16_t OffsetCounts(float offset, int stripHeight, std::int16_t m) {
  long long v = std::llround(static_cast<double>(offset) * 32768.0);
  if ((stripHeight & 1) && m != 0) v += 16384 / m + 1;
  return ToI16(v);
}

int ValueRow(int middle, int value, std::int16_t off, std::int16_t m) {
  const long long sum = static_cast<long long>(value / 2) + off;
  return middle - static_cast<int>((sum * m) / 32768);
}

int RowToCounts(int row, int middle, int plotTop, std::int16_t off, std::int16_t m) {
  if (m == 0) return 0;
  const long long t = (static_cast<long long>(middle - row + plotTop) * 32768) / m - off;
  const long long v = t >= 0 ? 2 * t + 2 : 2 * t - 2;
  if (v < -32768) return -32768;
  int value = static_cast<int>(std::min<long long>(v, 32766)) & ~3;
  // The value must be one that is drawn on this row: the division truncates toward zero, the sign
  // of t is not always that of the drawn sum, and rounding down to the flag-free multiple of 4
  // can leave the value a row away. A trigger level placed with the mouse then fires where the
  // user put the marker, and the marker comes back there. A row that no multiple of 4 reaches
  // (magnifications near the largest) keeps the nearer neighbour.
  const int target = row - plotTop;
  for (int step = 0; step < 8; ++step) {
    const int drawn = ValueRow(middle, value, off, m);
    if (drawn == target) break;
    const int next = value + (((drawn > target) == (m > 0)) ? 4 : -4);
    if (next < -32768 || next > 32764) break;
    const int nextDrawn = ValueRow(middle, next, off, m);
    if ((nextDrawn - target) * (drawn - target) < 0) {
      if (std::abs(nextDrawn - target) < std::abs(drawn - target)) value = next;
      break;
    }
    value = next;
  }
  return value;
}

std::optional<ScaleOffset> GrowStep(ScaleOffset v, float maxScale) {
  if (std::fabs(2.0f * v.scale) > maxScale) return std::nullopt;
  return ScaleOffset{v.scale * 2.0f, v.offset};
}

std::optional<ScaleOffset> ShrinkStep(ScaleOffset v) {
  if (std::fabs(v.scale * 0.5f) < kMinScale) return std::nullopt;
  return ScaleOffset{v.scale * 0.5f, v.offset};
}

ScaleOffset GrowToSelection(ScaleOffset v, SelectionRows sel, const Strip& s, const WaveformLayout& w,
                            const PlotLayout& l, float maxScale) {
  const int h = s.bottom - s.top;
  const int rows = std::max(1, sel.bottom - sel.top);
  if (v.scale == 0 || w.stripHeight == 0 || l.plotHeight < 2) return v;
  const float scale = ClampScale(static_cast<float>(h) * v.scale / static_cast<float>(rows), maxScale);
  const double perStrip = static_cast<double>(l.plotHeight - 1) * scale / w.strips;
  const double offset = v.offset +
                        (sel.bottom - s.middle - l.plotTop) / (static_cast<double>(w.stripHeight) * v.scale) +
                        (s.middle - s.bottom) / perStrip;
  return {scale, ClampOffset(static_cast<float>(offset))};
}

ScaleOffset ShrinkToSelection(ScaleOffset v, SelectionRows sel, const Strip& s, const WaveformLayout& w,
                              const PlotLayout& l, float maxScale) {
  const int h = std::max(1, s.bottom - s.top);
  if (v.scale == 0 || w.stripHeight == 0 || l.plotHeight < 2) return v;
  const float scale =
      ClampScale(static_cast<float>(sel.bottom - sel.top) * v.scale / static_cast<float>(h), maxScale);
  const double perStrip = static_cast<double>(l.plotHeight - 1) * scale / w.strips;
  const double offset = v.offset + (s.middle - sel.top + l.plotTop) / perStrip -
                        (s.middle - s.top) / (static_cast<double>(w.stripHeight) * v.scale);
  return {scale, ClampOffset(static_cast<float>(offset))};
}

float MovedOffset(ScaleOffset v, int pixels, int stripHeight) {
  if (v.scale == 0 || stripHeight == 0) return v.offset;
  return ClampOffset(static_cast<float>(pixels / (static_cast<double>(stripHeight) * v.scale) + v.offset));
}

}  // namespace kx::acq
