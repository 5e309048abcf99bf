// The channel and rate commands through the dispatch and the main window's keys: the typed
// channel list, the keyboard focus and channel assignment with its ranges, the rate dialogs and
// what their answers set (divisors, seconds per scan, the maximum rates), RMS window, Frequency
// and Reset Count with the driver calls they make, and the letter-'1' rate limit on OK of the
// channel selection.
#include "acquisition/commands/channel_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/control/channel_selection.h"
#include "acquisition/dialogs/channel_select_dialog.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/tests/support/program_rig.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_scaling.h"
#include "common/parameter_block.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

std::vector<std::string> gCalls;

class ChannelCommands : public ::testing::Test {
 protected:
  // `count` enabled channels from 0 on a device of `letter`, four waveforms showing the first.
  void Device(std::uint8_t letter, unsigned count) {
    state_ = std::make_unique<ProgramState>();
    s().device.letters = ClassifyDeviceLetter(letter);
    s().configuredLetter = s().device.letters.configuredLetter;
    s().device.analogInputs = 16;
    s().device.baudRate = 9600;
    s().settings.maximumAggregateRate = 480;
    s().settings.sampleRateDivisor = 1;
    s().header.rateDivisor = 1;
    for (unsigned c = 0; c < count; ++c) {
      s().channels[c] = makeDefaultChannelRecord(static_cast<std::uint8_t>(c + 1));
      s().channels[c].gainRange = 0x10;
      s().enabled[c] = true;
      s().scanOrder.push_back(c);
    }
    s().header.sampleInterval = count / 480.0;
    s().header.screenFormat = 1;
    s().header.stripCount = 4;
    for (unsigned k = 0; k < 32; ++k) s().header.waveformChannels[k] = static_cast<std::uint8_t>(k < count ? k : 0xFF);
    s().header.selectedWaveform = 0xFF;
    gCalls.clear();
  }
  void Keys(std::string_view keys) {
    for (char k : keys) HandleChannelKey(s(), 0, k);
  }
  std::vector<int> Shown() const {
    std::vector<int> channels;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned record = s().header.waveformChannels[k];
      channels.push_back(record < s().scanOrder.size() ? static_cast<int>(s().scanOrder[record]) : -1);
    }
    return channels;
  }

  test::MessageRig messages;
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  ProgramState& s() const { return *state_; }
};

TEST_F(ChannelCommands, TypedChannelListEnablesAndRemovesChannels) {
  Device('-', 2);
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannels));
  EXPECT_TRUE(ChannelKeysBusy(s()));
  EXPECT_EQ(TypedListText(s()), "Ch: 1 2");
  struct Step {
    const char* keys;
    std::vector<unsigned> scan;
  };
  const Step steps[] = {
      {"8\r", {0, 1, 7}},      // channel 8 (base 1)
      {"-1\r", {1, 7}},        // remove channel 1
      {"9", {1, 7}},           // echoed, not yet committed
      {"\x1b", {1, 7, 8}},     // Escape commits too
      {"-2\r-8\r-9\r", {8}},   // the last channel stays
      {"-9\r", {8}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    Keys(step.keys);
    EXPECT_EQ(s().scanOrder, step.scan);
  }
  EXPECT_EQ(TypedListText(s()), "Ch: 9");
  Keys("\b");
  EXPECT_FALSE(ChannelKeysBusy(s())) << "Backspace ends the list";

  Device('G', 2);
  messages.host.scriptDialog("CHANSELBOX: Cancel");
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdChannels));
  EXPECT_EQ(messages.host.dialogs().back().name, "CHANSELBOX") << "listing devices choose in the dialog";
  EXPECT_FALSE(ChannelKeysBusy(s()));
}

