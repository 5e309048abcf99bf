// Broadcast Sync Messages between two running instances of the acquisition program, each with
// its own simulated instrument, instance and data file: Record in one makes both record and
// Stop in one makes both stop, in either direction. A command never bounces between them: each
// instance broadcasts only the commands it was given itself (counted by a probe window that sees
// every broadcast with its sender), and each file holds exactly one start entry per Record.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

using test::kLong;
using test::RunningAcquisition;
using test::SlaveProbe;

class BroadcastSync : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < programs_.size(); ++i) {
      programs_[i].emplace(14 + static_cast<int>(i), work_[i].path());
      ASSERT_TRUE(programs_[i]->ready());
      programs_[i]->setAcquisitionFlags(AcquisitionFlag::broadcastSync);
      programs_[i]->setFileSize("4096");  // room for both recordings: a full file would stop them
    }
  }
  void TearDown() override {
    for (auto& p : programs_) p.reset();
  }

  RunningAcquisition& program(std::size_t i) { return *programs_[i]; }

  std::array<kxtest::TempFolder, 2> work_;
  std::array<std::optional<RunningAcquisition>, 2> programs_;
  SlaveProbe probe_;
};

TEST_F(BroadcastSync, RecordAndStopInOneInstanceRunOnceInTheOther) {
  ASSERT_NO_FATAL_FAILURE(program(0).start());
  ASSERT_NO_FATAL_FAILURE(program(1).start());

  struct Round {
    const char* what;
    std::size_t leader;
  };
  const Round rounds[] = {{"the first instance leads (new files)", 0}, {"the second leads (appending)", 1}};
  for (std::size_t r = 0; r < std::size(rounds); ++r) {
    SCOPED_TRACE(rounds[r].what);
    RunningAcquisition& leader = program(rounds[r].leader);
    RunningAcquisition& follower = program(1 - rounds[r].leader);
    ASSERT_NO_FATAL_FAILURE(follower.waitIdle());
    leader.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return leader.storing() && follower.storing(); }));
    ASSERT_NO_FATAL_FAILURE(leader.waitIdle());
    ASSERT_NO_FATAL_FAILURE(follower.waitIdle());
    // Scans in both recordings: a Stop before the first scan leaves a start entry past the
    // file's last scan, which the close drops.
    for (RunningAcquisition* p : {&leader, &follower}) ASSERT_NO_FATAL_FAILURE(p->waitStored(64));
    leader.command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !leader.recording() && !follower.recording(); }));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      return probe_.count(kCmdRecord, leader.window()) == 1 && probe_.count(kCmdStop, leader.window()) == 1;
    })) << "the leader broadcasts its own Record and Stop once";
    ASSERT_NO_FATAL_FAILURE(leader.waitIdle());
    ASSERT_NO_FATAL_FAILURE(follower.waitIdle());
  }
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(probe_.count(kCmdRecord, program(i).window()), 1u)
        << "a Record run for the other instance is not broadcast again";
    EXPECT_EQ(probe_.count(kCmdStop, program(i).window()), 1u)
        << "a Stop run for the other instance is not broadcast again";
    ASSERT_NO_FATAL_FAILURE(program(i).close());
    const test::ReadDataFile f = test::ReadDataFileAt(program(i).dataFile());
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    std::size_t starts = 0;
    for (const test::ReadMark& m : f.marks) starts += m.stamp ? 1 : 0;
    EXPECT_EQ(starts, 2u) << "one start entry for each Record, whichever instance was given it";
    EXPECT_EQ(program(i).boxes(), "") << "no message";
  }
  for (auto& p : programs_) ASSERT_NO_FATAL_FAILURE(p->exit());
}

}  // namespace
}  // namespace kx::acq
