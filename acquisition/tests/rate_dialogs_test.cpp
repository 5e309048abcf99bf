// The rate dialogs through the scripted host: bounds and their messages per family, Set
// buttons, Auto, divisors handed back, burst rate, RMS window and the Frequency dialog.
#include "acquisition/display_dialogs/rate_dialogs.h"

#include <gtest/gtest.h>

#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/tests/support/rate_context.h"

#include "acquisition/tests/support/program_rig.h"

namespace kx::acq {
namespace {

RateContext Context(std::uint8_t letter) { return test::RateContextOf(letter); }

// A script has to be queued with scriptDialog before the Run call that plays it. An entry that is
// refused leaves the dialog open, so one script can try several values, and the boxes collected
// afterwards show which were refused.
class RateDialogs : public ::testing::Test {
 protected:
  // Returns the texts of the boxes raised since the previous call and moves `seen` past them, so
  // each check covers only its own dialogs. Boxes nobody collected turn up in the next call's
  // result.
  std::vector<std::string> newBoxes() {
    std::vector<std::string> t;
    for (std::size_t i = seen; i < host.boxes().size(); ++i) t.push_back(host.boxes()[i].request.text);
    seen = host.boxes().size();
    return t;
  }
  test::MessageRig rig;
  // Refers into `rig`, so `rig` must stay declared before it.
  ui::ScriptedHost& host = rig.host;
  std::size_t seen = 0;
};

TEST_F(RateDialogs, SampleRate) {
  struct Case {
    const char* name;
    std::uint8_t letter;
    bool automatic;
    const char* script;
    // 1 when a new rate was taken; 0 after Cancel, and also after OK on an entry nobody changed.
    ui::INT_PTR result;
    double rate;
    std::vector<std::string> boxes;
  };
  // The lower bounds are the upper ones divided by 32767: 2400 / 32767 = .073244 and 7500 / 32767
  // = .228889. Text that is no number, such as abc, gets the same box as a rate out of range.
  const Case cases[] = {
      {"unchanged entry", 'F', false, "OK", 0, 1000, {}},
      {"other letter within bounds", 'F', false, "2702=2000, OK", 1, 2000, {}},
      {"other letter beyond", 'F', false, "2702=5000, OK, 2702=abc, OK, Cancel", 0, 1000,
       {"Sample rate must be .073244 to 2400 at current Edit Preferences Maximum Sample Rate.",
        "Sample rate must be .073244 to 2400 at current Edit Preferences Maximum Sample Rate."}},
      {"serial letter", 'P', false, "2702=3000, OK, Cancel", 0, 1000,
       {"Sample rate must be from .073244 to 2400 at current baud rate."}},
      {"letter d per channel", 'd', false, "expect 2703=Sample Rate/Channel =, 2702=3000, OK, Cancel", 0, 1000,
       {"Sample rate/channel must be from .073244 to 2400."}},
      {"letter 1: Set maximum", '1', false, "expect 2701=7500, expect 2704=4, expect 2705=4000, 2706", 1, 7500, {}},
      {"letter 1: Set minimum", '1', false, "2707", 1, 7500.0 / 32767, {}},
      {"letter 1 beyond", '1', false, "2702=7501, OK, Cancel", 0, 1000,
       {"Sample rate/channel must be .228889 to 7500 at current Edit Maximum Sample Rate."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh context and rate for each row, because the dialog writes to both and a change would
    // otherwise reach the next row.
    RateContext ctx = Context(c.letter);
    ctx.autoMaximumRate = c.automatic;
    double rate = 1000;
    host.scriptDialog(std::string(c.letter == '1' ? "SAMPLERATEBOX2: " : "SAMPLERATEBOX: ") + c.script);
    EXPECT_EQ(RunSampleRateDialog(0, ctx, rate, 64), c.result);
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_EQ(newBoxes(), c.boxes);
  }
  // With the automatic maximum the divisor follows the 1250 shown as maximum, not the 1200
  // entered: 750000 / 1250 = 600, while 1200 would give 625.
  RateContext automatic = Context('1');
  automatic.autoMaximumRate = automatic.slowRateAllowed = true;
  double rate = 1000;
  host.scriptDialog("SAMPLERATEBOX2: expect 2701=1250, 2702=1200, OK");
  EXPECT_EQ(RunSampleRateDialog(0, automatic, rate, 64), 1);
  EXPECT_EQ(automatic.sampleRateDivisor, 600) << "the automatic divisor";
}

TEST_F(RateDialogs, MaximumRateAndBurstRate) {
  RateContext other = Context('P');
  // 10 lies below 28.125 and is refused. 700 is accepted but not kept as typed: the context ends
  // with 2400 and divisor 1.
  host.scriptDialog("MAXRATEBOX: 3600=10, OK, 3600=700, OK");
  EXPECT_EQ(RunMaximumRateDialog(0, other, 600), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Maximum rate must be from 28.125 to 2400."});
  EXPECT_EQ(other.sampleRateDivisor, 1);
  EXPECT_DOUBLE_EQ(other.maxAggregateRate, 2400);

  RateContext t0 = Context('0');
  t0.baudRate = 460800;  // maximum baud / 32 = 14400
  // 7460 is below the 14400 the baud rate allows, so it is accepted. 750000 / 7460 is about 100.5,
  // and the whole divisor stored is 101.
  host.scriptDialog("MAXRATEBOX: 3600=7460, OK");
  EXPECT_EQ(RunMaximumRateDialog(0, t0, 7500), 1);
  EXPECT_EQ(t0.sampleRateDivisor, 101);
  host.scriptDialog("MAXRATEBOX: OK");
  EXPECT_EQ(RunMaximumRateDialog(0, t0, 7500), 0);

  // One context serves both dialogs: the first switches the automatic maximum on, and the second
  // must find it on for the clearing below to prove anything.
  RateContext usb = Context('1');
  usb.slowRateAllowed = true;
  host.scriptDialog("MAXRATEBOX2: expect 3601=Maximum Sample Rate/Channel =, 3602, expect 3600=1250, OK");
  EXPECT_EQ(RunMaximumRateDialog(0, usb, 7500), 1);
  EXPECT_TRUE(usb.autoMaximumRate);
  EXPECT_EQ(usb.sampleRateDivisor, 600);
  usb.slowRateAllowed = false;
  host.scriptDialog("MAXRATEBOX2: 3600=2000, OK, Cancel");
  // Although the dialog is cancelled and returns 0, the automatic flag in the context still
  // changes.
  EXPECT_EQ(RunMaximumRateDialog(0, usb, 1000), 0);
  EXPECT_FALSE(usb.autoMaximumRate) << "cleared when slow rates are not allowed";
  EXPECT_EQ(newBoxes(), std::vector<std::string>{
                            "Maximum rate/channel must be from 11.4443 to 1250 with current channel selections."});
  EXPECT_FALSE(host.dialogs().back().initial.at(kMaxRateAuto).enabled);

  RateContext burst = Context('1');
  // Both bounds are inclusive: 239.9 and 10000.1 each raise a box, 10000 passes. The divisor is
  // 750000 / rate, so 10000 gives 75 and 240 below gives 3125.
  host.scriptDialog("MAXUSBBURSTBOX: expect 5400=5000, 5400=239.9, OK, 5400=10000.1, OK, 5400=10000, OK");
  EXPECT_EQ(RunBurstRateDialog(0, burst), 1);
  EXPECT_EQ(burst.maxUsbBurstDivisor, 75);
  EXPECT_EQ(newBoxes(), std::vector<std::string>(2, "Total maximum burst rate must be between 240 and 10000."));
  host.scriptDialog("MAXUSBBURSTBOX: 5400=240, OK");
  EXPECT_EQ(RunBurstRateDialog(0, burst), 1);
  EXPECT_EQ(burst.maxUsbBurstDivisor, 3125);
}

TEST_F(RateDialogs, RmsWindow) {
  std::uint16_t window = 50;
  // 50 samples at 0.001 s read as 50 ms. The values just outside 1 to 32767 and a non-number each
  // have their own message.
  host.scriptDialog("RMSWINDOWBOX: expect 3011=50 ms, 3010=0, OK, 3010=32768, OK, 3010=x, OK, 3010=32767, OK");
  EXPECT_EQ(RunRmsWindowDialog(0, window, 0.001, 1), 1);
  EXPECT_EQ(window, 32767);
  EXPECT_EQ(newBoxes(), (std::vector<std::string>{"Value must not be less than 1.", "Value must not be greater than 32767.",
                                                  "Value is illegal."}));
  // TAB leaves the edit field, which brings the time text up to date with the new entry; Cancel
  // then keeps the stored 32767.
  host.scriptDialog("RMSWINDOWBOX: 3010=1, key:TAB, expect 3011=1 ms, Cancel");
  EXPECT_EQ(RunRmsWindowDialog(0, window, 0.001, 1), 0);
  EXPECT_EQ(window, 32767);
}

TEST_F(RateDialogs, Frequency) {
  ProgramState s;
  for (unsigned c = 0; c < 4; ++c) s.enabled[c] = true;
  s.channels[0] = makeDefaultChannelRecord(1);
  // With slope 0.5 and intercept 0, 64 counts read as 32.0 in the channel's units.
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
  host.scriptDialog("FREQBOX: expect 3001=1, expect 3002=32.0 Volt, expect 3013= 0.00, 3013=100, OK, 3013=99.99, 3004, OK");
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Value must not be greater than 99.99."});
  // The low 16 bits keep the level word. The upper half holds the percentage as a fraction of
  // 16384: 99.99 % is 16382.4, stored as 16382, which the next dialog shows as 99.99 again.
  // Control 3004 adds the slope bit.
  EXPECT_EQ(f.trigger, 0x0100u | (16382u << 16) | kFallingSlopeBit);
  EXPECT_FALSE(f.setLevel);

  // 99 raises the box, whereas 9 raises none and only empties the level text. Channels are shown
  // from 1 and stored from 0, so 4 becomes 3. Control 3007 closes the dialog with setLevel set,
  // which OK left false.
  host.scriptDialog("FREQBOX: expect 3013=99.99, 3001=99, 3001=9, expect 3002=, 3001=4, 3007");
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Channel number is invalid."});
  EXPECT_EQ(f.channel, 3);
  EXPECT_TRUE(f.setLevel);

  // A frequency channel's level is in volts of its input line, as in the trigger dialogs.
  s.channels[1] = makeDefaultChannelRecord(2);
  s.channels[1].channelMode = 4 << 8;
  f.channel = 1;
  // Replaces only the level word; the upper half set by the first dialog stays.
  f.trigger = (f.trigger & 0xFFFF0000u) | 0x2000u;
  const std::string level = TriggerLevelText(s.channels[1], 0x2000);
  // The expected text is computed rather than written out, so its unit is checked before the
  // dialog is compared with it.
  ASSERT_NE(level.find(" Volt"), std::string::npos);
  host.scriptDialog("FREQBOX: expect 3001=2, expect 3002=" + level + ", Cancel");
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 0);

  const FrequencySettings before = f;
  host.scriptDialog("FREQBOX: 3013=1, Cancel");
  EXPECT_EQ(RunFrequencyDialog(0, s, rules, f, 0.001, 1), 0);
  EXPECT_EQ(f.trigger, before.trigger);
}

}  // namespace
}  // namespace kx::acq