TEST_F(ChannelCommands, KeyboardFocusAssignmentAndRanges) {
  Device('-', 8);
  Keys("3");
  EXPECT_EQ(SelectedWaveform(s()), 2);
  EXPECT_EQ(CurrentChannel(s()), 2) << "the per-channel commands follow the focused waveform";
  Keys("9");
  EXPECT_EQ(SelectedWaveform(s()), -1) << "no ninth waveform in a four-waveform format";
  EXPECT_EQ(CurrentChannel(s()), -1) << "without a focused waveform no channel is current";
  Keys("2");
  struct Step {
    ui::UINT command;  // 0: keys only
    const char* keys;
    std::vector<int> shown;
    int current;  // the focused waveform's channel, which the per-channel commands act on
  };
  const Step steps[] = {
      {kCmdAssignChannel, "6", {0, 5, 2, 3}, 5},
      {kCmdAssignChannel, "0", {0, -1, 2, 3}, -1},  // base 1: '0' on a slot below the channel count empties it
      {kCmdAssignRange, "5", {3, 4, 5, 6}, 4},      // the focused waveform shows channel 5, the others around it
      {kCmdForwardRange, "", {7, 0, 1, 2}, 0},      // forward wraps past the last enabled channel
      {kCmdBackwardRange, "", {3, 4, 5, 6}, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_TRUE(DispatchCommand(s(), 0, step.command));
    Keys(step.keys);
    EXPECT_EQ(Shown(), step.shown);
    EXPECT_EQ(CurrentChannel(s()), step.current);
    EXPECT_FALSE(ChannelKeysBusy(s()));
  }
  s().enabled[6] = false;
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdAssignChannel));
  Keys("7");
  EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5, 6})) << "a channel that is not enabled cancels";

  // A format change ends an assignment being typed: the key that follows only moves the focus.
  Keys("2");
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdAssignChannel));
  ASSERT_TRUE(DispatchCommand(s(), 0, kFormatCommandFirst + 4));  // "4 Waveforms"
  EXPECT_FALSE(ChannelKeysBusy(s()));
  Keys("1");
  EXPECT_EQ(Shown(), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(SelectedWaveform(s()), 0);

  Device('-', 8);
  s().header.slotsAndGrid = 2;  // slot multiplier 2: four strips show eight waveforms
  Keys("8");
  EXPECT_EQ(SelectedWaveform(s()), 7) << "the keys reach every waveform shown";
  EXPECT_EQ(CurrentChannel(s()), 7);
}

// The keyboard's channel work on the program's window: whatever the keys change, the next paint
// shows the channels the waveforms now hold (labels and strips), the same picture as a fresh
// layout of that state, and the Undo item follows the focused waveform's channel.
class ChannelKeysOnTheWindow : public ::testing::Test, public test::LiveWindowRig {
 protected:
  ChannelKeysOnTheWindow() {
    s->device.analogInputs = 8;
    s->enabled[2] = true;
    s->scanOrder.push_back(2);
    s->channels[2] = s->channels[1];
    s->channels[2].physicalChannel = 3;
  }
  void Char(std::string_view keys) {
    for (char k : keys) ui::SendMessage(window, ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0);
  }
  std::vector<int> DisplayedChannels() const { return {display().channels[0], display().channels[1]}; }
};

