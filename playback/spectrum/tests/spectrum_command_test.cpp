// The transform commands' headless steps: a transform taken into the state and laid out, the
// Compress FRQ checks and leaving the spectrum.
#include "playback/spectrum/spectrum_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "playback/spectrum/spectrum_painter.h"

namespace kx::pb {
namespace {

// Whether the frequency cursor's group holds the bin.
bool CursorOnBin(const SpectrumView& v, int bin) {
  const int first = GroupFirstBin(v, GroupAtColumn(v, v.cursorX));
  return first <= bin && bin < first + v.frequencyCompression;
}

std::vector<std::int32_t> Tone(int N, int bin) {
  std::vector<std::int32_t> v(N);
  for (int n = 0; n < N; ++n)
    v[n] = 4 * std::int32_t(std::lround(2000 * std::sin(2 * std::numbers::pi * bin * n / N)));
  return v;
}

TEST(SpectrumCommand, TransformIsTakenIntoTheStateAndTheCursorSeeksTheTone) {
  SpectrumState state;
  SpectrumWork storage;
  std::vector<std::uint32_t> levels;
  TransformSpanInput in{false, 2000, 1, 1, 100000, 0, -750, 749, false, 0};
  TransformRequest request;
  request.span = ComputeTransformSpan(in);
  request.sampleInterval = 0.001;
  const SpectrumPaneSize pane{800, 120};
  ApplyTransform(state, storage, request, Tone(1500, 300), pane, levels);
  EXPECT_EQ(state.points, 1500);
  EXPECT_EQ(storage.tableSize, 4096);
  EXPECT_EQ(state.spectrumShown, 1);
  EXPECT_EQ(state.view.maxFrequencyCompression, 1);  // 750 bins fit 800 columns
  EXPECT_EQ(levels.size(), 120u);
  EXPECT_EQ(BinAtColumn(state.view, state.view.cursorX), 300);
  EXPECT_EQ(state.view.levelRow,
            ComputeColumnRows(state.view, state.power, levels, 800)[state.view.cursorX + 1]);
  EXPECT_TRUE(state.view.valueReadoutOn);

  // A narrower pane for the next size: compression bound and reset.
  request.span.points = 3000;
  ApplyTransform(state, storage, request, Tone(3000, 300), {500, 120}, levels);
  EXPECT_EQ(state.view.maxFrequencyCompression, 1500 / 500 + 1);
  EXPECT_EQ(state.view.frequencyCompression, 4);
  EXPECT_TRUE(CursorOnBin(state.view, 300));

  // A new compression keeps the cursor on its bin (the middle bin of its old group).
  const int bin = BinAtColumn(state.view, state.view.cursorX);
  LayoutSpectrumPane(state, {500, 120}, levels, 0.001, 2);
  EXPECT_EQ(state.view.frequencyCompression, 2);
  EXPECT_TRUE(CursorOnBin(state.view, bin));

  EndTransform(state, storage);
  EXPECT_EQ(state.spectrumShown, 0);
  EXPECT_EQ(state.view.cursorX, kNoPosition);
  EXPECT_EQ(storage.tableSize, 0);
}

TEST(SpectrumCommand, PreconditionsOfTransformAndInverse) {
  EXPECT_EQ(CheckTransformAllowed(0, 4, 100), 0);
  EXPECT_EQ(CheckTransformAllowed(4, 4, 100), 92);  // strip 1 shows no channel with data
  EXPECT_EQ(CheckTransformAllowed(-1, 4, 100), 92);
  EXPECT_EQ(CheckTransformAllowed(3, 4, 1), 90);
  EXPECT_EQ(CheckInverseAllowed(2, 4, 5), 0);
  EXPECT_EQ(CheckInverseAllowed(1, 4, 5), 88);
  EXPECT_EQ(CheckInverseAllowed(4, 29, 29), 89);  // no spare record for the pseudo channel
}

TEST(SpectrumCommand, CompressFrqChecksShrinkAndExpand) {
  struct Case {
    int compression, zoom, message;
  };
  for (const Case c : {Case{1, 1, 0},
                       {5, 1, 0},
                       {6, 1, 80},
                       {0, 1, 36},
                       {1, 5, 81},
                       {1, 0, 81},
                       {3, 2, 82},
                       {1, 4, 0}}) {
    EXPECT_EQ(CheckFrequencyCompression(c.compression, c.zoom, 5), c.message)
        << c.compression << " " << c.zoom;
  }
  int compression = 1, zoom = 3;
  ShrinkFrequencyView(compression, zoom, 5);
  EXPECT_EQ(zoom, 2);
  ExpandFrequencyView(compression, zoom);
  ExpandFrequencyView(compression, zoom);
  ExpandFrequencyView(compression, zoom);
  EXPECT_EQ(zoom, 4);
  zoom = 1;
  compression = 5;
  ShrinkFrequencyView(compression, zoom, 5);
  EXPECT_EQ(compression, 5);
  ExpandFrequencyView(compression, zoom);
  EXPECT_EQ(compression, 4);
}

TEST(SpectrumCommand, FftSizeDialogChoicesAndChecks) {
  // 1024 screen points, data for 8 screens, compression 12 (two factors of 2).
  FftSizeChoices c = FftSizeDialogChoices(1024, 8, 12);
  EXPECT_EQ(c.counts, (std::vector<int>{1024, 2048, 4096, 8192}));
  EXPECT_EQ(c.selected, 2);
  EXPECT_EQ(c.averaging, 3);
  // The preselection stops at 16384 points; one screen of data offers the screen count only.
  c = FftSizeDialogChoices(4096, 100, 64);
  EXPECT_EQ(c.counts.back(), 16384);
  EXPECT_EQ(c.selected, 2);
  EXPECT_EQ(c.averaging, 16);
  EXPECT_EQ(FftSizeDialogChoices(1024, 1, 4).counts, (std::vector<int>{1024}));

  struct Case {
    long averaging;
    int index, count, screens, message;
    long limit;
    int compression;
  };
  const Case cases[] = {
      {3, 2, 4096, 40, 0, 0, 12},    {0, 2, 4096, 40, 83, 0, 0}, {4, 2, 4096, 40, 84, 0, 0},
      {4, 2, 16384, 40, 0, 0, 16},  // even averaging allowed at 16384 points
      {11, 2, 4096, 40, 85, 9, 0},  // 40 / 4 = 10, lowered to odd
      {11, 2, 16384, 40, 85, 10, 0},
  };
  for (const Case& k : cases) {
    const FftSizeCheck r = CheckFftSize(k.averaging, k.index, k.count, k.screens);
    EXPECT_EQ(r.message, k.message) << k.averaging << " " << k.count;
    EXPECT_EQ(r.limit, k.limit) << k.averaging << " " << k.count;
    EXPECT_EQ(r.compression, k.compression) << k.averaging << " " << k.count;
  }
}

}  // namespace
}  // namespace kx::pb
