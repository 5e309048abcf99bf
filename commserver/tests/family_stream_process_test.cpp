// The server as a process with the binary-stream families whose channels are chosen without a
// downloaded scan list: the simulator must stream exactly the channels the server counts on, at
// the resolution the server decodes, and every scan must land in the ring as sent.
#include <gtest/gtest.h>

#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/ticks.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

struct FamilyCase {
  char code;
  int32_t baud;
  std::vector<ChannelSetup> channels;
  uint8_t identifiedCode;  // deviceCode & 0x7F after the start
};

std::string CaseName(const FamilyCase& c) {
  const std::string letter = c.code == '-' ? "dash" : std::string(1, c.code);
  return "code_" + letter + "_" + std::to_string(c.channels.size()) + "ch_" + std::to_string(c.baud);
}
std::string Name(const ::testing::TestParamInfo<FamilyCase>& info) { return CaseName(info.param); }
// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << CaseName(c); }

class FamilyStream : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyStream, StartedScansLandInTheRingAsSent) {
  const FamilyCase& c = GetParam();
  ServerSession session(SessionPort(3));
  SessionSetup setup = SessionSetup::family(c.code, c.baud);
  setup.channels = c.channels;
  setup.instrument = [](sim::Instrument& i) {
    // Values that use every data bit of the 13-bit resolution.
    i.waves().set(0, sim::Waveform{sim::WaveKind::Ramp, 30000, 2999, 0});
    i.waves().set(1, sim::Waveform{sim::WaveKind::Ramp, 20000, 1777, 1000});
    i.waves().set(2, sim::Waveform{sim::WaveKind::Ramp, 25000, 1234, -500});
  };
  ASSERT_EQ(session.begin(setup), "");
  EXPECT_EQ(session.setUpAnswer() & CommandByte::FAILED, 0) << "speed set-up answered";

  ASSERT_TRUE(session.acq().start(kLong));
  EXPECT_EQ(session.cb().commandByte & CommandByte::FAILED, 0) << "scan started";
  EXPECT_EQ(session.cb().deviceCode, c.identifiedCode | 0x80);
  const size_t n = c.channels.size();
  EXPECT_EQ(session.sim([](sim::Instrument& i) { return i.scanChannels().size(); }), n)
      << "the instrument streams the channels the server counts";

  ASSERT_TRUE(WaitUntil(kLong, [&] { return session.cb().writeIndex >= 200 * n; }))
      << "samples stored: " << session.cb().writeIndex << ", gaps " << session.cb().gapCount;
  const std::vector<int16_t> samples = session.samplesSoFar();
  EXPECT_TRUE(session.follows(samples, n)) << "the ring holds the instrument's scans exactly";
  EXPECT_EQ(session.cb().gapCount, 0u);
  // Word bit 4 comes from the A byte's bit 3, which only the resolution mask 0xF8 keeps.
  bool bit4 = false;
  for (int16_t s : samples) bit4 = bit4 || (s & 0x10);
  EXPECT_TRUE(bit4);
  EXPECT_TRUE(session.end()) << "quit ends the server with code 0";
}

INSTANTIATE_TEST_SUITE_P(
    WithoutScanList, FamilyStream,
    ::testing::Values(FamilyCase{'-', 4800, {{0x0000, 0}, {0x0001, 0}}, '6'},
                      FamilyCase{'-', 9600, {{0x0000, 0}, {0x0001, 0}, {0x0002, 0}}, '6'},
                      FamilyCase{'Z', 4800, {{0x0000, 0}, {0x0001, 0}}, 'Z'},
                      FamilyCase{'Z', 2400, {{0x0000, 0}}, 'Z'},
                      FamilyCase{'2', 4800, {{0x0000, 0}, {0x0001, 0}}, '2'}),
    Name);

}  // namespace
}  // namespace kx::testing
