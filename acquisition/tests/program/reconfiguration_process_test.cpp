// A reconfiguration of a running acquisition against the real driver copy and server: the
// program's whole start-up runs in this process, then the acquisition is stopped, the server
// lets go of the disk buffer, the configuration is applied again and the scan restarts and
// fills the ring anew; the shutdown after it still ends the server in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/reconfiguration.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/in_process_program.h"
#include "common/command_byte.h"
#include "common/control_block.h"
#include "platform/process.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

class Reconfiguration : public test::InProcessProgram {
 protected:
  void SetUp() override { StartInstrument(11, 2); }
  // The program's start-up in this process, until the server fills the ring.
  ProgramState& StartedProgram(const char* className) {
    ProgramState& s = NewProgram();
    s.arguments = DriverArgument();
    window_ = CreateMainWindow(className);
    EXPECT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
    if (AcquisitionControlBlock* cb = s.controlBlock()) {
      EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(*cb).load() > 20; })) << "scanning";
    }
    return s;
  }
};

TEST_F(Reconfiguration, TheServerLetsGoAndTheScanRestartsIntoTheRing) {
  ProgramState& s = StartedProgram("KX361AC-reconfigure");
  ASSERT_FALSE(HasFailure());
  AcquisitionControlBlock& cb = *s.controlBlock();
  // The compressor is not installed here: its start was reported.
  const std::size_t before = messages_.texts().size();

  ReconfigureAcquisition(s);
  EXPECT_EQ(cb.commandByte & CommandByte::FAILED, 0) << "the restart was answered";
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; }))
      << "the server fills the ring again";
  EXPECT_EQ(messages_.texts().size(), before) << ::testing::PrintToString(messages_.texts());

  const std::optional<plat::ProcessRef> server = plat::ProcessRefFromPid(s.driver.GetDevProcess(kServerProcessSlot));
  ASSERT_TRUE(server);
  ui::DestroyWindow(window_);
  EXPECT_EQ(plat::WaitForProcess(*server, kLong), plat::WAIT_OBJECT_0) << "the server ended after the shutdown";
}

// A remote mode switched on restarts the acquisition with the channel table as the user left it:
// a fixed calibration, a display scale, a unit and the digital display of a channel reach the
// next file's header (its records are what the file holds), and the producer keeps compressing
// the live display as the user chose.
TEST_F(Reconfiguration, ARemoteModeKeepsTheChannelsCalibrationAndDisplay) {
  ProgramState& s = StartedProgram("KX361AC-remote");
  ASSERT_FALSE(HasFailure());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_EQ(s.scanOrder.size(), 2u);
  ChannelRecord& first = s.channels[s.scanOrder[0]];
  first.calSlope = 0.000427;
  first.calIntercept = -1.5;
  first.displayScale = 2.0f;
  std::memcpy(first.unitTag, "kPa\0\0", 6);
  s.channels[s.scanOrder[1]].channelMode |= kInputShownDigital;
  s.header.compressionSetting = 16;  // Compress (F7) at 16
  RequestProducerRestart(s);

  RunRemoteModeCommand(s, window_, kCmdRemoteEventsPlus);
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning again";
  EXPECT_EQ(cb.compressionCode, CompressionCodeFor(16, std::max<std::uint16_t>(1, s.settings.skipFactor)))
      << "the live display stays compressed as the header says";
  const DataFileImage header = BuildFileHeader(s);
  ASSERT_GE(header.channels(), 2u);
  EXPECT_EQ(header.records[0].calSlope, 0.000427);
  EXPECT_EQ(header.records[0].calIntercept, -1.5);
  EXPECT_EQ(header.records[0].displayScale, 2.0f);
  EXPECT_EQ(std::string(header.records[0].unitTag), "kPa");
  EXPECT_NE(header.records[1].channelMode & kInputShownDigital, 0);
  ui::DestroyWindow(window_);
}

// A remote mode kept in the set-up's header is the program's from the start: the Remote menu
// checks it and Insert Mark is grayed, as after the command that set it.
TEST_F(Reconfiguration, ARemoteModeOfTheSetUpIsShownInTheMenuFromTheStart) {
  constexpr std::size_t kImageStorageOptions = 2048 + offsetof(DataFileHeader, storageOptions);
  std::ifstream in(work_ / "DIZERARO.BIN", std::ios::binary);
  std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  ASSERT_GT(file.size(), kImageStorageOptions + 1);
  file[kImageStorageOptions + 1] = static_cast<std::uint8_t>(kStorageRemoteStorageOn >> 8);  // Remote Storage 1
  kx::test::writeBytes(work_ / "DIZERARO.BIN", file);
  ProgramState& s = StartedProgram("KX361AC-remote-start");
  ASSERT_FALSE(HasFailure());
  const ui::HMENU menu = ui::GetMenu(window_);
  auto state = [&](ui::UINT id) { return ui::GetMenuState(menu, id, ui::MF_BYCOMMAND); };
  EXPECT_NE(state(kCmdRemoteStorage1) & ui::MF_CHECKED, 0u);
  EXPECT_EQ(state(kCmdRemoteStorage0) & ui::MF_CHECKED, 0u);
  EXPECT_EQ(state(kCmdRemoteEventsPlus) & ui::MF_CHECKED, 0u);
  EXPECT_NE(state(kCmdInsertMark) & ui::MF_GRAYED, 0u);
  EXPECT_EQ(RemoteModesOf(s.header).storage, 1);
  ui::DestroyWindow(window_);
}

class ReconfigurationWithWriter : public Reconfiguration {
 protected:
  void SetUp() override { StartInstrument(11, 2, '-', true); }
};

// Open and Yes onto a file recorded with other channels than the set-up has now: the
// acquisition takes the file's channels and the file is appended to, never refused.
TEST_F(ReconfigurationWithWriter, AnAppendOntoOtherChannelsTakesTheFilesSetUp) {
  ProgramState& s = StartedProgram("KX361AC-append");
  ASSERT_FALSE(HasFailure());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_EQ(s.scanOrder.size(), 2u);
  const std::string path = work_ / "RUN1.KVR";
  {
    RecordingEnvironment env;
    env.warn = [](StringId, const std::string&) {};
    env.askYesNo = [](StringId, const std::string&) { return true; };
    env.now = [] { return 1u; };
    RecordingFile file;
    DataFileImage image = BuildFileHeader(s);
    ASSERT_EQ(file.create(path, image, RecordedAnnotations(s), env), 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(400, '\x10');
    ASSERT_EQ(file.close(image, RecordedAnnotations(s), env), 0);
  }
  // The set-up now records the first channel only.
  s.enabled[s.scanOrder[1]] = false;
  s.scanOrder.resize(1);
  s.headerRecords = {s.channels[s.scanOrder[0]]};
  s.header.channelCount = 1;
  ReconfigureAcquisition(s);
  ASSERT_EQ(s.scanOrder.size(), 1u);
  const std::size_t before = messages_.texts().size();

  EXPECT_EQ(ReopenForAppend(s, path), 0);
  EXPECT_EQ(messages_.texts().size(), before) << ::testing::PrintToString(messages_.texts());
  EXPECT_EQ(s.scanOrder.size(), 2u) << "the file's channels";
  EXPECT_EQ(s.recording.state, 1);
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  EXPECT_EQ(CloseRecording(s), CloseResult::closed);
  ui::DestroyWindow(window_);
}

}  // namespace
}  // namespace kx::acq