TEST_F(ChannelKeysOnTheWindow, TheDisplayShowsTheNewChannelsAfterTheKeys) {
  struct Case {
    const char* name;
    const char* focus;  // the key that focuses a waveform first
    ui::UINT command;   // 0: keys only
    const char* keys;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {"assign channel", "1", kCmdAssignChannel, "3", {2, 1}},
      {"assign '0' empties the slot", "2", kCmdAssignChannel, "0", {0, -1}},
      {"assign range", "1", kCmdAssignRange, "2", {1, 2}},
      {"forward range", "1", kCmdForwardRange, "", {2, 0}},
      {"backward range", "1", kCmdBackwardRange, "", {1, 2}},
      {"typed list removes the first channel", "1", kCmdChannels, "-1\rX", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (unsigned c2 : {0u, 1u, 2u}) s->enabled[c2] = true;
    s->scanOrder = {0, 1, 2};
    s->header.waveformChannels[0] = 0;
    s->header.waveformChannels[1] = 1;
    s->scaleUndo = {2, {1.0f, 0.0f}};  // channel 2's scale was the last one changed
    RelayoutDisplay(*s, window);
    Paint();
    ASSERT_EQ(DisplayedChannels(), (std::vector<int>{0, 1}));
    Char(c.focus);
    EXPECT_TRUE(Grayed(kCmdUndo)) << "the focused waveform shows channel 0 or 1";
    if (c.command != 0) ui::SendMessage(window, ui::WM_COMMAND, c.command, 0);
    Char(c.keys);
    Paint();
    EXPECT_EQ(DisplayedChannels(), c.shown);
    const int focused = SelectedWaveform(*s);
    ASSERT_GE(focused, 0);
    EXPECT_EQ(Grayed(kCmdUndo), c.shown[static_cast<std::size_t>(focused)] != 2);
    const std::vector<std::uint32_t> drawn = Pixels();
    RelayoutDisplay(*s, window);
    Paint();
    EXPECT_TRUE(drawn == Pixels()) << "the window shows what a fresh layout of the new channels draws";
  }
}

std::int16_t TakeRms(std::int16_t n) {
  gCalls.push_back("rms " + std::to_string(n));
  return n;
}
std::int16_t TakeWindow(std::int16_t n) {
  gCalls.push_back("window " + std::to_string(n));
  return n;
}
std::int32_t TakeTrigger(std::int32_t t) {
  gCalls.push_back("trigger " + std::to_string(t));
  return t;
}
void TakeReset() { gCalls.push_back("reset"); }

TEST_F(ChannelCommands, RateDialogsSetTheDivisorsAndTheScanInterval) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    ui::UINT command;
    std::string script;
    std::uint16_t rateDivisor;      // header after
    double scansPerSecond;          // 1 / sampleInterval after
    std::uint16_t minimumDivisor;   // settings.sampleRateDivisor after
    double maximumRate;             // settings.maximumAggregateRate after
  };
  const Case cases[] = {
      // 9600 baud, 20 bits a sample: 480 per second at divisor 1; 100 asked: divisor 5 gives 96.
      {"sample rate", '-', kCmdSampleRate, Script("SAMPLERATEBOX", {Type(kRateEdit, "100"), "OK"}), 5, 48, 1, 480},
      {"sample rate unchanged", '-', kCmdSampleRate, Script("SAMPLERATEBOX", {"OK"}), 1, 240, 1, 480},
      // A maximum of 300: divisor 2 of 9600 / 16; the rate asked before (480) is then bounded to it.
      // The line still streams 480 a second: the rate divisor 2 of that (240 a second, 120 scans)
      // is the fastest within the maximum.
      {"maximum rate", '-', kCmdMaximumSampleRate, Script("MAXRATEBOX", {Type(kMaxRateEdit, "300"), "OK"}), 2, 120, 2,
       300},
      // Letter '1' per channel: 2 x 500 a second from 750 kHz. The maximum USB burst rate of
      // 750000 / 75 = 10000 samples a second holds both channels together: the minimum divisor
      // becomes 2 x 75, and burst 150 with rate divisor 10 gives the rate.
      {"letter 1 per channel", '1', kCmdSampleRate, Script("SAMPLERATEBOX2", {Type(kRateEdit, "500"), "OK"}), 10, 500,
       150, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device(c.letter, 2);
    if (c.letter == '1') {
      s().settings.sampleRateDivisor = 75;
      s().settings.maximumAggregateRate = 20000;
      s().parameterFile.block.maxUsbBurstDivisor = 75;
      s().header.sampleInterval = 1.0 / 10000;
    }
    messages.host.scriptDialog(c.script);
    ASSERT_TRUE(DispatchCommand(s(), 0, c.command));
    EXPECT_EQ(s().header.rateDivisor, c.rateDivisor);
    EXPECT_NEAR(1 / s().header.sampleInterval, c.scansPerSecond, 1e-9);
    EXPECT_EQ(s().settings.sampleRateDivisor, c.minimumDivisor);
    EXPECT_DOUBLE_EQ(s().settings.maximumAggregateRate, c.maximumRate);
    // The status line and the Sample Rate dialog show the rate the header holds.
    const double total = 2 / s().header.sampleInterval;
    const StatusFigures shown = StatusFiguresOf(s());
    EXPECT_NEAR(shown.maxThroughput / shown.rateDivisor, total, total * 1e-9) << "the status line's total rate";
    if (c.letter != '1') {
      messages.host.scriptDialog(Script("SAMPLERATEBOX", {Expect(kRateEdit, RateText(total)), "Cancel"}));
      ASSERT_TRUE(DispatchCommand(s(), 0, kCmdSampleRate));
    }
  }
}

TEST_F(ChannelCommands, WindowFrequencyAndCountReachTheDriver) {
  Device('1', 2);
  s().driver.SetRMSAvgSmp = TakeRms;
  s().driver.SetF2VWinSmp = TakeWindow;
  s().driver.SetF2VTrig = TakeTrigger;
  s().driver.resetcount = TakeReset;
  FocusWaveform(s(), 1);  // the Frequency dialog opens on its channel
  messages.host.scriptDialog(Script("RMSWINDOWBOX", {Type(kWindowEdit, "50"), "OK"}));
  messages.host.scriptDialog(Script("FREQBOX", {Type(kFreqHysteresis, "50"), Type(kWindowEdit, "20"), "OK"}));
  for (ui::UINT command : {kCmdRmsWindowSize, kCmdFrequency, kCmdResetCount}) {
    ASSERT_TRUE(DispatchCommand(s(), 0, command));
  }
  EXPECT_EQ(s().parameterFile.block.rmsWindowSize, 50);
  EXPECT_EQ(s().parameterFile.block.f2vWindowSamples, 20);
  EXPECT_EQ(s().settings.f2vTrigger, 8192u << 16) << "50 % hysteresis";
  EXPECT_EQ(gCalls, (std::vector<std::string>{"rms 50", "window 20", "trigger " + std::to_string(8192 << 16), "reset"}));

  Device('-', 2);
  s().driver.resetcount = TakeReset;
  ASSERT_TRUE(DispatchCommand(s(), 0, kCmdResetCount));
  EXPECT_TRUE(gCalls.empty()) << "Reset Count is for the USB text devices only";
}

