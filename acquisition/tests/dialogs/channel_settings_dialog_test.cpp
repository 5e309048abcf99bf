// GAINBOX through the scripted host: gain rows with their ranges, the working values handed
// back, rate channels, Reset EU and Next passing over digital inputs.
#include "acquisition/dialogs/channel_settings_dialog.h"

#include <gtest/gtest.h>

#include "acquisition/dialogs/template_style.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Pick;
using ui::test::Script;

// Drives the channel settings dialog with scripted choices and checks what it hands back. The
// dialog starts from the old gain and channel in work, writes the chosen gain, method and unit
// flag to work, and reports through its return value: 1 for a change, 0 for Cancel or an OK that
// changes nothing, -1 for Reset EU. A wish to move on to another channel goes into step. How list
// rows map to gain indexes depends on the device letter, so each test sets env.letters before it
// opens the dialog.
constexpr int kFrequencyRadio = kMethodFirst + 4;  // the methods' radios follow their numbers

class ChannelSettings : public ::testing::Test, public test::CalibrationRig {
 protected:
  // Channel index 3 is made digital and index 4 an enabled copy of an analog one, so that Next
  // from index 2 has something to pass over and somewhere to land.
  ChannelSettings() : CalibrationRig(2) {
    s.enabled[4] = true;
    s.channels[4] = s.channels[0];
    s.channels[3].channelMode = 0x2000;  // a digital input
    env.letters = ClassifyDeviceLetter('F');
    env.channelName = "3";
    work.settingsChannel = 2;
  }
  ChannelSettingsEnv env;
  ChannelSettingsWork work;
  ChannelStep step;
};

TEST_F(ChannelSettings, GainRowsAndTheChosenGain) {
  // A row holds the gain and the range it leaves: 5 V / 10 = .5. With the last argument set the
  // range is halved once more, so gain 2 shows 5 / 2 / 2 = 1.25.
  EXPECT_EQ(GainRowText(record(), 1, false, 1, false), "1\t-5.0000\t5.0000");
  EXPECT_EQ(GainRowText(record(), 1, false, 10, false), "10\t-.50000\t.50000");
  EXPECT_EQ(GainRowText(record(), 1, false, 2, true), "2\t-1.2500\t1.2500");
  rig.host.scriptDialog(Script("GAINBOX", {Expect(kMinusHeader, "-FS Volt"), Expect(kPlusHeader, "+FS Volt"),
                                           Pick(kGainList, 4), Click(kNextButton)}));
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), 1);
  EXPECT_EQ(work.newGainIndex, 4);
  EXPECT_EQ(work.newMethod, 0);
  EXPECT_FALSE(work.newUnipolar);
  EXPECT_EQ(step.channel, 4) << "Next passes over the digital input";
  EXPECT_EQ(rig.host.dialogs().back().initial.at(kGainList).selection, 0);
  EXPECT_EQ(rig.host.dialogs().back().initial.at(kUnitBox).enabled, false);

  rig.host.scriptDialog(Script("GAINBOX", {Click(kResetEuButton)}));
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), -1) << "Reset EU";
  // Cancel answers 0 although a gain was picked, and clears the channel that Next had put into
  // step.
  rig.host.scriptDialog(Script("GAINBOX", {Pick(kGainList, 2), "Cancel"}));
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), 0);
  EXPECT_EQ(step.channel, -1);
}

// With this letter a list row stands for two gain indexes: old index 2 selects row 1, and picking
// row 3 gives index 6. The pick comes before the change of method, so it must also survive the
// switch to Frequency.
TEST_F(ChannelSettings, GainPairsSkipEverySecondIndexAndFrequencyListsRates) {
  env.letters = ClassifyDeviceLetter('2');
  work.oldGainIndex = 2;
  rig.host.scriptDialog(Script("GAINBOX", {Pick(kGainList, 3), Click(kFrequencyRadio), "OK"}));
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), 1);
  EXPECT_EQ(rig.host.dialogs().back().initial.at(kGainList).selection, 1);
  EXPECT_EQ(work.newGainIndex, 6);
  EXPECT_EQ(work.newMethod, 4);
  EXPECT_TRUE(rig.host.dialogs().back().final.at(kUnitBox).enabled) << "Frequency offers Cycles/min";
  EXPECT_EQ(rig.host.dialogs().back().final.at(kUnitBox).text, "Cycles&/min");
}

TEST_F(ChannelSettings, RateChannelWithAnUnchangedGainAnswersZero) {
  env.letters = ClassifyDeviceLetter('1');
  work.isRateChannel = true;
  work.oldGainIndex = 2;  // second gain index 3 (divisor 10), list from its second row
  rig.host.scriptDialog("GAINBOX: OK");
  // The answer is 0 as nothing changed, yet work is still filled in, with the old gain index and
  // method 8. On a rate channel the list row is the index itself, 2 for 2, without the pairing
  // seen for letter 2.
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), 0);
  EXPECT_EQ(work.newGainIndex, 2);
  EXPECT_EQ(work.newMethod, 8);
  EXPECT_FALSE(rig.host.dialogs().back().initial.at(kMethodFirst).enabled) << "the method is fixed";
  EXPECT_EQ(rig.host.dialogs().back().initial.at(kMinusHeader).text, "-FS Hz  ");
  EXPECT_EQ(rig.host.dialogs().back().initial.at(kGainList).selection, 2);
  rig.host.scriptDialog(Script("GAINBOX", {Click(kUnitBox), Pick(kGainList, 0), "OK"}));
  EXPECT_EQ(RunChannelSettingsDialog(s, 0, env, work, step), 1);
  EXPECT_TRUE(work.unitFlag);
}

}  // namespace
}  // namespace kx::acq
