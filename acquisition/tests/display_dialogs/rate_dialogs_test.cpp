// The rate dialogs through the scripted host: bounds and their messages per family, Set
// buttons, Auto, divisors handed back, burst rate, RMS window and the Frequency dialog.
#include "acquisition/display_dialogs/rate_dialogs.h"

#include <gtest/gtest.h>

#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/tests/support/rate_context.h"

#include "acquisition/tests/support/program_rig.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Runs the rate, window and frequency dialogs on contexts built for one device letter and checks
// the returned rate, the divisor left in the context and the exact warning text. The letter
// selects the bounds, the wording and in part the template, so the same kind of entry is repeated
// for several families. Some contexts and settings are reused by later runs in a test, which makes
// the order of the runs matter. The fixture remembers how many boxes it has seen, so each
// comparison covers only the warnings raised since the previous one.
RateContext Context(std::uint8_t letter) { return test::RateContextOf(letter); }

class RateDialogs : public ::testing::Test {
 protected:
  // Moves the seen mark to the end after copying, so a second call without new warnings returns an
  // empty list. A run whose boxes are not read passes them on to the next comparison.
  std::vector<std::string> newBoxes() {
    std::vector<std::string> t;
    for (std::size_t i = seen; i < host.boxes().size(); ++i) t.push_back(host.boxes()[i].request.text);
    seen = host.boxes().size();
    return t;
  }
  test::MessageRig rig;
  ui::ScriptedHost& host = rig.host;
  std::size_t seen = 0;
};

