// Which file a start records into, as real processes (the recording road rig: the simulated
// instrument's ramps, the driver copy, the server, the disk writer and KX361ANT under the process
// script host), checked on the files the user had: a start never writes over a file it was not
// told to, whatever the command line named ("*", a name, "-A").
#include <gtest/gtest.h>

#include <fstream>

#include "acquisition/tests/support/recording_road_rig.h"

namespace kx::acq {
namespace {

using test::kLong;
using test::RampBreaks;
using test::RecordingRoad;
using test::ScanCarriesMarkFlags;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parameter file of the rig's instrument with the "on Full" options and number limit given.
void WriteParameterFile(const std::string& path, int port, std::uint16_t options, std::uint32_t numberLimit) {
  test::InstrumentSetup setup;
  setup.comPort = static_cast<std::uint8_t>(port);
  std::vector<std::uint8_t> parameters = test::ParameterFileFor(setup);
  parameters[944] |= static_cast<std::uint8_t>(options);
  std::memcpy(&parameters[984], &numberLimit, sizeof numberLimit);
  kx::test::writeBytes(path, parameters);
}

// The recording road with a start from the name AUTORCRD.INI keeps.
class StartFileChoice : public RecordingRoad {
 protected:
  // Starts the program with "* 10000 -A", waits until it records into `path`, lets the ring wrap
  // once and ends the program.
  void recordFromAutoRecordName(const std::string& path) {
    dataFile_ = "*";
    ASSERT_NO_FATAL_FAILURE(startProgram({"10000", "-A"}));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()) == path && flag(ControlFlag::RECORDING); }))
        << BoxRecord();
    waitWraps(1);
    ASSERT_NO_FATAL_FAILURE(closeProgram());
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
  }
};

}  // namespace

// With both "on Full" options a "*" start whose name cannot step to another one (no number to
// count, or a ring of one name) comes back to the recording AUTORCRD.INI names: killed while it
// recorded, that recording is recovered and recorded on into, not written anew. The file keeps
// the killed recording's scans at its start and its mark on its scan, and the recording after the
// restart begins where the recovered scans end.
TEST_F(StartFileChoice, AStartFromTheAutoRecordNameRecoversTheKilledRecordingItComesBackTo) {
  struct Case {
    const char* label;
    const char* name;
    std::uint32_t numberLimit;
  };
  for (const Case& c : {Case{"a name without a number", "DATA.KVR", 0}, Case{"a ring of one name", "RUN0.KVR", 1}}) {
    SCOPED_TRACE(c.label);
    std::remove((work_ / "boxes.txt").c_str());
    WriteParameterFile(work_ / "DIZERARO.BIN", port_,
                       AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull, c.numberLimit);
    const std::string path = work_ / c.name;
    dataFile_ = path;
    ASSERT_NO_FATAL_FAILURE(startProgram({"10000", "-A"}));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()) == path && flag(ControlFlag::RECORDING); }))
        << BoxRecord();
    waitWraps(1);
    command(kCmdInsertMark);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return kveSize() >= 12; })) << "start entry and mark";
    waitWraps(1);  // the disk writer, less than a ring behind, has written the mark's scan
    ASSERT_NO_FATAL_FAILURE(killProgram());
    ASSERT_EQ(FileBytes(work_ / "AUTORCRD.INI"), std::string(c.name) + "\r\n");
    const test::ReadDataFile killed = test::ReadDataFileAt(path);
    ASSERT_TRUE(killed.unfinished());
    ASSERT_GT(killed.scans.size(), 0u);

    ASSERT_NO_FATAL_FAILURE(recordFromAutoRecordName(path));

    const test::ReadDataFile f = test::ReadDataFileAt(path);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_FALSE(f.unfinished());
    EXPECT_TRUE(boxSaid("Were file system errors fixed on drive with file " + path)) << BoxRecord();
    ASSERT_GT(f.scans.size(), killed.scans.size());
    EXPECT_TRUE(std::equal(killed.scans.begin(), killed.scans.end(), f.scans.begin()))
        << "the killed recording's scans stay at the file's start";
    EXPECT_EQ(f.startTime, killed.startTime) << "the killed recording's start";
    std::vector<std::uint32_t> starts, marks;
    for (const test::ReadMark& m : f.marks) (m.stamp ? starts : marks).push_back(m.scan);
    ASSERT_EQ(starts, (std::vector<std::uint32_t>{0, static_cast<std::uint32_t>(killed.scans.size())}))
        << "the killed recording and the one after the restart";
    ASSERT_EQ(marks.size(), 1u) << "the mark made before the kill";
    EXPECT_TRUE(ScanCarriesMarkFlags(f, marks[0]));
    EXPECT_EQ(RampBreaks(f, starts), 0u) << "whole consecutive scans in each recording";
  }
}

