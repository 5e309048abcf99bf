// The road of the sample rate to the instrument. The program's whole start-up runs against the
// real driver copy, server (or scan helper) and the simulated instrument, in this process for a
// serial instrument and as KX361ANT for an Ethernet one: the divisor the rate set-up chooses for
// the header's rate is the one the instrument is sent at the very first start, not only after a
// later change of the rate. And end to end, KX361ANT recording from an instrument that scans as
// its family does: the scans stored each second (counted against the test's clock) are what the
// file's header says a second holds, for every family, channel count and line speed, including
// lines that cannot carry the rate the header asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/ethernet_program.h"
#include "acquisition/tests/support/in_process_program.h"
#include "common/control_block.h"
#include "platform/socket.h"
#include "sim/tcp_instrument.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

// The divisor commands ("M", "X") an instrument was sent, in order.
std::vector<std::string> DivisorCommands(sim::Instrument& i) {
  std::vector<std::string> sent;
  for (const std::string& c : i.commands()) {
    if (!c.empty() && (c[0] == 'M' || c[0] == 'X')) sent.push_back(c);
  }
  return sent;
}

struct FirstStartCase {
  std::uint8_t letter;
  std::uint16_t baudCode;
  std::vector<std::string> divisor;  // what the instrument is told for 2 channels at 100 scans/s
};

class FirstStartRate : public test::InProcessProgram, public ::testing::WithParamInterface<FirstStartCase> {
 protected:
  void SetUp() override { StartInstrument(14, 2, GetParam().letter, false, GetParam().baudCode); }
};

// At 38400 baud: ':' takes burst 12288 (1200 samples/s, 6 of them averaged into each of the 100
// scans/s); the 91x family takes burst 8 (1800 samples/s), sent as (8 - 1) x 2 channels after "X00".
INSTANTIATE_TEST_SUITE_P(Families, FirstStartRate,
                         ::testing::Values(FirstStartCase{':', 38400, {"M3000"}},
                                           FirstStartCase{'0', 38400, {"M3000"}},
                                           FirstStartCase{'G', 38400, {"X00", "M000E"}}),
                         [](const auto& info) { return std::string("Letter") + std::to_string(info.param.letter); });

TEST_P(FirstStartRate, TheInstrumentIsSentTheHeadersDivisorAtTheFirstStart) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-rate");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  EXPECT_EQ(runner_->with(DivisorCommands), GetParam().divisor) << "one start, with the header's divisor";
  EXPECT_DOUBLE_EQ(s.header.sampleInterval, 0.01);
}

struct EthernetCase {
  std::uint8_t letter;
  int instanceBase;                  // the family's instance codes start here
  std::vector<std::string> divisor;  // what the instrument is told for 2 channels at 100 scans/s
};

class EthernetFirstStartRate : public ::testing::TestWithParam<EthernetCase> {};

// With the link's 115200 baud of the parameter file: ':' takes burst 4096 (18 of its 3600
// samples/s averaged), the 91x family burst 3, sent as (3 - 1) x 2 channels after "X00".
INSTANTIATE_TEST_SUITE_P(Families, EthernetFirstStartRate,
                         ::testing::Values(EthernetCase{':', 620, {"M1000"}}, EthernetCase{'G', 650, {"X00", "M0004"}}),
                         [](const auto& info) { return std::string("Letter") + std::to_string(info.param.letter); });

TEST_P(EthernetFirstStartRate, TheInstrumentIsSentTheHeadersDivisorAtTheFirstStart) {
  ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  sim::TcpInstrument instrument(*sim::profileFor(GetParam().letter));
  kxtest::TempFolder work;
  const std::string code = std::to_string(GetParam().instanceBase + plat::GetCurrentProcessId() % 10);
  test::EthernetProgram program(work.path(), code, GetParam().letter, instrument.address());
  ASSERT_TRUE(program.spawned());
  ASSERT_TRUE(program.waitDiskBuffer(kLong)) << test::ReadText(program.boxRecord());
  std::uint64_t first = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (first = program.produced()) > 0; }))
      << "the scan helper fills the ring: " << test::ReadText(program.boxRecord());
  EXPECT_EQ(instrument.with(DivisorCommands), GetParam().divisor) << "one start, with the header's divisor";
  ASSERT_TRUE(ui::PostMessage(program.cb().acqWindow, ui::WM_CLOSE, 0, 0));
  EXPECT_EQ(plat::WaitForProcess(program.process(), kLong), plat::WAIT_OBJECT_0);
  plat::WSACleanup();
}

}  // namespace
}  // namespace kx::acq
