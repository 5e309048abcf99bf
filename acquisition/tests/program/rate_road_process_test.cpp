// The road of the sample rate to the instrument. The program's whole start-up runs against the
// real driver copy, server (or scan helper) and the simulated instrument, in this process for a
// serial instrument and as KX361ANT for an Ethernet one: the divisor the rate set-up chooses for
// the header's rate is the one the instrument is sent at the very first start, not only after a
// later change of the rate. And end to end, KX361ANT recording from an instrument that scans as
// its family does: the scans stored each second (counted against the test's clock) are what the
// file's header says a second holds, for every family, channel count and line speed, including
// lines that cannot carry the rate the header asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/control/channel_selection.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_program.h"
#include "acquisition/tests/support/in_process_program.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/stored_rate.h"
#include "common/control_block.h"
#include "common/parameter_block.h"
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

// The divisors ("sr") a text-family instrument was sent, in order.
std::vector<unsigned> TextDivisors(sim::Instrument& i) {
  std::vector<unsigned> sent;
  for (const std::string& c : i.commands()) {
    if (c.rfind("sr ", 0) == 0) sent.push_back(static_cast<unsigned>(std::stoul(c.substr(3))));
  }
  return sent;
}

class TextFamilyFirstStart : public test::InProcessProgram {
 protected:
  void SetUp() override { StartInstrument(15, 4, '1', false, 38400); }
};

// The header's seconds per scan of a text-family instrument: the scans it averages (the
// header's rate divisor) of the 750000 / "sr" scans a second the instrument was told last.
void ExpectHeaderFromToldDivisor(const ProgramState& s, const std::vector<unsigned>& sent) {
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(s.header.sampleInterval, s.header.rateDivisor * static_cast<double>(sent.back()) / 750000.0,
              s.header.sampleInterval * 1e-9)
      << "told sr " << sent.back() << ", the header averages " << s.header.rateDivisor;
}

// Letter '1' with 4 channels and a parameter file that leaves the maximum USB burst divisor at
// its default (150): the first start holds all channels together within the burst rate of
// 750000 / 150 = 5000 samples a second, the limit the rate dialogs hold a rate to; the
// instrument is told a divisor of at least 4 x 150, and the very divisor the header's seconds per
// scan are worked from.
TEST_F(TextFamilyFirstStart, AllChannelsStayWithinTheBurstRate) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-text");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  const std::vector<unsigned> sent = runner_->with(TextDivisors);
  ASSERT_FALSE(sent.empty());
  for (unsigned d : sent) EXPECT_GE(d, 4u * 150) << "4 channels at 750000 / " << d << " scans a second";
  EXPECT_GE(s.settings.sampleRateDivisor, 4u * 150);
  EXPECT_LE(4 / s.header.sampleInterval, 5000.0 * (1 + 1e-9));
  ExpectHeaderFromToldDivisor(s, sent);
}

// A channel list changed on a text-family instrument (the channel grid's road) restarts it with
// the divisor of the new rate set-up, the one the header is worked from.
TEST_F(TextFamilyFirstStart, AChannelChangeTellsTheHeadersDivisor) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-text-channels");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  const std::size_t before = runner_->with(TextDivisors).size();
  s.enabled[3] = false;
  ASSERT_EQ(ApplyChannelSelection(s), 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return runner_->with(TextDivisors).size() > before; }));
  EXPECT_EQ(s.enabledCount(), 3u);
  ExpectHeaderFromToldDivisor(s, runner_->with(TextDivisors));
}

struct EthernetCase {
  std::uint8_t letter;
  const char* code;                  // an instance of the family that no other test uses
  std::vector<std::string> divisor;  // what the instrument is told for 2 channels at 100 scans/s
};

class EthernetFirstStartRate : public ::testing::TestWithParam<EthernetCase> {};

// With the link's 115200 baud of the parameter file: ':' takes burst 4096 (18 of its 3600
// samples/s averaged), the 91x family burst 3, sent as (3 - 1) x 2 channels after "X00".
INSTANTIATE_TEST_SUITE_P(Families, EthernetFirstStartRate,
                         ::testing::Values(EthernetCase{':', "620", {"M1000"}}, EthernetCase{'G', "653", {"X00", "M0004"}}),
                         [](const auto& info) { return std::string("Letter") + std::to_string(info.param.letter); });

