// Close on the recording road, as real processes, where something else holds the data file or its
// side files: a disk writer killed while the stopped server still holds the event file (the
// program closes the file once, with the scans the writer wrote, and keeps running), and a
// playback program's reader of the live file (Close does not wait for it and stops the file's
// clock when it is asked).
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include <signal.h>

#include "acquisition/tests/support/recording_road_rig.h"

namespace kx::acq {
namespace {

using test::Exists;
using test::kLong;
using test::RampBreaks;

constexpr std::uint32_t kBound = 5000;  // the waits for the writer are 10 s

class RecordingClose : public test::RecordingRoad {
 protected:
  void TearDown() override {
    if (serverStopped_) ::kill(serverPid_, SIGCONT);
    RecordingRoad::TearDown();
  }
  // The header's dataBytes: 1 while the recording is unfinished.
  std::uint32_t dataBytesInHeader() {
    std::ifstream in(dataFile_, std::ios::binary);
    std::uint32_t bytes = 0;
    in.seekg(8);
    in.read(reinterpret_cast<char*>(&bytes), sizeof bytes);
    return in ? bytes : 1;
  }
  std::string eventFile() const { return dataFile_.substr(0, dataFile_.size() - 1) + "E"; }

  bool serverStopped_ = false;
};

// The disk writer killed while the server is stopped (SIGSTOP): the server still holds the
// event file, so the close waits for its deletion while the display keeps updating. The file is
// closed once, with the trailer and header of what the writer wrote, the writer's end is
// reported, and once the server runs again its event file goes and the program goes on.
TEST_F(RecordingClose, AKilledDiskWriterWhileTheServerHoldsTheEventFileLeavesAFinishedFile) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  serverPid_ = processSlot(1);
  const std::int32_t writerPid = processSlot(3);
  ASSERT_GT(serverPid_, 0);
  ASSERT_GT(writerPid, 0);
  ASSERT_EQ(::kill(serverPid_, SIGSTOP), 0);
  serverStopped_ = true;
  ASSERT_EQ(::kill(writerPid, SIGKILL), 0);
  // The close has written the file while the stopped server keeps its event file.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return dataBytesInHeader() != 1 && Exists(eventFile()); }))
      << BoxRecord();
  // The server stays stopped for many of the program's display updates (the 3 s).
  plat::Sleep(3000);
  ASSERT_EQ(::kill(serverPid_, SIGCONT), 0);
  serverStopped_ = false;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return recordingPathText(cb()).empty() && !Exists(eventFile()) && boxSaid("Recording ended with \"Not ready\"");
  })) << BoxRecord();
  ASSERT_TRUE(plat::IsProcessAlive(*program_)) << "the program goes on";
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_FALSE(f.unfinished());
  EXPECT_GT(f.scans.size(), 0u);
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  ASSERT_EQ(f.annotations.size(), 2u) << "the trailer's annotation block";
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

// A reader holds the live file open (as the playback program that Browse starts does): Close
// asks the disk writer whether it still holds the file, not the file system whether anyone
// does, so it ends at once and the file's stop time is the time of the Close.
TEST_F(RecordingClose, AReaderOfTheLiveFileDoesNotHoldUpClose) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  plat::File reader =
      plat::File::Open(dataFile_, plat::FileAccess::Read, plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(reader);
  const auto asked = static_cast<std::uint32_t>(std::time(nullptr));
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << BoxRecord();
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GE(f.stopTime, asked);
  EXPECT_LE(f.stopTime, asked + 2) << "the stop time is the Close's";
  EXPECT_EQ(RampBreaks(f, {0}), 0u);
  ASSERT_NO_FATAL_FAILURE(closeProgram());
}

}  // namespace
}  // namespace kx::acq
