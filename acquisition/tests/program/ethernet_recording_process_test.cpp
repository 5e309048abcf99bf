// A recording on the real Ethernet road whose scan helper is killed: the ring stops, and the
// program tells the user that the instrument's data stopped as it does when the serial server
// ends; every commented mark entered then is kept with its comment at the end of what was
// recorded, also when a plain mark or another commented mark follows it before Close; Close and
// the program's end do not wait for the dead helper.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "platform/dynamic_library.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kBound = 5000;  // the scan helper's answer is waited for 5 s

class EthernetRecording : public test::EthernetRoad {
 protected:
  EthernetRecording() : EthernetRoad("652", 'G') {}  // a 91x instrument on a 640-family instance
  EthernetRecording(const char* code, char family) : EthernetRoad(code, family) {}
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(prepare()); }
  void TearDown() override {
    driver_.close();
    EthernetRoad::TearDown();
  }
  bool flag(std::uint8_t bit) { return (atomicControlFlags(cb()).load() & bit) != 0; }
  // How often the program said `text`.
  std::size_t saidTimes(const std::string& text) const {
    const std::string record = Record();
    std::size_t n = 0;
    for (std::size_t at = record.find(text); at != std::string::npos; at = record.find(text, at + 1)) ++n;
    return n;
  }
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  // Starts the program and records until the scan has stored some scans.
  void startRecording() {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return flag(ControlFlag::RECORDING) && !flag(ControlFlag::ARM); }))
        << Record();
    ASSERT_TRUE(advances(200)) << "the scan runs: " << Record();
  }

  // The instrument goes away while it records (silent: the link stays open but nothing comes)
  // and is back later; checks the recording's file across the gap.
  void recordAcrossALostInstrument(bool silent);

  plat::Library driver_;
};

TEST_F(EthernetRecording, AKilledScanHelperIsToldAndACommentEnteredThenIsKept) {
  ASSERT_NO_FATAL_FAILURE(startRecording());
  driver_ = plat::Library::Load(system_ + "KX" + code_ + "NT.so");
  ASSERT_TRUE(driver_);
  auto processInSlot = reinterpret_cast<std::int32_t (*)(std::uint32_t)>(driver_.GetProcAddress("GetDevProcess"));
  ASSERT_NE(processInSlot, nullptr);
  const std::int32_t helper = processInSlot(1);
  ASSERT_GT(helper, 0);
  ASSERT_EQ(::kill(helper, SIGKILL), 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return said("Device quit"); })) << Record();

  auto setText = reinterpret_cast<void (*)(const char*, std::uint32_t)>(driver_.GetProcAddress("kx_set_dlg_text"));
  ASSERT_NE(setText, nullptr);
  const std::string keptText = "the mark and its comment were written";
  const auto commentedMark = [&](const char* text, std::size_t told) {
    setText(text, 0);
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelSlave"), kCmdInsertCommentedMark, 0));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return saidTimes(keptText) == told; })) << Record();
  };
  ASSERT_NO_FATAL_FAILURE(commentedMark("comment 1", 1));
  command(kCmdInsertMark);  // a plain mark is withdrawn: the comment before it stays
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return said("The mark was not recorded"); })) << Record();
  ASSERT_NO_FATAL_FAILURE(commentedMark("comment 2", 2));
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << Record();

  const test::ReadDataFile f = test::ReadDataFileAt(work_ / "RUN1.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_GT(f.scans.size(), 1u);
  ASSERT_EQ(f.marks.size(), 3u) << "the recording's start and the two commented marks";
  EXPECT_EQ(f.marks[1].comment, "comment 1");
  EXPECT_EQ(f.marks[2].comment, "comment 2");
  for (std::size_t i : {1u, 2u}) EXPECT_EQ(f.marks[i].scan, f.scans.size() - 1) << "at the last scan recorded";

  driver_.close();
  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kBound), plat::WAIT_OBJECT_0) << "the end waits for no dead helper";
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  // The instance's other helpers end with it: its disk buffer goes.
  disk_.close();
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !plat::SharedMapping::openExisting(std::string(kDiskBufferName) + code_);
  }));
}