// The recording the "*" start comes back to was killed before its first scan reached the file:
// nothing recorded is there to recover, and the start records it anew instead of ending on it.
TEST_F(StartFileChoice, AStartFromTheAutoRecordNameRecordsAnewTheLastRecordingKilledBeforeItsFirstScan) {
  WriteParameterFile(work_ / "DIZERARO.BIN", port_,
                     AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull, 0);
  const std::string path = work_ / "DATA.KVR";
  dataFile_ = path;
  ASSERT_NO_FATAL_FAILURE(startProgram({"10000"}));
  ASSERT_NO_FATAL_FAILURE(stopWriter());
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return recordingPathText(cb()) == path && atomicDiskWriterResult(cb()).load() == DiskWriterResult::pending;
  })) << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(killProgram());
  const test::ReadDataFile killed = test::ReadDataFileAt(path);
  ASSERT_TRUE(killed.unfinished());
  ASSERT_EQ(killed.scans.size(), 0u);
  std::ofstream(work_ / "AUTORCRD.INI", std::ios::binary) << "DATA.KVR\r\n";

  std::remove((work_ / "boxes.txt").c_str());
  ASSERT_NO_FATAL_FAILURE(recordFromAutoRecordName(path));
  const test::ReadDataFile f = test::ReadDataFileAt(path);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), 0u);
  EXPECT_FALSE(boxSaid("No data was physically written")) << BoxRecord();
}

// A start told to record into a file whose header is not a data file's (a mistyped name, a "*"
// name with no free number left) says so with message 93 and leaves the file as it was: the name
// is not the data file, and Record asks for one. A file that holds nothing (a kill while it was
// being created) is a new file: it is recorded, and does not keep the start from coming up.
TEST_F(StartFileChoice, AStartNeverWritesOverAFileThatHoldsNoRecording) {
  struct Case {
    const char* label;
    const char* name;
    std::string bytes;
    const char* argument;                 // the data-file argument: the name, or "*"
    std::vector<std::string> options;     // after the size word
    bool recordedAnew;
  };
  const std::string letter = "Dear user, this is a letter and no recording.\r\n";
  const std::vector<Case> cases = {
      {"-A on a file that is no data file", "RUN1.KVR", letter, nullptr, {"-A"}, false},
      {"an append asked for and refused", "RUN1.KVR", letter, nullptr, {}, false},
      {"\"*\" whose name has no free number", "DATA.KVR", letter, "*", {"-A"}, false},
      {"-A on an empty file a kill left", "RUN1.KVR", "", nullptr, {"-A"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::remove((work_ / "boxes.txt").c_str());
    const std::string path = work_ / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::ofstream(work_ / "AUTORCRD.INI", std::ios::binary) << c.name << "\r\n";
    dataFile_ = c.argument ? std::string(c.argument) : path;
    std::vector<std::string> arguments = {"10000"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_NO_FATAL_FAILURE(startProgram(arguments));
    if (c.recordedAnew) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()) == path && flag(ControlFlag::RECORDING); }))
          << BoxRecord();
      waitWraps(1);
    } else {
      if (c.options.empty()) command(kCmdRecord);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid("FILEDIALOG|"); }))
          << "Record asks for a name; " << BoxRecord();
      EXPECT_EQ(std::string(recordingPathText(cb())), "") << "nothing recorded";
    }
    ASSERT_NO_FATAL_FAILURE(closeProgram());
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
    if (!c.bytes.empty()) {
      EXPECT_TRUE(boxSaid("File " + path + " has an invalid header.")) << BoxRecord();
    }
    if (c.recordedAnew) {
      const test::ReadDataFile f = test::ReadDataFileAt(path);
      EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
      EXPECT_GT(f.scans.size(), 0u);
    } else {
      EXPECT_EQ(FileBytes(path), c.bytes) << "the file is left as it was";
    }
  }
}

}  // namespace kx::acq