// A new maximum USB burst rate with 4 channels: the rate the instrument is then set up for (all
// channels together, scans a second x 4) and the divisor kept.
TEST_F(ChannelCommands, BurstRateSetsTheRateUp) {
  struct Case {
    const char* name;
    std::uint16_t burstBefore;  // burst divisor before (750000 / it = the limit in total)
    bool automatic;
    double rateBefore;  // all channels
    const char* entry;
    std::uint16_t divisor;
    double rate;
  };
  const Case cases[] = {
      {"lowered: a faster rate comes down to the limit", 75, false, 10000, "5000", 600, 5000},
      {"lowered: a slower rate stays", 75, false, 2000, "5000", 600, 2000},
      {"lowered with the automatic maximum: a slower rate stays", 75, true, 2000, "5000", 600, 2000},
      {"raised: the rate stays", 150, false, 2000, "10000", 600, 2000},
      {"raised with the automatic maximum: the rate follows the new maximum", 150, true, 2000, "10000", 300, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device('1', 4);
    s().settings.sampleRateDivisor = static_cast<std::uint16_t>(4 * c.burstBefore);
    s().parameterFile.block.maxUsbBurstDivisor = c.burstBefore;
    s().settings.acquisitionFlags = c.automatic ? AcquisitionFlag::autoMaximumRate : 0;
    s().settings.maximumAggregateRate = 40000;
    s().header.sampleInterval = 4 / c.rateBefore;
    messages.host.scriptDialog(Script("MAXUSBBURSTBOX", {Type(kBurstEdit, c.entry), "OK"}));
    ASSERT_TRUE(DispatchCommand(s(), 0, kCmdMaximumUsbBurstRate));
    EXPECT_EQ(s().parameterFile.block.maxUsbBurstDivisor, static_cast<std::uint16_t>(750000 / std::stod(c.entry)));
    EXPECT_EQ(s().settings.sampleRateDivisor, c.divisor) << "4 channels x the burst divisor";
    EXPECT_NEAR(4 / s().header.sampleInterval, c.rate, c.rate * 1e-6);
  }
}

// A chain of modules (letter 'd') makes five scans a second over the Maximum Sample Rate divisor
// and the server stores one of every rate-divisor many (its averaging count): the header's
// seconds per scan are rate divisor x that divisor / 5 after every road to a rate, however many
// channels ran before and whatever the line's speed (start-up leaves a maximum from the line).
// A header whose rate the chain runs keeps its seconds per scan, and the start tells the chain
// that pace: a frame round every 200 x that divisor ms, rate-divisor many rounds to a scan.
TEST_F(ChannelCommands, AModuleChainsHeaderTellsTheTimeOfTheScansItStores) {
  struct Case {
    const char* name;
    unsigned before;        // channels selected before the header (0: the start-up's set-up)
    std::uint16_t divisor;  // Maximum Sample Rate divisor
    unsigned channels;      // of the header
    double interval;        // the header's seconds per scan
    ui::UINT command;       // a rate dialog after the header (0: none)
    std::string script;
    double expected;        // seconds per scan at the end
  };
  const Case cases[] = {
      {"the start-up's header", 0, 1, 3, 0.4, 0, "", 0.4},
      {"a header of 4 channels after 1 was selected", 1, 2, 4, 0.8, 0, "", 0.8},
      {"a header of 1 channel after 8 were selected", 8, 1, 1, 2.0, 0, "", 2.0},
      {"the largest burst divisor", 0, 128, 2, 25.6, 0, "", 25.6},
      // 9600 / (300 x 16) gives the divisor 2; the header's 0.4 s then run at rate divisor 1.
      {"Maximum Sample Rate after the header", 0, 1, 2, 0.4, kCmdMaximumSampleRate,
       Script("MAXRATEBOX", {Type(kMaxRateEdit, "300"), "OK"}), 0.4},
      // One scan a second of each channel: rate divisor 5.
      {"Sample Rate after the header", 0, 1, 2, 0.4, kCmdSampleRate, Script("SAMPLERATEBOX", {Type(kRateEdit, "1"), "OK"}),
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device('d', std::max(1u, c.before));
    s().settings.sampleRateDivisor = c.divisor;
    if (c.before != 0) { ASSERT_EQ(ApplyChannelSelection(s()), 0); }
    // The header set-up, and the rate set-up of the acquisition's open that follows it.
    s().header.headerSize = 112 + 36 * 29;
    s().header.channelCount = static_cast<std::uint16_t>(c.channels);
    s().header.sampleInterval = c.interval;
    s().headerRecords.clear();
    for (unsigned k = 0; k < c.channels; ++k) {
      s().headerRecords.push_back(makeDefaultChannelRecord(static_cast<std::uint8_t>(k + 1)));
    }
    ASSERT_EQ(ApplyConfiguration(s(), 0), 0);
    ASSERT_EQ(s().enabledCount(), c.channels);
    SetUpSampleRate(s(), 0, AggregateRate(s()), true);
    if (c.command != 0) {
      messages.host.scriptDialog(c.script);
      ASSERT_TRUE(DispatchCommand(s(), 0, c.command));
    }
    EXPECT_NEAR(s().header.sampleInterval, s().header.rateDivisor * s().settings.sampleRateDivisor / 5.0, 1e-12)
        << "rate divisor " << s().header.rateDivisor << ", Maximum Sample Rate divisor " << s().settings.sampleRateDivisor;
    EXPECT_NEAR(s().header.sampleInterval, c.expected, 1e-12);
    // What the start hands the server: the chain's round period and the rounds each scan
    // averages, whose product is the time of one stored scan.
    auto cb = std::make_unique<AcquisitionControlBlock>();
    StoreScanPace(s(), *cb);
    EXPECT_EQ(cb->averageCount, s().header.rateDivisor);
    EXPECT_NEAR(s().header.sampleInterval, cb->moduleConfig[0] / 1000.0 * cb->averageCount, 1e-12)
        << "the chain was told a round every " << cb->moduleConfig[0] << " ms";
    EXPECT_TRUE(messages.newTexts().empty()) << ::testing::PrintToString(messages.texts());
  }
}

TEST_F(ChannelCommands, LetterOneAsksBeforeTooManyChannels) {
  struct Case {
    const char* name;
    bool automatic;
    int answer;
    bool accepted;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"No keeps the dialog", false, ui::IDNO, false, 1},
      {"Yes slows the rate", false, ui::IDYES, true, 1},
      {"automatic maximum does not ask", true, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device('1', 1);
    s().settings.sampleRateDivisor = 75;  // 10000 per channel, the whole burst limit
    s().parameterFile.block.maxUsbBurstDivisor = 75;
    if (c.automatic) s().settings.acquisitionFlags = AcquisitionFlag::autoMaximumRate;
    const std::size_t before = messages.host.boxes().size();
    if (c.answer) messages.host.answerBox(c.answer);
    EXPECT_EQ(ConfirmUsbRateLimit(s(), 0, 4), c.accepted);
    ASSERT_EQ(messages.host.boxes().size() - before, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(messages.host.boxes().back().request.text,
                "At 10000 samples/sec/channel, no more than 1 channel(s) may be enabled.\n"
                "Do you want to change the rate/channel to a new slower maximum?");
    }
    EXPECT_EQ(s().settings.sampleRateDivisor, c.accepted ? 300 : 75) << "750000 / (10000 / 4)";
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(s().header.sampleInterval, 300 / 750000.0);
    }
  }
  Device('1', 1);
  s().settings.sampleRateDivisor = 75;
  s().parameterFile.block.maxUsbBurstDivisor = 75;
  EXPECT_TRUE(ConfirmUsbRateLimit(s(), 0, 1)) << "one channel fits";

  // Through the channel dialog: No keeps it open (then Cancel), Yes applies the selection.
  for (const int answer : {ui::IDNO, ui::IDYES}) {
    SCOPED_TRACE(answer);
    Device('1', 4);
    s().settings.sampleRateDivisor = 75;
    s().parameterFile.block.maxUsbBurstDivisor = 75;
    messages.newTexts();
    messages.host.answerBox(answer);
    messages.host.scriptDialog(answer == ui::IDNO ? "CHANSELBOX: OK, Cancel" : "CHANSELBOX: OK");
    EXPECT_EQ(EditChannels(s(), 0), answer == ui::IDYES);
    EXPECT_EQ(s().settings.sampleRateDivisor, answer == ui::IDYES ? 300 : 75);
    EXPECT_EQ(messages.newTexts().size(), 1u) << "the question only: the selection fits the slower rate";
  }
}

}  // namespace
}  // namespace kx::acq
