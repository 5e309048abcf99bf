// A reconfiguration of a running acquisition against the real driver copy and server: the
// program's whole start-up runs in this process, then the acquisition is stopped, the server
// lets go of the disk buffer, the configuration is applied again and the scan restarts and
// fills the ring anew; the shutdown after it still ends the server in order.
#include <gtest/gtest.h>

#include <optional>

#include "acquisition/control/reconfiguration.h"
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
};

TEST_F(Reconfiguration, TheServerLetsGoAndTheScanRestartsIntoTheRing) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-reconfigure");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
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

}  // namespace
}  // namespace kx::acq
