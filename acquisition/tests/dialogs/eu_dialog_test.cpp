// Engineering Unit Settings and Set Offset through the scripted host: two rows, the offset-only
// question, eyedroppers, levels out of range, equal rows and the display follow-up.
#include "acquisition/dialogs/eu_dialog.h"

#include <gtest/gtest.h>

#include "acquisition/dialogs/calibration_dialogs.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Runs the engineering unit dialog for channel 1, which its caption counts as 2, by queuing
// scripts and box answers on the host before each call. The dialog plays the script out inside the
// call, so the checks come after it: the return value, the channel record, the stored points, the
// boxes raised and the step left for the caller. In these tests 1 comes back when the record was
// changed and 0 when it was not. Levels taken from the input come from `sample`, which a test sets
// before the run.
class EuDialogTest : public ::testing::Test, public test::CalibrationRig {
 protected:
  // The lambda reads the member when the dialog asks, so a test may set `sample` at any time
  // before the run.
  EuDialogTest() : CalibrationRig(1) { env.newestSample = [this] { return sample; }; }
  ChannelStep step;
  double sample = 0;
};

TEST_F(EuDialogTest, TwoEditedRowsSetTheLineThePointsAndTheDisplayScale) {
  rig.host.scriptDialog(Script("EUCALBOX", {Expect(kHighLevel, "5.0000"), Expect(kHighValue, "5.0000"),
                                            Expect(kLowLevel, ".0000"), Expect(kLowValue, ".0000"),
                                            Type(kHighValue, "100"), Type(kLowValue, "0"), "OK"}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 1);
  // At 10 V over 16384 counts, 5 V is count 8192 and 0 V is count 0, so 100 units are spread over
  // 8192 counts.
  EXPECT_DOUBLE_EQ(record().calSlope, 100.0 / 8192);
  EXPECT_DOUBLE_EQ(record().calIntercept, 0);
  EXPECT_EQ(cal.current().highCount, 8192);
  EXPECT_EQ(cal.current().lowCount, 0);
  // At this slope 16384 counts cover 200 units. The rows span 100 of them, which matches a scale
  // of 2, and their midpoint 50 is a quarter of 200.
  EXPECT_FLOAT_EQ(record().displayScale, 2.0f);
  EXPECT_FLOAT_EQ(record().displayOffset, -0.25f);
  EXPECT_TRUE(newBoxes().empty());
}

TEST_F(EuDialogTest, OnlyTheLowerValueAsksWhetherToChangeTheSlope) {
  // The cancelled question leaves the dialog open, so the script needs a second entry and OK; the
  // second answer lets the change through.
  rig.host.answerBox(ui::IDCANCEL);
  rig.host.answerBox(ui::IDOK);
  rig.host.scriptDialog(Script("EUCALBOX", {Type(kLowValue, "1"), "OK", Type(kLowValue, "1"), "OK"}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>(2, "Click OK to change calibration slope and offset. To change only "
                                                     "offset click Cancel and then \"Set Offset\"."));
  // The upper row stays at count 8192 and 5, the lower becomes count 0 and 1, so the slope is (5 -
  // 1) / 8192.
  EXPECT_DOUBLE_EQ(record().calSlope, 4.0 / 8192);
  EXPECT_DOUBLE_EQ(CountToEU(0, record()), 1);
}

TEST_F(EuDialogTest, EyedropperLevelsAndEqualRows) {
  // Count 8180 is 8180 * 10 / 16384 = 4.9927 V; the saturation box does not stop the level from
  // being entered.
  sample = 8180;
  rig.host.answerBox(ui::IDNO);
  rig.host.scriptDialog(Script("EUCALBOX", {Click(kEuUpperDropper), Expect(kHighLevel, "4.9927"), Type(kLowLevel, "6"),
                                            "OK", Type(kLowLevel, "4.9927"), "OK", "Cancel"}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 0);
  EXPECT_EQ(newBoxes(), (std::vector<std::string>{"Input level is saturated.",
                                                  "Input level is outside A/D converter range. Continue anyway?",
                                                  "Lower level is same as Upper."}));
  EXPECT_DOUBLE_EQ(record().calSlope, 10.0 / 16384) << "nothing written";
  EXPECT_EQ(rig.host.boxes()[1].request.caption, "Channel 2 Engineering Unit Settings");
}

TEST_F(EuDialogTest, NextAndPreviousNameTheChannelToReopen) {
  rig.host.scriptDialog(Script("EUCALBOX", {Click(kNextButton)}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 0) << "nothing changed";
  EXPECT_EQ(step.channel, 2);
  EXPECT_EQ(step.direction, 1);
  // Leaving by Previous also stores the edit, hence the 1 here against the 0 above.
  rig.host.scriptDialog(Script("EUCALBOX", {Type(kHighValue, "9"), Click(kPreviousButton)}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 1);
  EXPECT_EQ(step.channel, 0);
  EXPECT_EQ(rig.host.dialogs().back().initial.count(kUsePrevious), 0u) << "EUCALBOX without relative calibration";
  // Cancel has to overwrite the 0 left in `step` by the run before, or the caller would reopen a
  // channel.
  rig.host.scriptDialog("EUCALBOX: Cancel");
  RunEuDialog(s, cal, 0, env, step);
  EXPECT_EQ(step.channel, -1);
}

TEST_F(EuDialogTest, SetOffsetShiftsTheLine) {
  sample = 1000;  // 0.6104 V
  // Each click opens an OFFSETBOX that takes the next script: the first refuses 99, stays open and
  // is cancelled, the second is accepted.
  rig.host.scriptDialog(Script("EUCALBOX", {Click(kEuSetOffset), Click(kEuSetOffset), "OK"}));
  rig.host.scriptDialog(Script("OFFSETBOX", {Expect(kOffsetCurrent, ".6104"), Type(kLowValue, "99"), "OK", "Cancel"}));
  rig.host.scriptDialog(Script("OFFSETBOX", {Type(kLowValue, "1.6104"), "OK"}));
  EXPECT_EQ(RunEuDialog(s, cal, 0, env, step), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Value is outside dynamic range."});
  // Count 1000 reads 0.61035 on the old line, so the shift is about 1.00005 units.
  const double offset = 1.6104 - 1000 * 10.0 / 16384;
  EXPECT_DOUBLE_EQ(record().calSlope, 10.0 / 16384);
  EXPECT_NEAR(CountToEU(1000, record()), 1.6104, 1e-9);
  EXPECT_NEAR(record().displayOffset, offset / 10, 1e-6);
  EXPECT_FALSE(cal.current().lowSet()) << "an offset alone stores no points";
  EXPECT_EQ(rig.host.dialogs()[1].name, "OFFSETBOX");
}

}  // namespace
}  // namespace kx::acq
