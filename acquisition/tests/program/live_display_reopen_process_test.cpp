// The live display after the acquisition is reopened, with KX361ANT as a real process against
// the simulated instrument, the real server and the real compressor: each command that stops
// the scan, takes the new settings and starts it again (Remote Events on and off, a new Sample
// Rate, a new RMS Window Size) gives a new screen buffer and a server that takes the disk
// buffer again and suspends the display while it does; the compressor's column count must grow
// again after every one of them. The families differ in how the server is started again: a
// grouped letter waits for the server's answer, the plain letter 'Z' does not (its server may
// take the buffer after the display started again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/control_block.h"
#include "platform/tests/support/child_process.h"

namespace kx::acq {
namespace {

using test::Answer;
using test::Answers;
using ui::test::Click;
using ui::test::Type;

// Columns the compressor must produce after a reopening: a few display ticks' worth.
constexpr std::uint32_t kColumnsAfter = 64;

struct Reopening {
  const char* name;
  ui::UINT command;
};

const std::vector<Reopening>& Reopenings() {
  static const std::vector<Reopening> all = {{"Remote Events on", kCmdRemoteEventsPlus},
                                             {"Remote Events off", kCmdRemoteEventsPlus},
                                             {"a new Sample Rate", kCmdSampleRate},
                                             {"a new RMS Window Size", kCmdRmsWindowSize}};
  return all;
}

struct Family {
  const char* name;
  std::uint8_t letter;
  std::uint16_t baudCode;
  unsigned channels;
};

class LiveDisplayReopen : public ::testing::TestWithParam<Family> {};

INSTANTIATE_TEST_SUITE_P(Families, LiveDisplayReopen,
                         ::testing::Values(Family{"Dash", '-', 4800, 2}, Family{"PlainZ", 'Z', 4800, 1}, Family{"F", 'F', 19200, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LiveDisplayReopen, TheCompressorDrawsAgainAfterEveryReopening) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = GetParam().letter;
  setup.baudCode = GetParam().baudCode;
  setup.channels = GetParam().channels;
  test::RunningAcquisition p(22, work.path(), setup);
  ASSERT_TRUE(p.ready());
  ASSERT_NO_FATAL_FAILURE(p.start(Answers({Answer("SAMPLERATEBOX", {Type(kRateEdit, "200"), Click(ui::IDOK)}),
                                           Answer("RMSWINDOWBOX", {Type(kWindowEdit, "8"), Click(ui::IDOK)})})));
  AcquisitionControlBlock& cb = p.cb();
  for (const Reopening& r : Reopenings()) {
    SCOPED_TRACE(r.name);
    // The server writes 10 into this word each time it takes the disk buffer.
    cb.attachWord290 = 0;
    p.command(r.command);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return cb.attachWord290 == 10; }))
        << "the acquisition was reopened: " << p.boxes();
    EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return atomicColumnsProduced(cb).load() > kColumnsAfter; }))
        << "columns " << atomicColumnsProduced(cb).load() << ", flags 0x" << std::hex
        << static_cast<int>(atomicControlFlags(cb).load()) << std::dec << "; " << p.boxes();
    EXPECT_EQ(atomicControlFlags(cb).load() & ControlFlag::displaySuspended, 0);
  }
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