// The instrument goes away while it records: it drops off the network (the connection ends and
// connections are refused for a while), or it falls silent on a connection that stays open (a
// cable pulled, an instrument that hangs: no read ever fails). The program tells the user and
// restarts the device, and the recording goes on once the instrument is back, into a sound file.
// The ring's readers (the disk writer, the compressor) are woken by the scan helper's stores, as
// by the serial server's, and not left to find the scans at the end of their sleep. The seconds
// the instrument was away hold no scans: the file says at which scan it goes on and at what time,
// as after a serial device's pause.
void EthernetRecording::recordAcrossALostInstrument(bool silent) {
  ASSERT_NO_FATAL_FAILURE(startRecording());
  // The scan helper gives a silent link up after the high half of ThreshSec in seconds.
  driver_ = plat::Library::Load(system_ + "KX" + code_ + "NT.so");
  ASSERT_TRUE(driver_);
  auto setThreshSec = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(driver_.GetProcAddress("setThreshSec"));
  ASSERT_NE(setThreshSec, nullptr);
  setThreshSec(0x00030003);
  const std::uint64_t startedAt =
      std::uint64_t{cb().startWrapCount} * cb().ringSamples + cb().startWriteIndex;
  const std::uint32_t channels = cb().scanChannels;
  ASSERT_GT(channels, 0u);
  std::uint32_t* const word = producerWordOf(cb());
  const std::uint32_t seen = std::atomic_ref<std::uint32_t>(*word).load();
  EXPECT_EQ(plat::WaitForCountedWordChange(word, seen, 20000, ringWaitersOf(cb())), plat::WAIT_OBJECT_0)
      << "a reader asleep on the producer word is woken by the next store";

  if (silent) {
    instrument_.silence(true);
  } else {
    instrument_.refuseFor(3000);  // the connection drops; connections are refused for 3 s
  }
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return said("Device quit"); })) << Record();
  const std::uint64_t scansBeforeTheGap = (produced() - startedAt) / channels;
  if (silent) instrument_.silence(false);
  ASSERT_TRUE(advances(200)) << "the scan goes on after the device's restart: " << Record();
  EXPECT_EQ(cb().deviceLost, 0) << "the instrument is back";
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << Record();
  const test::ReadDataFile f = test::ReadDataFileAt(work_ / "RUN1.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  EXPECT_GT(f.scans.size(), scansBeforeTheGap + 1);
  ASSERT_EQ(f.marks.size(), 2u) << "the recording's start and where it goes on after the gap: "
                                << ::testing::PrintToString(f.entries);
  ASSERT_TRUE(f.marks[0].stamp && f.marks[1].stamp);
  EXPECT_EQ(f.marks[0].scan, 0u);
  EXPECT_EQ(f.marks[1].scan, scansBeforeTheGap) << "the first scan the instrument sent after it was back";
  EXPECT_EQ(f.marks[1].comment, std::optional<std::string>("gap restart"));
  EXPECT_GE(*f.marks[1].stamp - *f.marks[0].stamp, 3u) << "it was away for at least 3 s";
}

// Each way of going away, for both Ethernet families, each case on an instance of its own.
struct LostLinkCase {
  const char* name;
  const char* code;
  char family;
  bool silent;
};

class EthernetLostLink : public EthernetRecording, public ::testing::WithParamInterface<LostLinkCase> {
 protected:
  EthernetLostLink() : EthernetRecording(GetParam().code, GetParam().family) {}
};

TEST_P(EthernetLostLink, ALostInstrumentIsToldAndTheRecordingGoesOnWhenItIsBack) {
  recordAcrossALostInstrument(GetParam().silent);
}

INSTANTIATE_TEST_SUITE_P(WaysAway, EthernetLostLink,
                         ::testing::Values(LostLinkCase{"Drops91x", "652", 'G', false},
                                           LostLinkCase{"FallsSilent91x", "650", 'G', true},
                                           LostLinkCase{"DropsT0", "607", ':', false},
                                           LostLinkCase{"FallsSilentT0", "608", ':', true}),
                         [](const ::testing::TestParamInfo<LostLinkCase>& info) { return info.param.name; });

// A healthy instrument scanning slower than the silence limit (a scan every 4 s against a limit
// of 3 s) sends nothing between its scans: it is not taken as lost, the device is not restarted
// and its scans keep coming on the first connection. Both Ethernet families.
class EthernetSlowScan : public EthernetRecording, public ::testing::WithParamInterface<LostLinkCase> {
 protected:
  EthernetSlowScan() : EthernetRecording(GetParam().code, GetParam().family) {}
};

