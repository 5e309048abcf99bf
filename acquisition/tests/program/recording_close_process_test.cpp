// Close on the recording road, as real processes, where something else holds the data file or its
// side files: a disk writer killed while the stopped server still holds the event file (the
// program closes the file once, with the scans the writer wrote, removes the side files without
// waiting for the server and keeps running), a playback program's reader of the live file (Close
// does not wait for it and stops the file's clock when it is asked), and another program that
// holds a side file without sharing deletion (Close does not wait for it and names the file).
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include <signal.h>

#include "acquisition/tests/support/recording_road_rig.h"
#include "acquisition/tests/support/recover_file.h"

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
// event file, which it shares for deletion, so the close removes it at once. The file is closed
// once, with the trailer and header of what the writer wrote, the writer's end is reported, and
// the program goes on while the server stays stopped and after it runs again.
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
  // The close has written the file and removed the event file that the stopped server holds.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return dataBytesInHeader() != 1 && recordingPathText(cb()).empty() && !Exists(eventFile());
  })) << BoxRecord();
  // The server stays stopped for many of the program's display updates (the 3 s).
  plat::Sleep(3000);
  ASSERT_EQ(::kill(serverPid_, SIGCONT), 0);
  serverStopped_ = false;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid("Recording ended with \"Not ready\""); }))
      << BoxRecord();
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

// Another program holds a side file open without sharing deletion (RUN1.KVE: the event file the
// server also holds; RUN1.KVN): Close neither waits for it nor leaves it unsaid, and the
// recording is whole.
TEST_F(RecordingClose, ASideFileHeldByAnotherProgramIsNamedWithoutHoldingUpClose) {
  for (const char* held : {"E", "N"}) {
    SCOPED_TRACE(held);
    dataFile_ = work_ / (std::string("HELD") + held + ".KVR");
    std::remove((work_ / "boxes.txt").c_str());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    command(kCmdRecord);
    ASSERT_NO_FATAL_FAILURE(waitRecording());
    waitWraps(1);
    const std::string side = dataFile_.substr(0, dataFile_.size() - 1) + held;
    plat::File holder =
        plat::File::Open(side, plat::FileAccess::Read, plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(holder);
    command(kCmdClose);
    ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] {
      return recordingPathText(cb()).empty() && boxSaid("Cannot delete " + side);
    })) << BoxRecord();
    const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_FALSE(f.unfinished());
    EXPECT_EQ(RampBreaks(f, {0}), 0u);
    ASSERT_NO_FATAL_FAILURE(closeProgram());
    ASSERT_NO_FATAL_FAILURE(waitInstanceGone());
  }
}

// The port hangs up, a commented mark is entered and the program says where it went; then the
// program is killed. The files it leaves, recovered as its next start does, hold the comment.
TEST_F(RecordingClose, ACommentKeptForAnInstrumentThatHungUpSurvivesAKillOfTheProgram) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  command(kCmdRecord);
  ASSERT_NO_FATAL_FAILURE(waitRecording());
  waitWraps(1);
  runner_.reset();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid("Device quit"); })) << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(commentedMark("c1"));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return boxSaid("the mark and its comment"); })) << BoxRecord();
  ASSERT_NO_FATAL_FAILURE(killProgram());

  std::vector<std::string> warnings;
  ASSERT_TRUE(test::RecoverAndClose(dataFile_, warnings)) << ::testing::PrintToString(warnings);
  const test::ReadDataFile f = test::ReadDataFileAt(dataFile_);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::vector<std::string> comments;
  for (const test::ReadMark& m : f.marks) {
    if (m.comment) comments.push_back(*m.comment);
  }
  EXPECT_EQ(comments, std::vector<std::string>{"c1"});
}

}  // namespace
}  // namespace kx::acq
