// The time marker on display rings the test fills by hand: at expansion 4 it flags the four
// columns of its scan (fewer at the left end of the filled ring), keeps the entries it covers,
// reads its scan's words from a fixture, and gives everything back when cleared.
#include "playback/marks/time_marker.h"

#include <gtest/gtest.h>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class TimeMarkerTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    Fixture f;
    f.channels = 2;
    f.samples = RampSamples(2, 50);
    WriteFixture("run.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "run.KVR"), 0);
    ASSERT_EQ(AllocDisplayRings(rings, 16, 2), 0);
    // Columns 0..19 filled at ring indices 0..19; the four copies of scan s have the min entry
    // 0x0800 + 4s (flags 00).
    rings.fillFront = 20;
    rings.frontColumn = 20;
    rings.backColumn = -1;
    rings.fillBack = rings.wrap(-1);
    for (int c = 0; c < 20; ++c) rings.minOf(1)[c] = static_cast<std::int16_t>(0x0800 + 4 * (c / 4));
    layout.channels = 2;
    layout.E = 4;
    layout.samplesPerColumn = 2;
    layout.V = 16;
  }
  OpenFileState file;
  SampleBlockBuffer block;
  DisplayRings rings;
  ColumnBuffers buffers;
  DisplayLayout layout;
  MarkerReturn back;
};

TEST_F(TimeMarkerTest, ExpansionFourFlagsTheFourColumnsOfTheScanAndClearingRestoresThem) {
  TimeMarker m;
  // The cursor on scan 3, copy 2 of 4: absolute column 14; the scan's columns are 12..15.
  SetTimeMarker(m, rings, buffers, file, block, layout, 3 * 2, 14, 2, 1, back);
  EXPECT_TRUE(m.on);
  EXPECT_EQ(m.columns, 4);
  EXPECT_EQ(m.stash[0], 0x0800 + 4 * 3);
  for (int c = 0; c < 20; ++c) {
    EXPECT_EQ(rings.minOf(1)[c] & 3, c >= 12 && c < 16 ? 1 : 0) << c;
  }
  const std::vector<std::int16_t> ramp = RampSamples(2, 50);
  EXPECT_EQ(m.scanWords, (std::vector<std::int16_t>{ramp[6], ramp[7]}));
  ClearTimeMarker(m, rings, buffers, layout);
  EXPECT_FALSE(m.on);
  for (int c = 0; c < 20; ++c) EXPECT_EQ(rings.minOf(1)[c], 0x0800 + 4 * (c / 4)) << c;
}

TEST_F(TimeMarkerTest, AtTheLeftEndOfTheFilledRingFewerColumnsAreFlagged) {
  rings.backColumn = 1;  // columns 2.. are filled
  TimeMarker m;
  SetTimeMarker(m, rings, buffers, file, block, layout, 0, 1, 1, 1, back);  // scan 0: columns 0..3
  EXPECT_EQ(m.columns, 2);
  EXPECT_EQ(m.firstColumn, 2);
  EXPECT_EQ(rings.minOf(1)[2] & 3, 1);
  EXPECT_EQ(rings.minOf(1)[3] & 3, 1);
  EXPECT_EQ(rings.minOf(1)[4] & 3, 0);
}

TEST_F(TimeMarkerTest, SettingItWhereGoToTmWouldReturnTakesTheOldMarker) {
  TimeMarker m;
  SetTimeMarker(m, rings, buffers, file, block, layout, 2 * 2, 8, 0, 1, back);
  back.previousPosition = 3 * 2;  // Go to TM came from scan 3
  ClearTimeMarker(m, rings, buffers, layout);
  m.on = true;  // the marker is moved while on
  SetTimeMarker(m, rings, buffers, file, block, layout, 3 * 2, 12, 0, 1, back);
  EXPECT_EQ(back.previousPosition, 2 * 2);
  EXPECT_EQ(m.markerSample, 3 * 2);
}

}  // namespace
}  // namespace kx::pb::test
