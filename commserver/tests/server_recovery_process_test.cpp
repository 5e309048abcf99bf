// The server when a participant of the acquisition goes away: the instrument's port hangs up
// under it.
#include <gtest/gtest.h>

#include "commserver/testing/server_session.h"
#include "common/command_byte.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

struct HangUpCase {
  const char* name;
  char code;
  int32_t baud;
  double scanRate;  // scans per second the instrument sends before it goes away
};

class HungUpPort : public ::testing::TestWithParam<HangUpCase> {};

// The instrument goes away while it streams (at a flood rate for some): the server keeps
// answering commands (a stop is answered as failed) and a quit ends it with code 0.
TEST_P(HungUpPort, CommandsAndQuitAreStillHeard) {
  const HangUpCase& c = GetParam();
  ServerSession session(SessionPort(20));
  SessionSetup setup = SessionSetup::family(c.code, c.baud);
  setup.scanRate = c.scanRate;
  ASSERT_EQ(session.begin(setup), "");
  ASSERT_TRUE(session.acq().start(kLong));
  ASSERT_EQ(session.cb().commandByte & CommandByte::FAILED, 0);
  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 200; }));

  session.endInstrument();
  ASSERT_TRUE(session.acq().command(CommandByte::stopCommand(session.cb().commandByte, false), kLong))
      << "a stop is answered";
  EXPECT_TRUE(session.end()) << "quit ends the server with code 0";
}

INSTANTIATE_TEST_SUITE_P(
    InstrumentGone, HungUpPort,
    ::testing::Values(HangUpCase{"t0_flood", ':', 38400, 6000}, HangUpCase{"t0", ':', 38400, 200},
                      HangUpCase{"x91", 'G', 38400, 500}, HangUpCase{"z", 'Z', 4800, 200},
                      HangUpCase{"dash", '-', 9600, 200}),
    [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::testing
