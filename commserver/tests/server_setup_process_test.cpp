// The server's set-up of an instrument that does not answer it as it should: the failure
// reaches the acquisition program in bit 7 of commandByte whatever the COM port, the set-up
// never waits without end, and the quit that follows ends the server. A reply the server does
// not use anyway fails nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "commserver/server_exit.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/process.h"
#include "sim/modbus_chain.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

struct SetUpCase {
  const char* name;
  char code;
  int32_t baud;
  std::function<void(sim::Instrument&)> instrument;
  bool answered;
};

void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.name; }

class ServerSetUp : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(ServerSetUp, FailureIsReportedAndTheQuitIsHeard) {
  const SetUpCase& c = GetParam();
  ServerSession session(SessionPort(9));
  SessionSetup setup = SessionSetup::family(c.code, c.baud);
  setup.instrument = c.instrument;
  ASSERT_EQ(session.begin(setup), "");
  EXPECT_EQ(CommandByte::failed(session.setUpAnswer()), !c.answered)
      << "commandByte after the set-up: " << int{session.setUpAnswer()};
  if (c.answered && c.code != 'F') {
    ASSERT_TRUE(session.acq().start(kLong));
    EXPECT_FALSE(CommandByte::failed(session.cb().commandByte)) << "the scan starts";
  }
  EXPECT_TRUE(session.end()) << "the quit ends the server with code 0";
}

sim::Fault GarbledCalibrationDigit(int digit) {
  return {.kind = sim::FaultKind::GarbageHex, .letter = 'Y', .digit = digit};
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, ServerSetUp,
    ::testing::Values(
        // Calibration words are three digits of which the last two are kept.
        SetUpCase{"T0UnusedCalibrationDigitGarbled", ':', 38400,
                  [](sim::Instrument& i) { i.faults().add(GarbledCalibrationDigit(6)); }, true},
        SetUpCase{"T0KeptCalibrationDigitGarbled", ':', 38400,
                  [](sim::Instrument& i) { i.faults().add(GarbledCalibrationDigit(7)); }, false},
        SetUpCase{"FOptionsByteAnswered", 'F', 19200, nullptr, true},
        // 0x55 is what the device sends before it is ready: a device that never gets past it
        // ends the hand-shake after its bounded attempts.
        SetUpCase{"FOptionsByteAlways55", 'F', 19200,
                  [](sim::Instrument& i) { i.setOptionsByte(0x55); }, false}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

// On COM1 the byte held 0 (the COM number minus 1) before the set-up: a Modbus chain whose
// second module never answers must still be reported as a failure. COM1 and the objects of
// instance 101 are this test's alone: the test process has port and runtime folders of its own,
// and no other test of it takes COM1.
TEST(ModbusServerSetUp, AFailureOnCom1IsReported) {
  sim::ModbusChainRunner chain(1, 1u);
  ASSERT_TRUE(chain.ok());
  AcquisitionDouble acq(PrepareInstance(1, false));
  AcquisitionParams p;
  p.comPort = 1;
  p.deviceCode = 'd';
  p.baud = 9600;
  p.channels = {{0x0000, 0}};
  ASSERT_TRUE(acq.open(p));
  ASSERT_TRUE(acq.createDiskBuffer());
  acq.cb().moduleRange = 1;  // modules 1 and 2; the chain has only module 1
  ASSERT_EQ(acq.cb().commandByte, 0);
  ASSERT_EQ(acq.startServer(), 0u);
  const plat::ProcessRef server = acq.serverProcess();
  acq.releaseServer();
  ASSERT_TRUE(acq.waitAnswer(kLong));
  EXPECT_TRUE(CommandByte::failed(acq.cb().commandByte)) << int{acq.cb().commandByte};
  // The acquisition program's answer to a failed set-up of these families: command 1.
  ASSERT_TRUE(acq.command(CommandByte::ACKNOWLEDGE_FAILURE, kLong));
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), static_cast<uint32_t>(server::kExitQuit));
}

}  // namespace
}  // namespace kx::testing
