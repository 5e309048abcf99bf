// A calibration the user enters on a running program is where the other programs read it: in the
// header the program publishes (through the instance's driver, as the XY viewer reads it) as soon
// as the dialog closes, and, after Save Default Setup, in the program started next on that
// parameter file, whose recording holds it (read back with the tests' own reader). A line and the
// display settings entered while a file is being recorded are in that file's header at once: a
// program killed then leaves them to the recovery, and the next start goes on in them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/playback_open_check.h"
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

// A file the user goes on recording into keeps the line its samples were recorded with: when the
// channel was calibrated anew before the file was opened for append, or while the file was
// frozen and shown in the playback program, the file tells its older samples and the new ones in
// the file's line (what the program publishes while it appends, and the closed file).
TEST(CalibrationKept, AFileAppendedToAfterItsChannelWasCalibratedAnewKeepsItsLine) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.channels = 2;
  test::RunningAcquisition p(31, work.path(), setup);
  p.setFileSize("400");
  // Open chooses the first recording again, each time; the append is Yes.
  p.setFileAnswers(p.dataFile() + ";" + p.dataFile());
  // The recording's line: 8 / 16384 kPa a count, 1 kPa at 0; then others, in psi and in bar.
  const auto line = [](const char* high, const char* low, const char* unit) {
    return test::Answer("FIXEDCALBOX",
                        {Type(kFixedHighValue, high), Type(kFixedLowValue, low), Type(kFixedTag, unit), Click(ui::IDOK)});
  };
  const std::string size = test::Answer("FILESIZEBOX", {Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers(
      {line("5", "-3", "kPa"), line("100", "-100", "psi"), line("2", "-2", "bar"), size, size})));
  struct Line {
    double slope, intercept;
    std::string unit;
    bool is(double s, double i, const std::string& u) const { return s == slope && i == intercept && u == unit; }
  };
  const Line recorded{8.0 / 16384, 1.0, "kPa "};
  const Line typedInTheReview{4.0 / 16384, 0.0, "bar "};
  const auto publishedUnit = [&](const std::string& unit) {
    return kx::testing::WaitUntil(test::kLong, [&] {
      const std::optional<ChannelRecord> r = PublishedFirstRecord(p);
      return r && std::string(r->unitTag, 4) == unit;
    });
  };
  const auto recordAWhile = [&] {
    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    p.waitStored(200);
  };
  const auto appendedInLine = [&](const Line& line) {
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      const std::optional<ChannelRecord> r = PublishedFirstRecord(p);
      return r && line.is(r->calSlope, r->calIntercept, std::string(r->unitTag, 4));
    })) << "the samples appended are told in the file's line";
    const std::size_t before = test::ReadDataFileAt(p.dataFile()).scans.size();
    ASSERT_NO_FATAL_FAILURE(recordAWhile());
    ASSERT_NO_FATAL_FAILURE(p.close());
    const test::ReadDataFile f = test::ReadDataFileAt(p.dataFile());
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_GT(f.scans.size(), before) << "the file was appended to";
    EXPECT_TRUE(line.is(f.recordSlopes[0], f.recordIntercepts[0], f.unitTags[0]))
        << "the file's line: " << f.recordSlopes[0] << " " << f.unitTags[0];
    EXPECT_EQ(f.unitTags[1], "Volt") << "the other channel keeps its own";
  };

  p.command(kCmdFixedCalibration);
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  ASSERT_NO_FATAL_FAILURE(recordAWhile());
  ASSERT_NO_FATAL_FAILURE(p.close());
  ASSERT_GT(test::ReadDataFileAt(p.dataFile()).scans.size(), 0u);

  {
    SCOPED_TRACE("calibrated anew, then opened for append");
    p.command(kCmdFixedCalibration);
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_TRUE(publishedUnit("psi ")) << "the channel was calibrated anew";
    p.command(kCmdOpen);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(appendedInLine(recorded));
  }
  {
    // A line typed while the file is reviewed is the user's for the whole file, as one typed
    // during a pause of the recording is: the file and what is appended to it read in it.
    SCOPED_TRACE("calibrated anew while the frozen file was shown");
    p.command(kCmdOpen);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_NO_FATAL_FAILURE(recordAWhile());
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    p.command(kCmdFreeze);
    ui::HWND playback = 0;
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return (playback = p.playbackWindow()) != 0; })) << p.boxes();
    p.command(kCmdFixedCalibration);
    ASSERT_TRUE(publishedUnit("bar ")) << "the channel was calibrated anew: " << p.boxes();
    ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      return p.playbackWindow() == 0 && recordingPathText(p.cb()) == p.dataFile();
    })) << "reopened once the playback program ended: " << p.boxes();
    ASSERT_NO_FATAL_FAILURE(appendedInLine(typedInTheReview));
  }
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// What the user sets while a file records (storing, or paused after Stop, when the disk writer
// still holds the file) is in the file's header on disk before anything else happens: a fixed
// calibration, the inverted display of its channel and the grids. A kill then leaves an
// unfinished file that the playback program opens in them, at the rate it was recorded at; the
// next start recovers and appends to it in the same line, and its close keeps it.
TEST(CalibrationKept, WhatIsSetWhileAFileRecordsIsInItsHeaderAfterAKill) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "set while paused after Stop" : "set while storing");
    kxtest::TempFolder work;
    test::InstrumentSetup setup;
    setup.channels = 2;
    test::RunningAcquisition p(36, work.path(), setup);
    ASSERT_TRUE(p.ready());
    p.setFileSize("400");
    ASSERT_NO_FATAL_FAILURE(p.start(test::Answer(
        "FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "-3"), Type(kFixedTag, "kPa"), Click(ui::IDOK)})));
    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    p.waitStored(200);
    if (stopped) {
      p.command(kCmdStop);
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); }));
      ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    }
    const test::ReadDataFile created = test::ReadDataFileAt(p.dataFile());
    ASSERT_EQ(created.unitTags.size(), 2u);
    ASSERT_EQ(created.unitTags[0], "Volt");

    p.command(kCmdFixedCalibration);  // input 1, the selected waveform's channel
    p.command(kCmdInvert);
    p.command(kCmdGrids);
    // +full scale (8192 counts) is 5 kPa, -full scale -3 kPa: 8 / 16384 kPa a count, 1 kPa at 0.
    const auto inTheUsersSettings = [](const test::ReadDataFile& f, const std::string& bytes) {
      return f.unitTags.size() == 2 && f.recordSlopes[0] == 8.0 / 16384 && f.recordIntercepts[0] == 1.0 &&
             f.unitTags[0] == "kPa " && f.displayScales[0] < 0 && f.unitTags[1] == "Volt" &&
             bytes.size() > 65 && (bytes[65] & kDisplayGrids) != 0;
    };
    const auto onDisk = [&] {
      std::ifstream in(p.dataFile(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      const std::string bytes = onDisk();
      return inTheUsersSettings(test::ReadDataFileBytes(bytes), bytes);
    })) << "the file being recorded holds what was set: " << test::ReadDataFileAt(p.dataFile()).unitTags[0] << "\n"
        << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.kill());
    // Its server, compressor and disk writer end by themselves; the next start finds them gone.
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.killedProgramsHelpersEnded(); }));

    const std::string killed = onDisk();
    const test::ReadDataFile atKill = test::ReadDataFileBytes(killed);
    ASSERT_TRUE(atKill.sound()) << ::testing::PrintToString(atKill.problems);
    EXPECT_TRUE(atKill.unfinished());
    EXPECT_TRUE(inTheUsersSettings(atKill, killed));
    EXPECT_EQ(test::PlaybackOpenRefusals(killed), std::vector<std::string>{});
    EXPECT_EQ(atKill.sampleInterval, created.sampleInterval) << "the rate its scans were recorded at";
    EXPECT_EQ(atKill.startTime, created.startTime);

    // The next start on the file: it is recovered (both questions Yes) and goes on in the line.
    ASSERT_NO_FATAL_FAILURE(p.start());
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return recordingPathText(p.cb()) == p.dataFile(); }))
        << p.boxes();
    std::optional<ChannelRecord> published;
    EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      published = PublishedFirstRecord(p);
      return published && std::string(published->unitTag, 4) == "kPa " && published->calSlope == 8.0 / 16384;
    })) << "the recovered file's line is the program's: " << (published ? std::string(published->unitTag, 4) : "none");
    const std::size_t recovered = test::ReadDataFileAt(p.dataFile()).scans.size();
    p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    p.waitStored(200);
    ASSERT_NO_FATAL_FAILURE(p.close());
    const std::string closed = onDisk();
    const test::ReadDataFile f = test::ReadDataFileBytes(closed);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_GT(f.scans.size(), recovered) << "appended to";
    EXPECT_TRUE(inTheUsersSettings(f, closed));
    EXPECT_EQ(f.sampleInterval, created.sampleInterval);
    ASSERT_NO_FATAL_FAILURE(p.exit());
  }
}

}  // namespace
}  // namespace kx::acq
