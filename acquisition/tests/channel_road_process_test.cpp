// The road of a typed channel selection to the instrument: the program's whole start-up runs in
// this process against the real driver copy, server and the simulated instrument; the channel
// list is typed on the main window (Channels, then the keys), each committed number reconfigures
// the running acquisition, and the simulator's record of what it was told shows the channels it
// scans after each restart; the server fills the ring again every time.
#include <gtest/gtest.h>

#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/in_process_program.h"
#include "acquisition/window/program_menu.h"
#include "common/control_block.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

class ChannelRoad : public test::InProcessProgram {
 protected:
  void SetUp() override { StartInstrument(12, 2); }

  // The channels the instrument scans and the last channel selection it was sent.
  std::vector<std::uint32_t> InstrumentChannels() {
    return runner_->with([](sim::Instrument& i) { return i.scanChannels(); });
  }
  std::string LastSelection() {
    return runner_->with([](sim::Instrument& i) {
      std::string last;
      for (const std::string& c : i.commands()) {
        if (!c.empty() && c[0] == 'C') last = c;
      }
      return last;
    });
  }
};

TEST_F(ChannelRoad, TypedChannelsReachTheInstrumentsScan) {
  ProgramState& s = NewProgram();
  s.arguments = DriverArgument();
  window_ = CreateMainWindow("KX361AC-channels");
  ASSERT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
  AcquisitionControlBlock& cb = *s.controlBlock();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning";
  EXPECT_EQ(InstrumentChannels(), (std::vector<std::uint32_t>{0, 1}));
  const std::size_t boxes = messages_.texts().size();

  ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannels, 0);
  struct Step {
    const char* keys;
    std::vector<std::uint32_t> scanned;  // by the instrument, 0-based
    std::vector<unsigned> scanOrder;     // the program's
  };
  const Step steps[] = {
      {"4\r", {0, 1, 3}, {0, 1, 3}},
      {"-1\r", {1, 3}, {1, 3}},
      {"3\r", {1, 2, 3}, {1, 2, 3}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    const std::string before = LastSelection();
    for (const char* k = step.keys; *k; ++k) ui::SendMessage(window_, ui::WM_CHAR, static_cast<ui::WPARAM>(*k), 0);
    EXPECT_EQ(s.scanOrder, step.scanOrder);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return InstrumentChannels() == step.scanned; }))
        << "the instrument scans " << ::testing::PrintToString(InstrumentChannels()) << " after "
        << before << " -> " << LastSelection();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; }))
        << "the server fills the ring again";
    EXPECT_EQ(cb.scanChannels, step.scanned.size());
  }
  EXPECT_EQ(messages_.texts().size(), boxes) << ::testing::PrintToString(messages_.texts());
  ui::SendMessage(window_, ui::WM_CHAR, '\b', 0);
}

}  // namespace
}  // namespace kx::acq
