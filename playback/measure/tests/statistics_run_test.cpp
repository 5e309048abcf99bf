// The all-channels run over a two-channel fixture with its own calibrations (one negative):
// the statistics file gets the heading and one row per channel, worked out by hand.
#include "playback/measure/statistics_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

class StatisticsRunTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    Fixture f;
    f.channels = 2;
    f.sampleInterval = 1;
    f.channelRecords = {FixtureChannel{2.0, 1}, FixtureChannel{-0.5, 2}};
    // Channel 0 counts 1 2 3 (values 2 4 6); channel 1 counts 4 -2 0 (values -2 1 0); a fourth
    // scan lies outside the range.
    f.samples = {4, 16, 8, -8, 12, 0, 400, 400};
    WriteFixture("RUN.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "RUN.KVR"), 0);
    view.cursorSample = 0;
    view.markerSample = 2 * 2;  // scan 2
    labels.fileName = "RUN.KVR";
  }
  OpenFileState file;
  SampleBlockBuffer block;
  StatisticsView view;
  StatisticsLabels labels;
};

TEST_F(StatisticsRunTest, EveryChannelGetsItsRowAfterTheHeading) {
  StatisticsFile out;
  ASSERT_EQ(StartStatisticsFile(out, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(WriteAllChannelStatistics(file, block, view, out, labels, "c"), 0);
  std::ifstream in("S.CSV", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            StatisticsHeading(true, ',') +
                "1,3,4.0000E+00,\"Volt\",2.0000E+00,2.0000E+00,4.0000E+00,6.0000E+00,4.3205E+00,1.2000E+01,"
                "5.6000E+01,4.0000E+00,0.0000E+00,2.0000E+00,1.2000E+01,0.000,2.000,\"RUN.KVR\",\"c\"\r\n"
                "2,3,-3.3333E-01,\"Volt\",1.5275E+00,-2.0000E+00,0.0000E+00,1.0000E+00,1.2910E+00,-1.0000E+00,"
                "5.0000E+00,2.3333E+00,-6.5465E-01,1.0000E+00,-1.0000E+00,0.000,2.000,\"RUN.KVR\",\"c\"\r\n");
}

TEST_F(StatisticsRunTest, AFailedWriteStopsTheRun) {
  StatisticsFile out;
  ASSERT_EQ(StartStatisticsFile(out, "S.CSV", true, ',', false), 0);
  ASSERT_EQ(std::remove("S.CSV"), 0);
  EXPECT_EQ(WriteAllChannelStatistics(file, block, view, out, labels, "c"), kStatsCannotReopen);
  EXPECT_FALSE(out.open);
  EXPECT_FALSE(std::ifstream("S.CSV").good());
}

}  // namespace
}  // namespace kx::pb::test
