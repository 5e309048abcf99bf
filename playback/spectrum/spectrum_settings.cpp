// The spectrum's settings in the header's display words (see spectrum_settings.h).
#include "playback/spectrum/spectrum_settings.h"

#include <algorithm>

#include "playback/spectrum/spectrum_view.h"

namespace kx::pb {

namespace {

// Converts the spectrum's state to three 16-bit header words and back. At close,
// SpectrumSettingsAtClose reduces the live state to plain settings and PackSpectrumSettings merges
// them into the words; UnpackSpectrumSettings reads them again. Zoom and compression share one
// 4-bit code, written by SpectrumViewCode and read by ViewOfCode. The smoothing index doubles as
// the shown flag, so a shown spectrum must store at least 1.
constexpr std::uint16_t kMagnitudeBit = 0x8000;  // word 100
constexpr std::uint16_t kWindowTypeMask = 0xC000;
constexpr int kWindowTypeShift = 14;
constexpr std::uint16_t kWindowedBit = 0x2000;   // word 102
constexpr std::uint16_t kScrollBinMask = 0x1FFF;
constexpr std::uint16_t kViewCodeMask = 0x000F;  // word 104
constexpr int kSmoothingShift = 4;
constexpr int kLargestCode = 15;

}  // namespace

// A compression above 1 wins over any zoom. Zoom 3 at compression 1 gives 1, compression 5 gives
// 7, and compression 20 is capped from 22 to 15.
int SpectrumViewCode(int zoom, int compression) {
  if (compression <= 1 && zoom > 1) return 4 - std::min(zoom, 4);
  return std::min(std::max(compression, 1) + 2, kLargestCode);
}

FrequencyView ViewOfCode(int code) {
  if (code < 3) return {4 - code, 1};
  return {1, code - 2};
}

SpectrumSettings SpectrumSettingsAtClose(const SpectrumState& state, int pointsNow, int paneWidth) {
  const SpectrumView& v = state.view;
  SpectrumSettings s;
  s.magnitudeReadout = !v.dbReadout;
  s.windowType = state.windowType;
  s.smoothingIndex = v.smoothingIndex;
  // The three settings above are kept even with no spectrum; -2 (being left) counts as none.
  if (state.spectrumShown <= 0) return s;
  s.shown = true;
  s.windowed = state.windowed;
  // A bin number means another frequency at another point count, so zoom and scroll bin keep their
  // defaults. With 4096 points on 500 pixels the compression is 2048 / 500 + 1 = 5.
  if (pointsNow != state.points) {
    s.compression = MaxFrequencyCompression(pointsNow, paneWidth);
    return s;
  }
  s.zoom = v.zoomFactor;
  s.compression = v.frequencyCompression;
  s.scrollBin = v.scrollBin;
  return s;
}

void PackSpectrumSettings(const SpectrumSettings& s, SpectrumHeaderWords& w) {
  w.word100 = static_cast<std::uint16_t>((w.word100 & ~kMagnitudeBit) | (s.magnitudeReadout ? kMagnitudeBit : 0));
  w.word102 = static_cast<std::uint16_t>((w.word102 & ~kWindowTypeMask) |
                                         ((std::clamp(s.windowType, 1, 4) - 1) << kWindowTypeShift));
  // Must come before the early return: the cleared smoothing bits are what UnpackSpectrumSettings
  // takes as no spectrum shown.
  w.word104 = static_cast<std::uint16_t>(w.word104 & ~0x00FFu);
  if (!s.shown) return;
  const int code = SpectrumViewCode(s.zoom, s.compression);
  // Compression 13 reaches code 15 exactly and keeps its bin; from 14 on the file reopens at 13,
  // where the old scroll position no longer fits.
  const bool capped = code == kLargestCode && s.compression > kLargestCode - 2;
  // Scrolling can leave scrollBin negative, which unclamped would spill into the flag and window
  // type bits.
  const int bin = capped ? 0 : std::clamp(s.scrollBin, 0, int{kScrollBinMask});
  w.word102 = static_cast<std::uint16_t>((w.word102 & kWindowTypeMask) | (s.windowed ? kWindowedBit : 0) | bin);
  w.word104 = static_cast<std::uint16_t>(w.word104 | code | (std::clamp(s.smoothingIndex, 1, 15) << kSmoothingShift));
}

SpectrumSettings UnpackSpectrumSettings(const SpectrumHeaderWords& w) {
  SpectrumSettings s;
  s.magnitudeReadout = (w.word100 & kMagnitudeBit) != 0;
  s.windowType = ((w.word102 & kWindowTypeMask) >> kWindowTypeShift) + 1;
  const int smoothing = (w.word104 >> kSmoothingShift) & 15;
  if (smoothing == 0) return s;  // no spectrum was shown
  s.shown = true;
  s.smoothingIndex = smoothing;
  s.windowed = (w.word102 & kWindowedBit) != 0;
  s.scrollBin = w.word102 & kScrollBinMask;
  const FrequencyView view = ViewOfCode(w.word104 & kViewCodeMask);
  s.zoom = view.zoom;
  s.compression = view.compression;
  return s;
}

}  // namespace kx::pb