TEST_F(RateDialogs, SampleRate) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    bool automatic;
    std::vector<std::string> steps;
    ui::INT_PTR result;
    double rate;
    std::vector<std::string> boxes;
  };
  // The lower bound is the upper one over 32767: 2400/32767 prints as .073244 and 7500/32767 as
  // .228889. Text that is no number gets the same bounds message as a rate out of range. The two
  // Set buttons end the dialog themselves, which is why their scripts need no OK. The total of
  // 4000 is the 1000 per channel times the 4 channels.
  const Case cases[] = {
      {"unchanged entry", 'F', false, {"OK"}, 0, 1000, {}},
      {"other letter within bounds", 'F', false, {Type(kRateEdit, "2000"), "OK"}, 1, 2000, {}},
      {"other letter beyond", 'F', false, {Type(kRateEdit, "5000"), "OK", Type(kRateEdit, "abc"), "OK", "Cancel"}, 0, 1000,
       {"Sample rate must be .073244 to 2400 at current Edit Preferences Maximum Sample Rate.",
        "Sample rate must be .073244 to 2400 at current Edit Preferences Maximum Sample Rate."}},
      {"serial letter", 'P', false, {Type(kRateEdit, "3000"), "OK", "Cancel"}, 0, 1000,
       {"Sample rate must be from .073244 to 2400 at current baud rate."}},
      {"letter d per channel", 'd', false,
       {Expect(kRateLabel, "Sample Rate/Channel ="), Type(kRateEdit, "3000"), "OK", "Cancel"}, 0, 1000,
       {"Sample rate/channel must be from .073244 to 2400."}},
      {"letter 1: Set maximum", '1', false,
       {Expect(kRateMaximum, "7500"), Expect(kRateChannels, "4"), Expect(kRateTotal, "4000"), Click(kRateSetMaximum)},
       1, 7500, {}},
      {"letter 1: Set minimum", '1', false, {Click(kRateSetMinimum)}, 1, 7500.0 / 32767, {}},
      {"letter 1 beyond", '1', false, {Type(kRateEdit, "7501"), "OK", "Cancel"}, 0, 1000,
       {"Sample rate/channel must be .228889 to 7500 at current Edit Maximum Sample Rate."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RateContext ctx = Context(c.letter);
    ctx.autoMaximumRate = c.automatic;
    // Reset for each case, since an accepted entry overwrites it and an unchanged one is
    // recognised against it.
    double rate = 1000;
    host.scriptDialog(Script(c.letter == '1' ? "SAMPLERATEBOX2" : "SAMPLERATEBOX", c.steps));
    EXPECT_EQ(RunSampleRateDialog(0, ctx, rate, 64), c.result);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_EQ(newBoxes(), c.boxes);
  }
  RateContext automatic = Context('1');
  // With both flags set the dialog works out the maximum itself, 1250 here, and 1200 lies below
  // it. The divisor handed back belongs to that maximum and not to the typed rate: 750000/600 =
  // 1250.
  automatic.autoMaximumRate = automatic.slowRateAllowed = true;
  double rate = 1000;
  host.scriptDialog(Script("SAMPLERATEBOX2", {Expect(kRateMaximum, "1250"), Type(kRateEdit, "1200"), "OK"}));
  EXPECT_EQ(RunSampleRateDialog(0, automatic, rate, 64), 1);
  EXPECT_EQ(automatic.sampleRateDivisor, 600) << "the automatic divisor";
}

TEST_F(RateDialogs, MaximumRateAndBurstRate) {
  RateContext other = Context('P');
  host.scriptDialog(Script("MAXRATEBOX", {Type(kMaxRateEdit, "10"), "OK", Type(kMaxRateEdit, "700"), "OK"}));
  EXPECT_EQ(RunMaximumRateDialog(0, other, 600), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Maximum rate must be from 28.125 to 2400."});
  // The typed 700 is not kept as it stands: the context ends with divisor 1 and a maximum of 2400.
  // Callers must read the maximum back from the context.
  EXPECT_EQ(other.sampleRateDivisor, 1);
  EXPECT_DOUBLE_EQ(other.maxAggregateRate, 2400);

  RateContext t0 = Context('0');
  t0.baudRate = 460800;  // maximum baud / 32 = 14400
  host.scriptDialog(Script("MAXRATEBOX", {Type(kMaxRateEdit, "7460"), "OK"}));
  EXPECT_EQ(RunMaximumRateDialog(0, t0, 7500), 1);
  EXPECT_EQ(t0.sampleRateDivisor, 101);
  // Passing 7500 as the current maximum and pressing OK at once counts as no change, so the result
  // is 0.
  host.scriptDialog(Script("MAXRATEBOX", {"OK"}));
  EXPECT_EQ(RunMaximumRateDialog(0, t0, 7500), 0);

  // The T0 family on every line speed: the slowest rate (divisor 32768, what start-up holds the
  // divisor to when the line is slower than that) is a maximum the dialog takes, and its
  // refusal never names a lower bound above the upper one.
  struct T0Case {
    double baud;
    const char* refusal;
  };
  // The upper bound is the baud rate over 32, but never less than the slowest rate, 14745600/32768
  // = 450. So 4800 baud, which gives 150, is lifted to 450, while 19200 gives 600 and stays.
  for (const T0Case& c : {T0Case{4800, "Maximum rate must be from 450 to 450."},
                          T0Case{9600, "Maximum rate must be from 450 to 450."},
                          T0Case{19200, "Maximum rate must be from 450 to 600."},
                          T0Case{460800, "Maximum rate must be from 450 to 14400."}}) {
    for (std::uint8_t letter : {std::uint8_t{':'}, std::uint8_t{'0'}}) {
      SCOPED_TRACE(std::to_string(c.baud) + " baud, letter " + std::string(1, static_cast<char>(letter)));
      RateContext slow = Context(letter);
      slow.sampleClock = 14745600;
      slow.baudRate = c.baud;
      slow.sampleRateDivisor = 32768;
      // 14401 is just above the highest bound in the table, so one script is refused on each line
      // speed.
      host.scriptDialog(Script("MAXRATEBOX", {Type(kMaxRateEdit, "14401"), "OK", Type(kMaxRateEdit, "450"), "OK"}));
      // The current maximum is given as 451 so that the typed 450 is a change; the divisor then
      // has to come out at exactly 32768.
      EXPECT_EQ(RunMaximumRateDialog(0, slow, 451), 1);
      EXPECT_EQ(slow.sampleRateDivisor, 32768);
      EXPECT_EQ(newBoxes(), std::vector<std::string>{c.refusal});
    }
  }

  RateContext usb = Context('1');
  usb.slowRateAllowed = true;
  // The Auto button fills the field with the computed 1250 at once, and OK keeps both the flag and
  // its divisor 600.
  host.scriptDialog(Script("MAXRATEBOX2", {Expect(kMaxRateLabel, "Maximum Sample Rate/Channel ="), Click(kMaxRateAuto),
                                          Expect(kMaxRateEdit, "1250"), "OK"}));
  EXPECT_EQ(RunMaximumRateDialog(0, usb, 7500), 1);
  EXPECT_TRUE(usb.autoMaximumRate);
  EXPECT_EQ(usb.sampleRateDivisor, 600);
  // The same context is used again with the automatic flag still set, to see what opening the
  // dialog does to it once slow rates are off.
  usb.slowRateAllowed = false;
  host.scriptDialog(Script("MAXRATEBOX2", {Type(kMaxRateEdit, "2000"), "OK", "Cancel"}));
  EXPECT_EQ(RunMaximumRateDialog(0, usb, 1000), 0);
  // The flag is cleared although the dialog was cancelled, so this change does not depend on OK.
  EXPECT_FALSE(usb.autoMaximumRate) << "cleared when slow rates are not allowed";
  EXPECT_EQ(newBoxes(), std::vector<std::string>{
                            "Maximum rate/channel must be from 11.4443 to 1250 with current channel selections."});
  // The initial state shows the button as disabled from the start, before any entry.
  EXPECT_FALSE(host.dialogs().back().initial.at(kMaxRateAuto).enabled);

  RateContext burst = Context('1');
  // Both bounds are missed by a tenth and refused, so they are compared as real numbers before the
  // divisor is worked out. The divisor is 750000 over the rate: 75 for 10000 and 3125 for 240.
  host.scriptDialog(Script("MAXUSBBURSTBOX", {Expect(kBurstEdit, "5000"), Type(kBurstEdit, "239.9"), "OK",
                                             Type(kBurstEdit, "10000.1"), "OK", Type(kBurstEdit, "10000"), "OK"}));
  EXPECT_EQ(RunBurstRateDialog(0, burst), 1);
  EXPECT_EQ(burst.maxUsbBurstDivisor, 75);
  EXPECT_EQ(newBoxes(), std::vector<std::string>(2, "Total maximum burst rate must be between 240 and 10000."));
  host.scriptDialog(Script("MAXUSBBURSTBOX", {Type(kBurstEdit, "240"), "OK"}));
  EXPECT_EQ(RunBurstRateDialog(0, burst), 1);
  EXPECT_EQ(burst.maxUsbBurstDivisor, 3125);
}

TEST_F(RateDialogs, RmsWindow) {
  std::uint16_t window = 50;
  // The time is the window length times the sample interval: 50 * 0.001 s is 50 ms. The script
  // tries both sides of the range 1 to 32767 and a non-number before it ends on the upper bound.
  host.scriptDialog(Script("RMSWINDOWBOX", {Expect(kWindowTime, "50 ms"), Type(kWindowEdit, "0"), "OK",
                                           Type(kWindowEdit, "32768"), "OK", Type(kWindowEdit, "x"), "OK",
                                           Type(kWindowEdit, "32767"), "OK"}));
  EXPECT_EQ(RunRmsWindowDialog(0, window, 0.001, 1), 1);
  EXPECT_EQ(window, 32767);
  EXPECT_EQ(newBoxes(), (std::vector<std::string>{"Value must not be less than 1.", "Value must not be greater than 32767.",
                                                  "Value is illegal."}));
  // The time text is refreshed when the focus leaves the field, which is why the script sends a
  // TAB before it looks.
  host.scriptDialog(Script("RMSWINDOWBOX", {Type(kWindowEdit, "1"), "key:TAB", Expect(kWindowTime, "1 ms"), "Cancel"}));
  EXPECT_EQ(RunRmsWindowDialog(0, window, 0.001, 1), 0);
  EXPECT_EQ(window, 32767);
}

TEST_F(RateDialogs, Frequency) {
  ProgramState s;
  for (unsigned c = 0; c < 4; ++c) s.enabled[c] = true;
  s.channels[0] = makeDefaultChannelRecord(1);
  // A slope of 0.5 without an intercept makes the level easy to follow: 0x0100 is 64 counts, shown
  // as 32.0.
  s.channels[0].calSlope = 0.5;
  s.channels[0].calIntercept = 0;
  const ChannelFieldRules rules{1, 0, 16, {}};
  FrequencySettings f;
  f.channel = 0;
  f.windowSamples = 100;
  f.trigger = 0x0100;  // a level word: 64 counts
  // The level reads as the trigger dialogs show a level word: the count (the word / 4) in the
  // channel's units, with the unit.
  ASSERT_EQ(TriggerLevelText(s.channels[0], 0x0100), "32.0 Volt");
  // 100 percent is refused and 99.99 is the largest hysteresis taken. The leading blank in the
  // opening text is part of the expected format.
  host.scriptDialog(Script("FREQBOX", {Expect(kFreqChannel, "1"), Expect(kFreqLevel, "32.0 Volt"),
                                      Expect(kFreqHysteresis, " 0.00"), Type(kFreqHysteresis, "100"), "OK",
                                      Type(kFreqHysteresis, "99.99"), Click(kFreqFalling), "OK"}));
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Value must not be greater than 99.99."});
  // One 32-bit word holds the level in its low half, the hysteresis above it and the slope bit.
  // 99.99 percent of 16384 is 16382.36, stored as 16382, and the level stays untouched.
  EXPECT_EQ(f.trigger, 0x0100u | (16382u << 16) | kFallingSlopeBit);
  EXPECT_FALSE(f.setLevel);

  // Reopening shows 99.99 again, since 16382/16384 is 99.988 percent, so the rounding does not
  // drift. Channel numbers are typed from 1, so 4 is handed back as index 3, and the Set Level
  // button closes the dialog without OK.
  host.scriptDialog(Script("FREQBOX", {Expect(kFreqHysteresis, "99.99"), Type(kFreqChannel, "99"),
                                      Type(kFreqChannel, "9"), Expect(kFreqLevel, ""), Type(kFreqChannel, "4"),
                                      Click(kFreqSetLevel)}));
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Channel number is invalid."});
  EXPECT_EQ(f.channel, 3);
  EXPECT_TRUE(f.setLevel);

  // A frequency channel's level is in volts of its input line, as in the trigger dialogs.
  s.channels[1] = makeDefaultChannelRecord(2);
  s.channels[1].channelMode = 4 << 8;
  f.channel = 1;
  // Replaces only the level half, so the hysteresis and slope from the earlier runs remain in the
  // word.
  f.trigger = (f.trigger & 0xFFFF0000u) | 0x2000u;
  // The expected text comes from the trigger dialogs' own function, so the check is that both
  // places agree and not that a certain number appears.
  const std::string level = TriggerLevelText(s.channels[1], 0x2000);
  ASSERT_NE(level.find(" Volt"), std::string::npos);
  host.scriptDialog(Script("FREQBOX", {Expect(kFreqChannel, "2"), Expect(kFreqLevel, level), "Cancel"}));
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 0);

  const FrequencySettings before = f;
  host.scriptDialog(Script("FREQBOX", {Type(kFreqHysteresis, "1"), "Cancel"}));
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 0);
  // The typed hysteresis of 1 must not leak into the packed word after Cancel.
  EXPECT_EQ(f.trigger, before.trigger);
}

}  // namespace
}  // namespace kx::acq
