// A calibration the user entered survives a remote mode switched while the scan runs: the
// switch restarts the acquisition, and the next recording's file (read with the tests' own reader)
// holds the slope, intercept and unit the Fixed Calibration dialog was given, beside the other
// channel's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Type;

struct RemoteRoad {
  const char* name;
  std::vector<ui::UINT> commands;  // each restarts the scan
};

class RemoteModeCalibration : public ::testing::TestWithParam<RemoteRoad> {};

INSTANTIATE_TEST_SUITE_P(Switches, RemoteModeCalibration,
                         ::testing::Values(RemoteRoad{"RemoteEventsOn", {kCmdRemoteEventsPlus}},
                                           RemoteRoad{"RemoteStorageOnAndOff", {kCmdRemoteStorage1, kCmdRemoteStorage1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RemoteModeCalibration, TheRecordedFileHoldsTheFixedCalibration) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.channels = 2;
  test::RunningAcquisition p(29, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("400");
  // +full scale (8192 counts) is 5 kPa, -full scale -3 kPa: 8 / 16384 kPa a count, 1 kPa at 0.
  const std::string calibration = test::Answer(
      "FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "-3"), Type(kFixedTag, "kPa"), Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({calibration, test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
  const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };

  p.command(kCmdFixedCalibration);  // on the selected waveform's channel, input 1
  for (ui::UINT command : GetParam().commands) {
    const std::uint64_t before = starts();
    p.command(command);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << "restarted: " << p.boxes();
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.cb().columnsProduced > 0; }));
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  p.waitStored(200);
  ASSERT_NO_FATAL_FAILURE(p.close());

  const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.physicalChannels, (std::vector<unsigned>{1, 2}));
  EXPECT_DOUBLE_EQ(f.recordSlopes[0], 8.0 / 16384);
  EXPECT_DOUBLE_EQ(f.recordIntercepts[0], 1.0);
  EXPECT_EQ(f.unitTags[0], "kPa ") << "the typed unit, padded to four characters as every tag";
  EXPECT_DOUBLE_EQ(f.recordSlopes[1], 20.0 / 32768) << "the other channel keeps its own";
  EXPECT_DOUBLE_EQ(f.recordIntercepts[1], 0.0);
  EXPECT_EQ(f.unitTags[1], "Volt");
  EXPECT_GT(f.scans.size(), 0u);
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