TEST_P(EthernetSlowScan, ASlowInstrumentIsNotTakenAsLost) {
  test::InstrumentSetup setup;
  setup.sampleInterval = 4.0;
  ASSERT_NO_FATAL_FAILURE(prepare(0, setup));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  driver_ = plat::Library::Load(system_ + "KX" + code_ + "NT.so");
  ASSERT_TRUE(driver_);
  auto setThreshSec = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(driver_.GetProcAddress("setThreshSec"));
  ASSERT_NE(setThreshSec, nullptr);
  setThreshSec(0x00030003);
  const std::uint32_t channels = cb().scanChannels;
  ASSERT_GT(channels, 0u);
  ASSERT_TRUE(advances(3 * channels)) << "three scans come: " << Record();
  EXPECT_FALSE(said("Device quit")) << Record();
  EXPECT_EQ(cb().deviceLost, 0);
  EXPECT_EQ(instrument_.connectionsAccepted(), 1) << "the device was not restarted";
}

INSTANTIATE_TEST_SUITE_P(Families, EthernetSlowScan,
                         ::testing::Values(LostLinkCase{"Series91x", "654", 'G', false},
                                           LostLinkCase{"T0", "622", ':', false}),
                         [](const ::testing::TestParamInfo<LostLinkCase>& info) { return info.param.name; });

// The program killed while it records on the Ethernet road and started again once its helpers
// (scan helper, disk writer, compressor) have ended by themselves: the new start connects to the instrument, recovers the file and records on into it. The file holds the
// scans of both recordings with a start entry for each, the second where the recovered samples
// end, and the mark entered before the kill; the end leaves nothing of the instance, and the
// instrument saw one connection per start.
// Both Ethernet families, each on an instance of its own.
struct FamilyCase {
  const char* name;
  const char* code;
  char family;
};

class EthernetKilledRecording : public EthernetRecording, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  EthernetKilledRecording() : EthernetRecording(GetParam().code, GetParam().family) {}
};

INSTANTIATE_TEST_SUITE_P(Families, EthernetKilledRecording,
                         ::testing::Values(FamilyCase{"Series91x", "660", 'G'}, FamilyCase{"T0", "605", ':'}),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

TEST_P(EthernetKilledRecording, AKilledRecordingGoesOnIntoItsFileAfterTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(startRecording());
  const std::string file = work_ / "RUN1.KVR";
  const auto eventBytes = [&] {
    std::error_code error;
    const auto size = std::filesystem::file_size(work_ / "RUN1.KVE", error);
    return error ? std::uintmax_t{0} : size;
  };
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return eventBytes() >= 8; })) << "the start entry";
  const std::uintmax_t startEntry = eventBytes();
  command(kCmdInsertMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return eventBytes() > startEntry; })) << "the mark";
  ASSERT_EQ(::kill(program_->pid, SIGKILL), 0);
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0);
  plat::GetExitCodeProcess(*program_);
  disk_.close();
  // The new program's disk buffer is told from the killed one's only by its name: it is looked
  // for once the killed one has gone with the helpers that held it.
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !plat::SharedMapping::openExisting(std::string(kDiskBufferName) + code_);
  })) << "the killed program's disk buffer is gone";

  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return std::string(recordingPathText(cb())) == file; })) << Record();
  const std::size_t recoveredScans = test::ReadDataFileAt(file).scans.size();
  EXPECT_GT(recoveredScans, 0u) << "the samples up to the kill";
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return flag(ControlFlag::RECORDING) && !flag(ControlFlag::ARM); }))
      << Record();
  ASSERT_TRUE(advances(200)) << "the scan runs after the new start: " << Record();
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << Record();

  const test::ReadDataFile f = test::ReadDataFileAt(file);
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::vector<std::uint32_t> starts, marks;
  for (const test::ReadMark& m : f.marks) (m.stamp ? starts : marks).push_back(m.scan);
  ASSERT_EQ(starts.size(), 2u) << ::testing::PrintToString(f.entries);
  EXPECT_EQ(starts[0], 0u);
  EXPECT_EQ(starts[1], recoveredScans) << "where the recovered samples end";
  ASSERT_EQ(marks.size(), 1u) << "the mark entered before the kill: " << ::testing::PrintToString(f.entries);
  EXPECT_LT(marks[0], recoveredScans);
  EXPECT_GT(f.scans.size(), recoveredScans);

  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_CLOSE, 0, 0));
  ASSERT_EQ(plat::WaitForProcess(*program_, kLong), plat::WAIT_OBJECT_0) << Record();
  EXPECT_EQ(plat::GetExitCodeProcess(*program_), 0u);
  EXPECT_EQ(instrument_.connectionsAccepted(), 2);
  disk_.close();
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !plat::SharedMapping::openExisting(std::string(kDiskBufferName) + code_);
  })) << "the instance's disk buffer is gone";
}

