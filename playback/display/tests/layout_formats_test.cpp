// Window layout, scroll bar, whole-file compression, screen formats and channel scaling.
#include <gtest/gtest.h>

#include <cfloat>

#include "playback/display/display_layout.h"
#include "playback/display/screen_formats.h"

namespace kx::pb {
namespace {

DisplayLayout Layout(int width, int height, int channels, std::int64_t scans) {
  DisplayLayout l;
  l.readoutWidth = 80;
  l.textHeight = 12;
  l.scrollBarHeight = 16;
  l.channels = channels;
  l.dataBytes = scans * 2 * channels;
  ComputeClientLayout(l, width, height);
  UpdateScrollRange(l);
  return l;
}

TEST(ClientLayout, ColumnsAreWholeGroupsAndANarrowWindowHasNone) {
  DisplayLayout l = Layout(80 + 16 * 10 + 7, 200, 1, 1000);
  EXPECT_EQ(l.W, 160);
  EXPECT_EQ(l.V, 160);
  EXPECT_TRUE(l.scrollBarShown);
  EXPECT_EQ(l.H, 200 - 12 - 16 + 1);
  l = Layout(80 + 15, 200, 1, 1000);
  EXPECT_EQ(l.W, 0);
  EXPECT_EQ(l.V, 0);
}

TEST(ClientLayout, OverlappedFormatsReserveTheRightReadoutColumn) {
  DisplayLayout l;
  l.readoutWidth = 80;
  l.overlapped = true;
  ComputeClientLayout(l, 80 + 320, 100);
  EXPECT_EQ(l.W, 320);
  EXPECT_EQ(l.reserve0, 320 - 16 * ((400 - 160) / 16));
  EXPECT_EQ(l.V, l.W - l.reserve0);
}

TEST(CountScreens, WholeFileCompressionAndNoDivisionByZero) {
  // The right readout reserve (80 columns here) is left out in every format, so the whole-file
  // view shows the same columns whichever format is chosen.
  DisplayLayout l = Layout(80 + 160, 200, 2, 1000);
  ASSERT_EQ(l.W - l.reserve0, 80);
  EXPECT_EQ(CountScreens(l), 1000 * 4 / (80 * 4) + 1);
  // A window without columns: no fault, and the answer still puts the file in one column.
  l = Layout(50, 200, 2, 1000);
  ASSERT_EQ(l.W, 0);
  EXPECT_EQ(CountScreens(l), 1001);
  // More than 65535 screens keeps its true value.
  l = Layout(80 + 16, 200, 1, 1000);
  ASSERT_EQ(l.W, 16);
  ASSERT_EQ(l.reserve0, 16);
  EXPECT_EQ(CountScreens(l), 1001);
  // More than 65535 screens keeps its true value.
  l = Layout(80 + 160, 200, 1, 20'000'000);
  EXPECT_EQ(CountScreens(l), 20'000'000 / 80 + 1);
}

TEST(ScrollBar, LongFileRangeStaysBelow32768AndMapsBackAtBothEnds) {
  DisplayLayout l = Layout(80 + 640, 300, 1, 1'000'000);
  ASSERT_EQ(l.V, 640);
  EXPECT_LT(l.scrollRange, 32768);
  EXPECT_GT(l.scrollShift, 0);
  const std::int64_t firstScanRange = 1'000'000 - 640;
  EXPECT_EQ(l.scrollRange, firstScanRange >> l.scrollShift);
  CursorState c;
  // Cursor at the screen centre: left edge at scan 0.
  c.cursorSample = l.halfW;
  EXPECT_EQ(UpdateScrollPos(l, c), 0);
  EXPECT_EQ(ScanAtScrollPos(l, 0), 0);
  // Left edge at the last screen: the thumb at the range's end, and that maps back to within
  // one thumb step of the last screen's first scan.
  c.cursorSample = firstScanRange + l.halfW;
  EXPECT_EQ(UpdateScrollPos(l, c), l.scrollRange);
  const std::int64_t back = ScanAtScrollPos(l, l.scrollRange);
  EXPECT_LE(back, firstScanRange);
  EXPECT_GT(back, firstScanRange - (std::int64_t{1} << l.scrollShift));
}

TEST(ScreenFormats, TableIndexAndGetScreenFormatIndexAgree) {
  for (int index = 0; index < 10; ++index) {
    const ScreenFormat& f = ScreenFormatTable()[static_cast<std::size_t>(index)];
    EXPECT_EQ(GetScreenFormatIndex(f.waveformsPerStrip * f.strips, f.waveformsPerStrip > 1), index) << index;
  }
  EXPECT_EQ(GetScreenFormatIndex(0, false), 0);
  EXPECT_EQ(GetScreenFormatIndex(6, false), 10 + 12 + 1);
  EXPECT_EQ(GetScreenFormatIndex(6, true), 10 + 12);
}

TEST(ScreenFormats, MenuFormatKeepsGridDivisionAndByte27UserFormatHalvesOverlapped) {
  DataFileHeader h{};
  h.slotsAndGrid = static_cast<std::uint8_t>((5 << 2) | 1);
  h.fileKind = 3;
  ApplyScreenFormatIndex(h, 9);
  EXPECT_EQ(h.screenFormat, 2);
  EXPECT_EQ(h.stripCount, 16);
  EXPECT_EQ(h.slotsAndGrid >> 2, 5);
  EXPECT_EQ(h.fileKind, 3);
  ApplyScreenFormatIndex(h, GetScreenFormatIndex(5, true));
  EXPECT_EQ(h.screenFormat, 2);
  EXPECT_EQ(h.stripCount, 3);
  ApplyScreenFormatIndex(h, GetScreenFormatIndex(5, false));
  EXPECT_EQ(h.screenFormat, 1);
  EXPECT_EQ(h.stripCount, 5);
}

TEST(StripLayout, ShortWindowReducesTheStripsAndGeometryFollowsTheRule) {
  DataFileHeader h{};
  ApplyScreenFormatIndex(h, 9);  // 32 waveforms, overlapped
  for (int k = 0; k < 32; ++k) h.waveformChannels[k] = static_cast<std::uint8_t>(k);
  StripLayout s;
  ComputeStripLayout(s, h, 101, 12, 32, 33);
  // (101 - 1) / n >= 26 holds up to n = 3.
  EXPECT_EQ(s.strips, 3);
  EXPECT_EQ(h.stripCount, 3);
  EXPECT_EQ(s.slots, 6);
  EXPECT_EQ(s.stripHeight, 33);
  EXPECT_EQ(s.strip[0].top, 1);
  EXPECT_EQ(s.strip[0].bottom, 33);
  EXPECT_EQ(s.strip[1].top, 34);
  EXPECT_EQ(s.strip[1].bottom, 66);
  EXPECT_EQ(s.strip[2].centre, (67 + 99) / 2);
  EXPECT_TRUE(s.evenSlots.test(4));
  EXPECT_TRUE(s.oddSlots.test(5));
  EXPECT_FALSE(s.shown.test(6));
  EXPECT_EQ(s.formatIndex, GetScreenFormatIndex(6, true));
}

TEST(ChannelScale, ClampsAndUndo) {
  struct Case {
    double in;
    double out;
  };
  const int H = 101;  // max scale (32768 - 101) / 100 = 326
  for (const Case c : {Case{0, 0.2}, Case{-0.1, -0.2}, Case{0.1, 0.2}, Case{1e6, 326}, Case{-1e6, -326},
                       Case{1.5, 1.5}})
    EXPECT_DOUBLE_EQ(ClampChannelScale(c.in, H), c.out) << c.in;
  EXPECT_EQ(GetMaxScale(1), FLT_MAX);
  ChannelRecord r{};
  r.displayScale = 1;
  ChannelScales scales;
  ScaleUndo undo;
  EXPECT_TRUE(SetChannelScale(r, scales, undo, 3, 2.0, 0.7, H, 50));
  EXPECT_FLOAT_EQ(r.displayOffset, 0.5f);
  EXPECT_FLOAT_EQ(r.displayScale, 2.0f);
  EXPECT_EQ(undo.channel, 3);
  EXPECT_FLOAT_EQ(undo.scale, 1.0f);
  EXPECT_EQ(scales.pixelScale[3], 100);
  EXPECT_EQ(scales.baselineOffset[3], 16384);  // even strip height: no half-division term
  EXPECT_FALSE(SetChannelScale(r, scales, undo, 3, 2.0, 0.9, H, 50));  // same pair after clamping
  EXPECT_EQ(RoundFloat(-2.5), -3);
  EXPECT_EQ(RoundFloat(2.5), 3);
}

TEST(ChannelScale, ShiftMovesByPixelsAndAnEmptySlotDoesNothing) {
  DataFileHeader h{};
  ApplyScreenFormatIndex(h, 2);
  h.waveformChannels[0] = 0;
  h.waveformChannels[1] = 9;  // beyond the channels: empty
  StripLayout s;
  ComputeStripLayout(s, h, 201, 12, 2, 29);
  std::array<ChannelRecord, 2> records{};
  records[0].displayScale = 1;
  ChannelScales scales;
  ScaleUndo undo;
  EXPECT_EQ(GetSelectedChannel(s, 0), 0);
  EXPECT_EQ(GetSelectedChannel(s, 1), -1);
  EXPECT_EQ(GetSelectedChannel(s, 5), -1);
  EXPECT_DOUBLE_EQ(GetStripPixelScale(s, records[0]), s.stripHeight);
  EXPECT_TRUE(ShiftWaveform(records, scales, undo, s, 0, 10));
  EXPECT_FLOAT_EQ(records[0].displayOffset, 10.0f / s.stripHeight);
  EXPECT_FALSE(ShiftWaveform(records, scales, undo, s, 1, 10));
}

}  // namespace
}  // namespace kx::pb
