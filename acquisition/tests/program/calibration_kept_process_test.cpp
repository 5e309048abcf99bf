// A calibration the user enters on a running program is where the other programs read it: in the
// header the program publishes (through the instance's driver, as the XY viewer reads it) as soon
// as the dialog closes, and, after Save Default Setup, in the program started next on that
// parameter file, whose recording holds it (read back with the tests' own reader).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/channel_record.h"
#include "common/control_block.h"
#include "common/data_file_header.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Type;

// The first channel record of the published header; none while nothing is published.
std::optional<ChannelRecord> PublishedFirstRecord(test::RunningAcquisition& p) {
  const void* image = p.publishedImage();
  if (image == nullptr) return std::nullopt;
  ChannelRecord r;
  std::memcpy(&r, static_cast<const char*>(image) + sizeof(DataFileHeader), sizeof r);
  return r;
}

TEST(CalibrationKept, AFixedCalibrationIsPublishedAtOnceAndSurvivesARestart) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.channels = 2;
  test::RunningAcquisition p(30, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("400");
  // +full scale (8192 counts) is 5 kPa, -full scale -3 kPa: 8 / 16384 kPa a count, 1 kPa at 0.
  const std::string calibration = test::Answer(
      "FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "-3"), Type(kFixedTag, "kPa"), Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({calibration, test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
  const auto isTheTypedLine = [](const std::optional<ChannelRecord>& r) {
    return r && r->calSlope == 8.0 / 16384 && r->calIntercept == 1.0 && std::memcmp(r->unitTag, "kPa ", 4) == 0;
  };
  ASSERT_FALSE(isTheTypedLine(PublishedFirstRecord(p)));

  p.command(kCmdFixedCalibration);  // on the selected waveform's channel, input 1
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return isTheTypedLine(PublishedFirstRecord(p)); }))
      << "the published header holds the line the user entered";
  p.command(kCmdSaveDefaultSetup);
  ASSERT_NO_FATAL_FAILURE(p.exit());

  // The next start, on the parameter file as saved.
  std::ifstream saved(work / "DIZERARO.BIN", std::ios::binary);
  p.parameterFile().assign(std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>());
  ASSERT_NO_FATAL_FAILURE(p.start());
  EXPECT_TRUE(isTheTypedLine(PublishedFirstRecord(p))) << "the line came back with the saved set-up";
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  p.waitStored(200);
  ASSERT_NO_FATAL_FAILURE(p.close());
  const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_DOUBLE_EQ(f.recordSlopes[0], 8.0 / 16384);
  EXPECT_DOUBLE_EQ(f.recordIntercepts[0], 1.0);
  EXPECT_EQ(f.unitTags[0], "kPa ");
  EXPECT_EQ(f.unitTags[1], "Volt") << "the other channel keeps its own";
  EXPECT_EQ(p.boxes(), "");
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// A file the user goes on recording into keeps the line its samples were recorded with: the
// channel calibrated anew since, the file opened for append tells its older samples and the new
// ones in the file's line (what the program publishes while it appends, and the closed file).
TEST(CalibrationKept, AFileAppendedToAfterItsChannelWasCalibratedAnewKeepsItsLine) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.channels = 2;
  test::RunningAcquisition p(31, work.path(), setup);
  p.setFileSize("400");
  p.setFileAnswers(p.dataFile());  // Open chooses the first recording again; the append is Yes
  // The recording's line: 8 / 16384 kPa a count, 1 kPa at 0; then another one, 200 / 16384 psi.
  const std::string recorded = test::Answer(
      "FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "-3"), Type(kFixedTag, "kPa"), Click(ui::IDOK)});
  const std::string anew = test::Answer(
      "FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), Type(kFixedTag, "psi"), Click(ui::IDOK)});
  const std::string size = test::Answer("FILESIZEBOX", {Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({recorded, anew, size, size})));
  const auto isTheRecordedLine = [](double slope, double intercept, const std::string& unit) {
    return slope == 8.0 / 16384 && intercept == 1.0 && unit == "kPa ";
  };

  p.command(kCmdFixedCalibration);
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  p.waitStored(200);
  ASSERT_NO_FATAL_FAILURE(p.close());
  const std::size_t scansRecorded = test::ReadDataFileAt(p.dataFile()).scans.size();
  ASSERT_GT(scansRecorded, 0u);

  p.command(kCmdFixedCalibration);
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
    const std::optional<ChannelRecord> r = PublishedFirstRecord(p);
    return r && std::memcmp(r->unitTag, "psi ", 4) == 0;
  })) << "the channel was calibrated anew";
  p.command(kCmdOpen);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
    const std::optional<ChannelRecord> r = PublishedFirstRecord(p);
    return r && isTheRecordedLine(r->calSlope, r->calIntercept, std::string(r->unitTag, 4));
  })) << "the samples appended are told in the file's line";
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  p.waitStored(200);
  ASSERT_NO_FATAL_FAILURE(p.close());

  const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), scansRecorded) << "the file was appended to";
  EXPECT_TRUE(isTheRecordedLine(f.recordSlopes[0], f.recordIntercepts[0], f.unitTags[0]))
      << "the file's line: " << f.recordSlopes[0] << " " << f.unitTags[0];
  EXPECT_EQ(f.unitTags[1], "Volt") << "the other channel keeps its own";
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
