// The server's set-up of an instrument that does not answer it as it should: the failure
// reaches the acquisition program in bit 7 of commandByte whatever the COM port, the set-up
// never waits without end, and the quit that follows ends the server. A reply the server does
// not use anyway fails nothing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>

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

// The speed the program asks for and the one the line then runs at. The program works its rates
// out from the speed it asked (the line families stream at their line's whole speed, the burst
// families are allowed what the speed carries), so a set-up reported as done must have the host's
// port and the instrument at that speed; an instrument that does not take the speed change fails
// the set-up. A speed the line is at already needs no change and is done whatever the instrument
// makes of the command.
struct LineSpeedCase {
  const char* name;
  char code;
  int32_t asked;
  bool refusesSpeedChange;
  bool answered;
};

void PrintTo(const LineSpeedCase& c, std::ostream* out) { *out << c.name; }

class LineSpeed : public ::testing::TestWithParam<LineSpeedCase> {};

TEST_P(LineSpeed, ASetUpReportedAsDoneRunsTheLineAtTheSpeedAsked) {
  const LineSpeedCase& c = GetParam();
  ServerSession session(SessionPort(9));
  SessionSetup setup = SessionSetup::family(c.code, c.asked);
  if (c.refusesSpeedChange)
    setup.instrument = [](sim::Instrument& i) { i.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'B'}); };
  ASSERT_EQ(session.begin(setup), "");
  const bool done = !CommandByte::failed(session.setUpAnswer());
  // The simulator learns the host's port settings on its next turn.
  const auto speeds = [&] {
    return session.sim([](sim::Instrument& i) {
      const auto& ports = i.portSettingsHistory();
      return std::pair{ports.empty() ? 0u : ports.back().baud, i.baud()};
    });
  };
  const uint32_t asked = static_cast<uint32_t>(c.asked);
  if (done) {
    WaitUntil(5000, [&] { return speeds().first == asked; });
    const auto [line, instrument] = speeds();
    EXPECT_EQ(line, asked) << "the host's port";
    EXPECT_EQ(instrument, asked) << "the instrument";
  }
  EXPECT_EQ(done, c.answered) << "line " << speeds().first << ", instrument " << speeds().second;
  EXPECT_TRUE(session.end()) << "the quit ends the server with code 0";
}

INSTANTIATE_TEST_SUITE_P(
    Families, LineSpeed,
    ::testing::Values(LineSpeedCase{"Z9600", 'Z', 9600, false, true},
                      LineSpeedCase{"Z9600Refused", 'Z', 9600, true, false},
                      LineSpeedCase{"Gain2400Refused", '2', 2400, true, false},
                      LineSpeedCase{"Z4800Refused", 'Z', 4800, true, true},
                      LineSpeedCase{"Colon460800", ':', 460800, false, true},
                      LineSpeedCase{"Colon460800Refused", ':', 460800, true, false},
                      LineSpeedCase{"Zero115200Refused", '0', 115200, true, false},
                      LineSpeedCase{"Colon38400Refused", ':', 38400, true, true},
                      LineSpeedCase{"G115200Refused", 'G', 115200, true, false},
                      LineSpeedCase{"I19200Refused", 'I', 19200, true, false}),
    [](const ::testing::TestParamInfo<LineSpeedCase>& info) { return std::string(info.param.name); });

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
