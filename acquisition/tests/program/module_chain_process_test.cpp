// A chain of Modbus modules (device code 'd') recorded through the whole program: KX361ANT with
// the real driver copy, server, disk writer and compressor against the simulated chain. The
// modules stream the channels the set-up names, and the file holds those channels, in channel
// order, each scan at the time the header gives it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/stored_rate.h"
#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "stream/modbus_tables.h"

namespace kx::acq {
namespace {

constexpr std::uint16_t kReferenceReading = 4000;

std::uint16_t Reading(std::uint32_t module, std::uint32_t channel) {
  return static_cast<std::uint16_t>(2000 + 1000 * channel + 10 * module);
}
std::uint16_t SensorType(std::uint32_t module, std::uint32_t channel) { return static_cast<std::uint16_t>((module + channel) % 8); }

// What the server stores for channel c of the chain: its reading linearised by its sensor type
// against its module's reference, shifted over the flag bits.
std::int16_t StoredValue(unsigned c) {
  const std::uint32_t m = c / 8, k = c % 8;
  const std::int32_t out = stream::ModbusLinearise(Reading(m, k), kReferenceReading + 100 * m, SensorType(m, k));
  return static_cast<std::int16_t>((out << 1) & ~3);
}

struct ChainCase {
  const char* name;
  unsigned modules;
  std::vector<unsigned> channels;  // of the default header, numbered from 0
  double scansPerSecond;           // the default header asks for this
  const char* typedRate = nullptr;  // a rate per channel typed in Sample Rate once the chain runs
  double recorded = 0;              // the scans per second then recorded
};

// The chain of a case set up with its readings, and the default header naming the case's channels.
void PrepareChain(test::RunningAcquisition& p, const ChainCase& c) {
  p.withChain([&](sim::ModbusChain& chain) {
    for (std::uint32_t m = 0; m < c.modules; ++m) {
      chain.setKind(m, 1);
      for (std::uint32_t k = 0; k < 8; ++k) {
        chain.setType(m, k, SensorType(m, k));
        chain.setReading(m, k, Reading(m, k));
      }
      chain.setReading(m, 8, static_cast<std::uint16_t>(kReferenceReading + 100 * m));
    }
    return 0;
  });
  constexpr std::size_t kRecords = 2048 + sizeof(DataFileHeader);
  for (std::size_t i = 0; i < c.channels.size(); ++i) {
    ChannelRecord r;
    std::memcpy(&r, &p.parameterFile()[kRecords + i * sizeof r], sizeof r);
    r.physicalChannel = static_cast<std::uint8_t>(c.channels[i] + 1);
    std::memcpy(&p.parameterFile()[kRecords + i * sizeof r], &r, sizeof r);
  }
  p.setFileSize("2000");
}

test::InstrumentSetup SetupOf(const ChainCase& c) {
  return test::InstrumentSetup{.letter = 'd',
                               .channels = static_cast<unsigned>(c.channels.size()),
                               .sampleInterval = 1.0 / c.scansPerSecond,
                               .modules = c.modules};
}

// Every scan of the file holds the case's channels, each with its own value.
void ExpectChainChannels(const test::ReadDataFile& file, const std::vector<unsigned>& channels) {
  ASSERT_EQ(file.channels, channels.size());
  for (std::size_t s = 0; s < file.scans.size(); ++s) {
    ASSERT_EQ(file.scans[s].size(), channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
      ASSERT_EQ(file.scans[s][i] & ~3, StoredValue(channels[i])) << "scan " << s << ", channel " << channels[i];
    }
  }
}

// Record, and wait until the server stores and the program is idle again.
void Record(test::RunningAcquisition& p) {
  p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
}

// Watches the store of a recording for 8 s (a few scans a second: the anchors' lag is then a
// small part of the span), closes the file and checks it: `channels`, each scan whole with each
// channel's own value, the header's rate `rate`, and that rate the one the scans were stored at.
void ExpectRecordedAtTheHeadersRate(test::RunningAcquisition& p, const std::vector<unsigned>& channels, double rate) {
  const auto n = static_cast<unsigned>(channels.size());
  const test::StoredRate stored = test::MeasureStoredRate([&] { return p.storedSamples(); }, n, {},
                                                          test::StoredRateWatch{.seconds = 8, .longest = 8});
  ASSERT_NO_FATAL_FAILURE(p.close());
  const test::ReadDataFile file = test::ReadDataFileAt(p.dataFile());
  EXPECT_TRUE(file.problems.empty()) << ::testing::PrintToString(file.problems);
  std::vector<unsigned> numbers;
  for (unsigned ch : channels) numbers.push_back(ch + 1);
  EXPECT_EQ(file.physicalChannels, numbers);
  ASSERT_GT(file.sampleInterval, 0);
  EXPECT_NEAR(1.0 / file.sampleInterval, rate, rate * 1e-9) << "the header's scans per second";
  ASSERT_GE(file.scans.size(), stored.scans) << "the scans counted went into the file: " << stored.how;
  ASSERT_GT(stored.scans, 0) << "the chain streamed: " << stored.how << "\n" << p.boxes();
  EXPECT_NEAR(stored.scansPerSecond, rate, 0.05 * rate) << "stored scans per second against the header's (" << stored.how << ")";
  ASSERT_NO_FATAL_FAILURE(ExpectChainChannels(file, channels));
}

class ModuleChainRecording : public ::testing::TestWithParam<ChainCase> {};

// The chain makes five rounds a second; 2.5 scans a second average two of them.
INSTANTIATE_TEST_SUITE_P(Chains, ModuleChainRecording,
                         ::testing::Values(ChainCase{"ChannelsOfTwoModules", 2, {0, 3, 9}, 2.5},
                                           ChainCase{"OneChannel", 1, {5}, 5},
                                           ChainCase{"SecondModuleOnly", 2, {8, 15}, 5},
                                           // One scan a second averages five of the chain's rounds.
                                           ChainCase{"RateTypedWhileRunning", 2, {0, 9}, 5, "1", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ModuleChainRecording, TheFileHoldsTheChosenChannelsAtTheHeadersRate) {
  const ChainCase& c = GetParam();
  kxtest::TempFolder work;
  test::RunningAcquisition p(36, work.path(), SetupOf(c));
  ASSERT_TRUE(p.ready());
  PrepareChain(p, c);
  using ui::test::Click;
  using ui::test::Type;
  ASSERT_NO_FATAL_FAILURE(
      p.start(c.typedRate ? test::Answer("SAMPLERATEBOX", {Type(kRateEdit, c.typedRate), Click(ui::IDOK)}) : ""));
  if (c.typedRate) p.command(kCmdSampleRate);
  ASSERT_NO_FATAL_FAILURE(Record(p));
  const double recorded = c.typedRate ? c.recorded : c.scansPerSecond;
  ASSERT_NO_FATAL_FAILURE(ExpectRecordedAtTheHeadersRate(p, c.channels, recorded));
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// Channels typed while the chain runs (Channels, "12", Enter: channel 11, on the second module):
// the chain is restarted with them and the recording holds them at the header's rate.
TEST(ModuleChainStart, ChannelsTypedWhileRunningAreRecorded) {
  const ChainCase c{"", 2, {0, 9}, 5};
  const std::vector<unsigned> typed{0, 9, 11};
  kxtest::TempFolder work;
  test::RunningAcquisition p(39, work.path(), SetupOf(c));
  ASSERT_TRUE(p.ready());
  PrepareChain(p, c);
  ASSERT_NO_FATAL_FAILURE(p.start());
  ASSERT_NO_FATAL_FAILURE(p.waitStored(2 * c.channels.size()));
  p.command(kCmdChannels);
  for (char k : std::string("12\r\b")) ASSERT_TRUE(ui::PostMessage(p.window(), ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0));
  ASSERT_NO_FATAL_FAILURE(Record(p));
  EXPECT_EQ(p.cb().scanChannels, typed.size());
  ASSERT_NO_FATAL_FAILURE(ExpectRecordedAtTheHeadersRate(p, typed, 5));
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// A header naming a channel of a module the chain does not have (channel 12 of a chain of one
// module): the program says how many of the channels it records, and the file holds those, each
// scan whole, at the header's rate.
TEST(ModuleChainStart, AChannelBeyondTheChainIsNotRecorded) {
  const ChainCase asked{"", 1, {0, 12}, 5};
  kxtest::TempFolder work;
  test::RunningAcquisition p(40, work.path(), SetupOf(asked));
  ASSERT_TRUE(p.ready());
  PrepareChain(p, asked);
  ASSERT_NO_FATAL_FAILURE(p.start());
  EXPECT_NE(p.boxes().find("The instrument has 8 inputs: 1 of the channels asked for are recorded."), std::string::npos)
      << p.boxes();
  ASSERT_NO_FATAL_FAILURE(Record(p));
  ASSERT_NO_FATAL_FAILURE(ExpectRecordedAtTheHeadersRate(p, {0}, 5));
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// A module of the chain that does not answer the set-up: the program says the device does not
// respond and ends, and records nothing.
TEST(ModuleChainStart, ASilentModuleEndsTheStartUpWithItsMessage) {
  const ChainCase c{"", 2, {0, 9}, 5};
  kxtest::TempFolder work;
  test::RunningAcquisition p(37, work.path(), SetupOf(c));
  ASSERT_TRUE(p.ready());
  PrepareChain(p, c);
  p.withChain([](sim::ModbusChain& chain) {
    chain.addFault({.kind = sim::ModbusFault::Kind::Silent, .address = 2});
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(p.spawn());
  const std::string said = "Serial Device is not responding.";
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.boxes().find(said) != std::string::npos; }))
      << p.startState();
  EXPECT_EQ(p.waitEnd(), std::optional<std::uint32_t>(0u)) << "the start-up ends";
  EXPECT_FALSE(p.withChain([](sim::ModbusChain& chain) { return chain.streaming(); }));
  EXPECT_FALSE(std::filesystem::exists(p.dataFile())) << "nothing recorded";
}

// A program killed while it records a chain: the next start on the same instance comes up, takes
// the killed run's file back and goes on recording the chain's channels into it.
TEST(ModuleChainStart, AfterAKilledRecordingTheNextStartRecords) {
  const ChainCase c{"", 2, {2, 8}, 5};
  kxtest::TempFolder work;
  test::RunningAcquisition p(38, work.path(), SetupOf(c));
  ASSERT_TRUE(p.ready());
  PrepareChain(p, c);
  ASSERT_NO_FATAL_FAILURE(p.start());
  ASSERT_NO_FATAL_FAILURE(Record(p));
  ASSERT_NO_FATAL_FAILURE(p.waitStored(2 * c.channels.size()));
  ASSERT_NO_FATAL_FAILURE(p.kill());
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.killedProgramsHelpersEnded(); }))
      << "the killed program's server, compressor and disk writer end";

  // The killed run's file is recovered and appended to.
  ASSERT_NO_FATAL_FAILURE(p.start());
  EXPECT_NE(p.boxes().find("File already exists. Do you want to append to it?"), std::string::npos) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(Record(p));
  ASSERT_NO_FATAL_FAILURE(p.waitStored(3 * c.channels.size()));
  ASSERT_NO_FATAL_FAILURE(p.close());
  const test::ReadDataFile file = test::ReadDataFileAt(p.dataFile());
  EXPECT_TRUE(file.problems.empty()) << ::testing::PrintToString(file.problems);
  EXPECT_GE(file.scans.size(), 3u);
  ExpectChainChannels(file, c.channels);
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
