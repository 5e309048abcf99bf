// A reconfiguration of a running acquisition against the real driver copy and server: the
// program's whole start-up runs in this process, then the acquisition is stopped, the server
// lets go of the disk buffer, the configuration is applied again and the scan restarts and
// fills the ring anew; the shutdown after it still ends the server in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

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

}  // namespace
}  // namespace kx::acq
