// Transform results into the spectrum state, pane layout, dialog checks, leaving.
#include "playback/spectrum/spectrum_command.h"

#include <algorithm>

#include "playback/spectrum/spectrum_painter.h"
#include "playback/spectrum/spectrum_power.h"
#include "playback/spectrum/spectrum_readouts.h"

namespace kx::pb {

int CheckTransformAllowed(int strip1Channel, int channels, int paneRows) {
  if (strip1Channel < 0 || strip1Channel >= channels) return 92;
  if (paneRows < 2) return 90;
  return 0;
}

int CheckInverseAllowed(int strips, int channels, int channelRecords) {
  if (strips < 2) return 88;
  if (channels >= channelRecords) return 89;
  return 0;
}

void ApplyTransform(SpectrumState& state, SpectrumWork& storage, const TransformRequest& request,
                    std::span<const std::int32_t> points, const SpectrumPaneSize& pane,
                    std::vector<std::uint32_t>& levels) {
  const TransformSpan& span = request.span;
  // Both comparisons need the previous transform's values, so they come before the state is
  // overwritten.
  const bool newSize = span.points != state.points;
  const bool resetLevels = state.spectrumShown <= 0 || request.channel != state.channel;
  state.view.maxFrequencyCompression = MaxFrequencyCompression(span.points, pane.width);
  if (newSize) {
    state.view.frequencyCompression = state.view.maxFrequencyCompression;
    state.view.zoomFactor = 1;
  }
  if (resetLevels) ResetSpectrumLevels(state.view);
  // The table depends on the row count and the top level, so it is built after the level reset,
  // and otherwise the caller's table is used again.
  if (resetLevels || int(levels.size()) != pane.rows) {
    if (request.progress) request.progress('L');
    levels = BuildLevelTable(pane.rows, state.view.topLevel);
  }

  const SpectrumResult r =
      TransformPoints(storage, points, request.windowed, request.windowType, request.progress);
  state.points = span.points;
  state.averaging = span.averaging;
  state.startPosition = span.startPosition;
  state.endPosition = span.endPosition;
  state.pointsPerColumn = span.pointsPerColumn;
  state.screenCompression = request.screenCompression;
  state.windowed = request.windowed;
  // An unwindowed transform leaves the last window type in place.
  if (request.windowed) state.windowType = request.windowType;
  state.channel = request.channel;
  state.exponent = r.exponent;
  state.mean = r.mean;
  state.halfSpectrum = r.halfSpectrum;
  state.inverseShown = false;
  // Reads the half spectrum and point count stored just above, and must itself precede the layout,
  // which seeks the strongest group in this table.
  state.power = SmoothSpectrum(state.halfSpectrum, state.points, state.view.smoothingIndex,
                               request.quarterNyquist);
  state.spectrumShown = 1;
  LayoutSpectrumPane(state, pane, levels, request.sampleInterval, 0);
}

void LayoutSpectrumPane(SpectrumState& state, const SpectrumPaneSize& pane,
                        std::span<const std::uint32_t> levels, double sampleInterval, int mode) {
  SpectrumView& view = state.view;
  // The bin is read before LayoutGroups regroups the view; afterwards the same column could stand
  // for another bin.
  const int cursorBin = view.cursorX != kNoPosition ? BinAtColumn(view, view.cursorX) : 0;
  LayoutGroups(view, state.points, pane.width, mode, cursorBin);
  ComputeReadoutDecimals(view, {state.points, state.averaging, sampleInterval});
  if (mode == 0) {
    view.cursorX = SeekColumn(view, state.power, pane.width);
  } else {
    // Puts the cursor back on its former bin, held within the pane's last column.
    view.cursorX = std::min(ColumnOfBin(view, cursorBin), std::max(pane.width - 1, 0));
  }
  const auto rows = ComputeColumnRows(view, state.power, levels, pane.width);
  // The row of column x stands at index x + 1, so the cursor must be settled first.
  view.levelRow = rows[view.cursorX + 1];
  view.frequencyReadoutOn = view.valueReadoutOn = true;
}

// The first failing test decides. With a maximum of 8, compression 9 gives 80, 0 gives 36, and 4
// with zoom 2 gives 82.
int CheckFrequencyCompression(int compression, int zoom, int maxCompression) {
  if (compression > maxCompression) return 80;
  if (compression < 1) return 36;
  if (zoom < 1 || zoom > 4) return 81;
  if (zoom > 1 && compression > 1) return 82;
  return 0;
}

// Zoom and compression form one scale: shrinking from zoom 3 passes zoom 2 and 1, then compression
// 2, 3 and so on up to the maximum. One of the two thus stays at 1, as CheckFrequencyCompression
// demands; ExpandFrequencyView walks the other way.
void ShrinkFrequencyView(int& compression, int& zoom, int maxCompression) {
  if (zoom == 1)
    compression = std::min(compression + 1, maxCompression);
  else
    --zoom;
}

void ExpandFrequencyView(int& compression, int& zoom) {
  if (compression == 1)
    zoom = std::min(zoom + 1, 4);
  else
    --compression;
}

FftSizeChoices FftSizeDialogChoices(int screenPoints, int countScreens, int compression) {
  FftSizeChoices c;
  // For 1000 screen points and 5 screens the list is 1000, 2000, 4000. Compression 12 halves twice
  // to 3, so 4000 is selected with averaging 3.
  const int first = std::min(std::max(screenPoints, 1), kMaxTransformPoints);
  for (int count = first, factor = 1; count <= kMaxTransformPoints && factor <= countScreens;
       count *= 2, factor *= 2)
    c.counts.push_back(count);
  // With countScreens below 1 the loop adds nothing, yet counts[0] is read below.
  if (c.counts.empty()) c.counts.push_back(first);
  int index = 0;
  for (int k = std::max(compression, 1); k % 2 == 0 && c.counts[0] << index < kMaxTransformPoints;
       k /= 2)
    ++index;
  // Factors of two beyond the list stay in the averaging: compression 16 with that list selects
  // 4000 and averaging 4.
  c.selected = std::min(index, int(c.counts.size()) - 1);
  c.averaging = std::max(compression, 1) >> c.selected;
  return c;
}

FftSizeCheck CheckFftSize(long averaging, int countIndex, int count, int countScreens) {
  FftSizeCheck r;
  if (averaging <= 0) {
    r.message = 83;
    return r;
  }
  const bool full = count == kMaxTransformPoints;
  // An even averaging has a twin with twice the points: 6 at index 0 and 3 at index 1 both mean
  // compression 6. At the largest count there is no doubling left, so even values pass.
  if (!full && averaging % 2 == 0) {
    r.message = 84;
    return r;
  }
  const long compression = averaging << countIndex;
  if (compression > countScreens) {
    long limit = long(countScreens) >> countIndex;
    // The limit offered must itself be accepted: 10 screens at index 0 give 9, at index 1 they
    // give 5.
    if (!full && limit % 2 == 0 && limit > 0) --limit;
    r.message = 85;
    r.limit = limit;
    return r;
  }
  r.compression = int(compression);
  return r;
}

void EndTransform(SpectrumState& state, SpectrumWork& storage) {
  if (state.spectrumShown <= 0) return;
  // A call arriving while the state is being taken down returns at the test above; the final 0
  // makes the next ApplyTransform reset the levels.
  state.spectrumShown = -2;
  state.view.frequencyReadoutOn = state.view.valueReadoutOn = false;
  state.view.cursorX = kNoPosition;
  state.view.levelRow = kNoPosition;
  state.inverseShown = false;
  state.savedHalfSpectrum.clear();
  state.power.clear();
  storage.Release();
  state.spectrumShown = 0;
}

}  // namespace kx::pb
