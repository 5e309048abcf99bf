// A plain mark that its producer has not taken when Stop ends the storing: the instrument sent
// nothing after the mark was asked for (it stalled without going away), and sends again after
// the Stop. The program's whole start-up runs in this process against the real driver copy,
// server and disk writer. The mark is in the file once, at the last scan stored before the Stop:
// in what a crash leaves after the Stop (recovered as the next start does) and in the closed
// file, whether the file is closed next or recorded into again first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/buffers/acquisition_buffers.h"
#include "acquisition/control/ring_lock.h"
#include "acquisition/recording/event_marks.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/in_process_program.h"
#include "acquisition/tests/support/recover_file.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

enum class AfterStop { close, recordAgain };

// The scans of the marks without a time stamp (the recordings' starts carry one).
std::vector<std::uint32_t> PlainMarks(const test::ReadDataFile& file) {
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  std::vector<std::uint32_t> plain;
  for (const test::ReadMark& m : file.marks) {
    if (!m.stamp) plain.push_back(m.scan);
  }
  return plain;
}

class UntakenMarkAtStop : public test::InProcessProgram, public ::testing::WithParamInterface<AfterStop> {
 protected:
  void SetUp() override {
    StartInstrument(16, 2, '-', true);
    // A ramp of 1024 scans from -16384, each scan 32 above the last: the ring's last scan tells
    // which of the instrument's scans it is.
    runner_->with([](sim::Instrument& i) {
      for (std::uint32_t c = 0; c < 2; ++c) i.waves().set(c, sim::Waveform{sim::WaveKind::Ramp, 16384, 1024, 0});
      return 0;
    });
  }
  void TearDown() override {
    RecordingWaits() = saved_;
    InProcessProgram::TearDown();
  }
  // The instrument's number (modulo the ramp's 1024) of the last scan the server put into the ring.
  std::uint32_t lastRampScanInRing(ProgramState& s) {
    RingLock lock(s);
    AcquisitionControlBlock& cb = *s.controlBlock();
    const std::uint32_t ringSamples = cb.ringSamples, channels = std::max<std::uint16_t>(cb.scanChannels, 1);
    const std::uint32_t at = (atomicWriteIndex(cb).load() + ringSamples - channels) % ringSamples;
    const int value = s.buffers->ring()[at] & ~3;  // the low bits carry the mark and gap flags
    return static_cast<std::uint32_t>((value + 16384) / 32) % 1024;
  }
  // Scans the server has put into the ring since the scan started.
  std::uint64_t storedScans(AcquisitionControlBlock& cb) {
    if (!count_) count_.emplace(instance_.code);
    return (*count_)(cb) / std::max<std::uint16_t>(cb.scanChannels, 1);
  }
  std::uint64_t scansInFile(const std::string& path, const ProgramState& s) {
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    const std::uint64_t header = s.recording.headerSize;
    return ec || size < header ? 0 : (size - header) / (2 * std::max(1u, s.enabledCount()));
  }
  void setScanLimit(std::uint64_t limit) {
    runner_->with([limit](sim::Instrument& i) {
      i.setScanLimit(limit);
      return 0;
    });
  }

  RecordingTimeouts saved_ = RecordingWaits();
  std::optional<kx::testing::StoredSampleCount> count_;
};

INSTANTIATE_TEST_SUITE_P(Roads, UntakenMarkAtStop, ::testing::Values(AfterStop::close, AfterStop::recordAgain),
                         [](const auto& info) { return std::string(info.param == AfterStop::close ? "Close" : "RecordAgain"); });

TEST_P(UntakenMarkAtStop, IsInTheFileOnceAtTheLastScanStoredBeforeTheStop) {
  RecordingWaits().serverArmMs = 1000;  // the program's bounded waits for the stalled producer
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow(GetParam() == AfterStop::close ? "KX361AC-untaken-close" : "KX361AC-untaken-again");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  const std::string path = work_ / "RUN1.KVR";
  ASSERT_TRUE(ChooseDataFile(s, path));
  ASSERT_EQ(StartRecordingFile(s, true), 0) << ::testing::PrintToString(messages_.texts());
  const std::uint64_t atStart = storedScans(cb);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storedScans(cb) >= atStart + 20; }));

  // The instrument sends nothing more; every scan it sent is in the ring before the mark, but
  // the last: the server stores a scan when the next one begins, which does not come now.
  const std::uint64_t sent = runner_->with([](sim::Instrument& i) {
    i.setScanLimit(i.scansEmitted());
    return i.scansEmitted();
  });
  ASSERT_GE(sent, 2u);
  const auto lastBeforeHeld = static_cast<std::uint32_t>((sent - 2) % 1024);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return lastRampScanInRing(s) == lastBeforeHeld; }))
      << "the ring's last scan is the instrument's " << lastRampScanInRing(s) << ", " << sent << " sent";
  const std::uint64_t stalledAt = storedScans(cb);
  InsertMark(s, nullptr);
  ASSERT_NE(atomicControlFlags(cb).load() & ControlFlag::MARK, 0) << "the stalled producer took no mark";
  StopRecording(s);
  const std::uint64_t beforeStop = scansInFile(path, s);
  ASSERT_GT(beforeStop, 1u);

  // The instrument sends again: the server takes the stop with its next scan.
  setScanLimit(0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return cb.firstIndexAfterArm != -1 && storedScans(cb) > stalledAt + 5; }));
  // What a crash leaves now, recovered as the next start does, holds the mark too.
  const std::string left = test::CopyRecordingFiles(path, std::filesystem::path(work_.path()) / "crash");
  std::vector<std::string> warnings;
  ASSERT_TRUE(test::RecoverAndClose(left, warnings)) << ::testing::PrintToString(warnings);
  EXPECT_EQ(PlainMarks(test::ReadDataFileAt(left)),
            std::vector<std::uint32_t>{static_cast<std::uint32_t>(beforeStop - 1)})
      << "recovered after a crash";
  if (GetParam() == AfterStop::recordAgain) {
    ArmAndWaitScan(s);
    const std::uint64_t armed = storedScans(cb);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storedScans(cb) >= armed + 20; }));
    StopRecording(s);
  }
  ASSERT_EQ(CloseRecording(s), CloseResult::closed);

  const test::ReadDataFile file = test::ReadDataFileAt(path);
  ASSERT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  EXPECT_EQ(PlainMarks(file), std::vector<std::uint32_t>{static_cast<std::uint32_t>(beforeStop - 1)})
      << "the user's mark, of " << file.scans.size() << " scans in the closed file";
  ui::DestroyWindow(window_);
}

}  // namespace
}  // namespace kx::acq