TEST_P(EthernetFirstStartRate, TheInstrumentIsSentTheHeadersDivisorAtTheFirstStart) {
  ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  sim::TcpInstrument instrument(*sim::profileFor(GetParam().letter));
  kxtest::TempFolder work;
  const std::string code = GetParam().code;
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

struct AxisCase {
  const char* name;
  std::uint8_t letter;
  std::uint16_t baudCode;
  unsigned channels;
  double scansPerSecond;  // the parameter file's default header asks for this
  double stored;          // and the file holds this many scans a second
  std::uint16_t flags = 0;  // of the parameter file (word 956)
};

// The whole rate of the line families is baud / 20 samples a second, averaged down to the
// header's rate; the burst families divide their clock. Where the line cannot carry what the
// header asks: the 91x family at 4800 baud takes its whole 240 samples a second, and the T0
// family, whose slowest burst (14745600 / 65535) is just within the line, 225.
class TimeAxis : public ::testing::TestWithParam<AxisCase> {};

INSTANTIATE_TEST_SUITE_P(
    Families, TimeAxis,
    ::testing::Values(AxisCase{"Dash2Channels", '-', 4800, 2, 60, 60},
                      AxisCase{"Dash2ChannelsAtTheLinesRate", '-', 4800, 2, 100, 120},
                      AxisCase{"Gain2ChannelsAt4800", '2', 4800, 2, 60, 60},
                      AxisCase{"Gain2ChannelsAt9600", '2', 9600, 2, 100, 120},
                      AxisCase{"Z1ChannelAt4800", 'Z', 4800, 1, 80, 80},
                      // A speed the server does not set for these families (it sets 9600 and
                      // 2400 when asked, else 4800): their lines run at 4800 whatever the
                      // parameter file says (19200, 115200, 460800).
                      AxisCase{"Z1ChannelAt19200", 'Z', 19200, 1, 80, 80},
                      AxisCase{"Z2ChannelsAt115200", 'Z', 0xFFFF, 2, 100, 120},
                      AxisCase{"Gain2ChannelsAt460800", '2', 0xFFFD, 2, 60, 60},
                      AxisCase{"Gain1ChannelAt38400", '2', 38400, 1, 100, 120},
                      // The special 2400-baud setting: the server opens the line at 2400 without
                      // telling the instrument, which was set to 2400 beforehand.
                      AxisCase{"ZSpecial2400", 'Z', 4800, 1, 60, 60, AcquisitionFlag::special2400Baud},
                      AxisCase{"Colon2ChannelsAt38400", ':', 38400, 2, 100, 100},
                      AxisCase{"Colon2ChannelsAt4800", ':', 4800, 2, 100, 14745600.0 / 65535 / 2},
                      AxisCase{"Zero4ChannelsAt38400", '0', 38400, 4, 50, 50},
                      AxisCase{"G2ChannelsAt38400", 'G', 38400, 2, 100, 100},
                      AxisCase{"G4ChannelsAt4800", 'G', 4800, 4, 100, 60},
                      AxisCase{"I3ChannelsAt38400", 'I', 38400, 3, 100, 100},
                      // A line fast enough for the 91x family's burst divisor 1 ("X00" or "M0000").
                      AxisCase{"G1ChannelAt460800", 'G', 0xFFFD, 1, 100, 100},
                      AxisCase{"I2ChannelsAt460800", 'I', 0xFFFD, 2, 100, 100},
                      AxisCase{"Text2Channels", '1', 38400, 2, 100, 100},
                      AxisCase{"F4ChannelsAt19200", 'F', 19200, 4, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(TimeAxis, TheScansStoredEachSecondAreThoseTheHeaderSays) {
  const AxisCase& c = GetParam();
  kxtest::TempFolder work;
  test::InstrumentSetup setup{.letter = c.letter, .baudCode = c.baudCode, .channels = c.channels, .sampleInterval = 1.0 / c.scansPerSecond};
  test::RunningAcquisition p(21, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("2000");
  if (c.flags & AcquisitionFlag::special2400Baud) {
    p.setAcquisitionFlags(c.flags);
    p.withInstrument([](sim::Instrument& i) {
      const std::uint8_t raw2400[3] = {0, 'B', 2};
      std::vector<std::uint8_t> echo;
      i.receive(raw2400, echo);
    });
  }
  ASSERT_NO_FATAL_FAILURE(p.start());
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());

  // The scans stored each second against the test's clock, from the moments the store was least
  // behind the instrument.
  const test::StoredRate stored = test::MeasureStoredRate([&] { return p.storedSamples(); }, c.channels);
  ASSERT_NO_FATAL_FAILURE(p.close());

  const test::ReadDataFile file = test::ReadDataFileAt(p.dataFile());
  ASSERT_GT(file.sampleInterval, 0) << p.boxes();
  EXPECT_EQ(file.channels, c.channels);
  EXPECT_GE(file.scans.size(), stored.scans) << "the scans counted went into the file";
  EXPECT_NEAR(1.0 / file.sampleInterval, c.stored, c.stored * 1e-6) << "the header's scans per second";
  EXPECT_NEAR(stored.scansPerSecond, 1.0 / file.sampleInterval, 0.05 / file.sampleInterval)
      << "stored scans per second against the header's (" << stored.how << ")";
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

struct SlowLineCase {
  const char* name;
  std::uint8_t letter;
  std::uint16_t baudCode;
};

// The instrument of a case's letter at its line speed.
test::InstrumentSetup LineSetup(const SlowLineCase& c) {
  test::InstrumentSetup setup;
  setup.letter = c.letter;
  setup.baudCode = c.baudCode;
  return setup;
}

// A line too slow for the family's slowest scan: the T0 family's smallest burst the line carries
// at 2400 baud (122880) is above the largest it takes (65535), the 91x family's at 1200 baud (240)
// above its 128. No rate would give a true time axis: the program says so and does not start.
class SlowLine : public ::testing::TestWithParam<SlowLineCase> {};

INSTANTIATE_TEST_SUITE_P(Families, SlowLine,
                         ::testing::Values(SlowLineCase{"ColonAt2400", ':', 2400}, SlowLineCase{"ZeroAt2400", '0', 2400},
                                           SlowLineCase{"GAt1200", 'G', 1200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SlowLine, TheProgramSaysTheLineIsTooSlowAndDoesNotStart) {
  kxtest::TempFolder work;
  test::RunningAcquisition p(22, work.path(), LineSetup(GetParam()));
  ASSERT_TRUE(p.ready());
  ASSERT_NO_FATAL_FAILURE(p.spawn());
  const std::string said = "The line at " + std::to_string(GetParam().baudCode) + " baud is too slow for this instrument";
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.boxes().find(said) != std::string::npos; }))
      << p.startState();
  EXPECT_EQ(p.waitEnd(), std::optional<std::uint32_t>(0u)) << "the start-up ends";
  EXPECT_FALSE(std::filesystem::exists(p.dataFile())) << "nothing recorded";
}

// An instrument that does not take the line speed the parameter file asks for streams on at its
// own speed: a line family's whole rate would then be half (or twice) the header's, and a burst
// family's line would not carry the rates the program allows. The program says the device does
// not respond and records nothing, rather than start on a line at another speed.
class RefusedLineSpeed : public ::testing::TestWithParam<SlowLineCase> {};

INSTANTIATE_TEST_SUITE_P(Families, RefusedLineSpeed,
                         ::testing::Values(SlowLineCase{"GainAt9600", '2', 9600}, SlowLineCase{"ZAt2400", 'Z', 2400},
                                           SlowLineCase{"ColonAt460800", ':', 0xFFFD},
                                           SlowLineCase{"GAt115200", 'G', 0xFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RefusedLineSpeed, TheProgramSaysTheDeviceDoesNotRespondAndRecordsNothing) {
  kxtest::TempFolder work;
  test::RunningAcquisition p(23, work.path(), LineSetup(GetParam()));
  ASSERT_TRUE(p.ready());
  p.withInstrument([](sim::Instrument& i) { i.faults().add({.kind = sim::FaultKind::DropLetterEcho, .letter = 'B'}); });
  ASSERT_NO_FATAL_FAILURE(p.spawn());
  const auto scanning = [&] { return p.withInstrument([](sim::Instrument& i) { return i.scanning(); }); };
  const std::string said = "Serial Device is not responding.";
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.boxes().find(said) != std::string::npos || scanning(); }))
      << p.startState();
  EXPECT_FALSE(scanning()) << "a scan on a line at another speed than asked";
  EXPECT_NE(p.boxes().find(said), std::string::npos) << p.startState();
  EXPECT_EQ(p.waitEnd(), std::optional<std::uint32_t>(0u)) << "the start-up ends";
  EXPECT_FALSE(std::filesystem::exists(p.dataFile())) << "nothing recorded";
}

}  // namespace
}  // namespace kx::acq