// The instrument drops off the network twice while it records. Each gap is marked where the
// instrument went on, stamped with the seconds from the recording's start to its return. The
// machine's 32-bit millisecond tick count wraps (after 49.7 days up) while the instrument is
// away the first time: the stamps still tell the clock's seconds.
TEST_F(EthernetRecording, EachGapIsStampedWithTheTimeTheInstrumentCameBackAcrossTheTickWrap) {
  using Clock = std::chrono::steady_clock;
  const auto secondsSince = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  // The tick count wraps kWrapAfterMs from here, in this process and in every process the program
  // starts; this process's count is its own again after the test.
  struct TickOffset {
    explicit TickOffset(std::uint64_t wrapAt) {
      ::setenv("KX_TICK_OFFSET", std::to_string((0x100000000ull - (wrapAt & 0xFFFFFFFFull)) & 0xFFFFFFFFull).c_str(), 1);
      plat::ReloadTickOffset();
    }
    ~TickOffset() {
      ::unsetenv("KX_TICK_OFFSET");
      plat::ReloadTickOffset();
    }
  };
  constexpr std::uint64_t kWrapAfterMs = 12000;
  const Clock::time_point began = Clock::now();
  const std::uint64_t wrapAt = plat::GetTickCount64() + kWrapAfterMs;
  const TickOffset offset(wrapAt);
  ASSERT_NO_FATAL_FAILURE(startRecording());
  const double recording = secondsSince(began);  // the recording started before this
  ASSERT_GT(cb().startTick, 0xFFFFFFFFu - kWrapAfterMs) << "the recording started before the tick count wraps";
  const std::uint64_t startedAt = std::uint64_t{cb().startWrapCount} * cb().ringSamples + cb().startWriteIndex;
  const std::uint32_t channels = cb().scanChannels;
  ASSERT_GT(channels, 0u);

  struct Gap {
    std::uint64_t scansBefore = 0;
    double leftAfter = 0, backBefore = 0;  // seconds from `began`
  };
  Gap gaps[2];
  for (std::size_t g = 0; g < 2; ++g) {
    if (g == 0) {
      // Away from half a second before the wrap.
      while (plat::GetTickCount64() + 500 < wrapAt) plat::Sleep(20);
    }
    gaps[g].leftAfter = secondsSince(began);
    instrument_.refuseFor(3000);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return saidTimes("Device quit") == g + 1; })) << Record();
    gaps[g].scansBefore = (produced() - startedAt) / channels;
    ASSERT_TRUE(advances(200)) << "the scan goes on after the device's restart: " << Record();
    gaps[g].backBefore = secondsSince(began);
  }
  ASSERT_LT(plat::GetTickCount(), 0x80000000u) << "the tick count wrapped";
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kBound, [&] { return recordingPathText(cb()).empty(); })) << Record();

  const test::ReadDataFile f = test::ReadDataFileAt(work_ / "RUN1.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_EQ(f.marks.size(), 3u) << "the start and the two gaps: " << ::testing::PrintToString(f.entries);
  ASSERT_TRUE(f.marks[0].stamp);
  EXPECT_EQ(f.marks[0].scan, 0u);
  for (std::size_t g = 0; g < 2; ++g) {
    SCOPED_TRACE("gap " + std::to_string(g + 1));
    const Gap& gap = gaps[g];
    const test::ReadMark& m = f.marks[g + 1];
    EXPECT_EQ(m.scan, gap.scansBefore) << "the first scan the instrument sent after it was back";
    EXPECT_EQ(m.comment, std::optional<std::string>("gap restart"));
    ASSERT_TRUE(m.stamp);
    // Seconds from the start: the instrument came back at least 3 s after it went away, and
    // before the test saw the scan go on again (the stamps count whole seconds).
    const std::int64_t since = std::int64_t{*m.stamp} - std::int64_t{*f.marks[0].stamp};
    EXPECT_GE(since, static_cast<std::int64_t>(gap.leftAfter + 3 - recording)) << "left at " << gap.leftAfter << " s";
    EXPECT_LE(since, static_cast<std::int64_t>(gap.backBefore) + 1) << "back before " << gap.backBefore << " s";
  }
  EXPECT_GE(std::int64_t{*f.marks[2].stamp} - std::int64_t{*f.marks[1].stamp}, 3) << "away again for 3 s";
}

}  // namespace
}  // namespace kx::acq
