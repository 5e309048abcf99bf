// The Low, High and Fixed calibration dialogs and Reset EU through the scripted host.
#include "acquisition/dialogs/calibration_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "acquisition/dialogs/eu_dialog.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Runs the calibration dialogs with scripted keystrokes against one channel, index 2, and checks
// the answer, the message boxes and the line from counts to engineering units left in the record.
// A script has to be queued on the host before the Run call that consumes it. The count that
// stands for the present input comes from cal.calibrationSampleCount, the stored points live in
// cal.current(), and the result lands in record(), so steps within one test build on what earlier
// steps left there. Counts follow a 5 V bipolar input: 8192 counts are 5 V, which makes the
// untouched slope 10/16384.
class CalibrationDialogs : public ::testing::Test, public test::CalibrationRig {
 protected:
  CalibrationDialogs() : CalibrationRig(2) {}
};

// A high point alone is taken with the line through zero, so 5 at count 4096 gives slope 5/4096
// and intercept 0. The later low point then fixes both slope and intercept.
TEST_F(CalibrationDialogs, HighThenLowMakeATwoPointLine) {
  // 4096 counts x 10/16384 = 2.5, the level and the value the dialog is expected to offer at
  // first.
  cal.calibrationSampleCount = 4096;
  rig.host.scriptDialog(Script("HIGHCALBOX", {Expect(kHighLevel, "2.5000"), Expect(kHighUnit, "Volt"),
                                             Expect(kHighValue, "2.5000"), Expect(kHighTag, "Volt"),
                                             Type(kHighValue, "5"), "OK"}));
  EXPECT_EQ(RunHighCalibrationDialog(s, cal, 0, env), 1);
  EXPECT_DOUBLE_EQ(record().calSlope, 5.0 / 4096);
  EXPECT_DOUBLE_EQ(record().calIntercept, 0);
  EXPECT_EQ(cal.current().highCount, 4096);
  EXPECT_EQ(rig.host.dialogs().back().name, "HIGHCALBOX");

  cal.calibrationSampleCount = -4096;
  // With a high point stored, the low dialog opens from LOWCAL2BOX, which also shows that point.
  // Typing 5 again would give two counts the same value and a flat line, so the first OK is
  // refused, the dialog stays open and the script goes on to type -1.
  rig.host.scriptDialog(Script("LOWCAL2BOX", {Expect(kHighValue, "5.000"), Type(kLowValue, "5"), "OK",
                                             Type(kLowValue, "-1"), "OK"}));
  EXPECT_EQ(RunLowCalibrationDialog(s, cal, 0, env), 1);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Same value as entered for high calibrator."});
  // The points (-4096, -1) and (4096, 5) are 8192 counts and 6 units apart. The intercept is then
  // 2, which the two conversions below confirm from either end.
  EXPECT_DOUBLE_EQ(record().calSlope, 6.0 / 8192);
  EXPECT_DOUBLE_EQ(CountToEU(-4096, record()), -1);
  EXPECT_DOUBLE_EQ(CountToEU(4096, record()), 5);
}

TEST_F(CalibrationDialogs, LevelsTagsAndCancel) {
  cal.calibrationSampleCount = 0;
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    ui::INT_PTR result;
    double count;  // the stored low point
    std::vector<std::string> boxes;
  };
  // Only the stored points are cleared between cases; the record carries over. The checks after
  // the loop rely on that: the value 7 comes from the first case and the mV tag from the third. A
  // level of 5 is still accepted and maps to count 8192, so the upper limit is inclusive.
  const Case cases[] = {
      {"a level exactly at the top", {Type(kLowLevel, "5"), Type(kLowValue, "7"), "OK"}, 1, 8192, {}},
      {"a level just above", {Type(kLowLevel, "5.0001"), Type(kLowValue, "7"), "OK", "Cancel"}, 0, UNSET_POINT,
       {"Input level is outside A/D converter range."}},
      {"only the tag", {Type(kLowTag, "mV"), "OK"}, 1, UNSET_POINT, {}},
      {"nothing changed", {"OK"}, 0, UNSET_POINT, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cal.current() = CalibrationPoints{};
    rig.host.scriptDialog(Script("LOWCALBOX", c.steps));
    EXPECT_EQ(RunLowCalibrationDialog(s, cal, 0, env), c.result);
    EXPECT_EQ(cal.current().lowCount, c.count);
    EXPECT_EQ(newBoxes(), c.boxes);
  }
  // The tag is held as four characters padded with blanks, followed by two zero bytes.
  EXPECT_EQ(std::memcmp(record().unitTag, "mV  \0\0", 6), 0);
  // At the kept slope of 10/16384, count 8192 used to read 5. Reading 7 there means that only the
  // intercept moved, by 2.
  EXPECT_DOUBLE_EQ(CountToEU(8192, record()), 7) << "a one-point low calibration keeps the slope";
  EXPECT_EQ(rig.host.dialogs().front().initial.count(kHighLevel), 0u) << "LOWCALBOX has no stored row";
}

// Without a low point the slope is value divided by count, so level 0 leaves nothing to divide by
// and value 0 would give a flat line. Each is refused with its own message, and after Cancel the
// whole record must match the copy taken beforehand byte for byte.
TEST_F(CalibrationDialogs, HighAloneRefusesTheZeroLevelAndAZeroValue) {
  cal.calibrationSampleCount = 100;
  const ChannelRecord before = record();
  rig.host.scriptDialog(Script("HIGHCALBOX", {Type(kHighLevel, "0"), Type(kHighValue, "3"), "OK", Type(kHighLevel, "1"),
                                             Type(kHighValue, "0"), "OK", "Cancel"}));
  EXPECT_EQ(RunHighCalibrationDialog(s, cal, 0, env), 0);
  EXPECT_EQ(newBoxes(), (std::vector<std::string>{"Do low calibration first on zero Input Level.",
                                                  "Do Low Calibration first if High Cal Value is zero."}));
  EXPECT_EQ(std::memcmp(&before, &record(), sizeof before), 0);
}

TEST_F(CalibrationDialogs, FixedCalibrationAndStepping) {
  ChannelStep step;
  // Clicking the high baseline moves the high calibrator from the top of the range to count 0 and
  // its value to .0000. The low one stays at -8192, so typing 1 and -9 gives a slope of (1 + 9) /
  // 8192 and the value 1 at count 0.
  rig.host.scriptDialog(Script("FIXEDCALBOX", {Expect(kFixedHighValue, "5.0000"), Expect(kFixedLowValue, "-5.0000"),
                                              Click(kFixedHighBaseline), Expect(kFixedHighValue, ".0000"),
                                              Type(kFixedHighValue, "1"), Type(kFixedLowValue, "-9"),
                                              Click(kNextButton)}));
  EXPECT_EQ(RunFixedCalibrationDialog(s, cal, 0, env, step), 1);
  EXPECT_FALSE(rig.host.dialogs().back().final.at(kFixedLowBaseline).enabled) << "both calibrators cannot be at 0";
  EXPECT_DOUBLE_EQ(record().calSlope, 10.0 / 8192);
  EXPECT_DOUBLE_EQ(CountToEU(0, record()), 1);
  EXPECT_EQ(step.channel, 3);
  EXPECT_EQ(step.direction, 1);

  cal.currentChannel = 3;
  // Channel index 3 is the last enabled one, so there is no channel for Next to go to. Cancel has
  // to set step.channel to -1, clearing the 3 left there by the previous call, or the caller would
  // still move on.
  rig.host.scriptDialog(Script("FIXEDCALBOX", {Type(kFixedHighValue, "2"), Type(kFixedLowValue, "2"), "OK", "Cancel"}));
  EXPECT_EQ(RunFixedCalibrationDialog(s, cal, 0, env, step), 0);
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Same value entered for both calibrators."});
  EXPECT_EQ(step.channel, -1);
  EXPECT_EQ(rig.host.dialogs().back().defaultId, kPreviousButton) << "after Next with none above: Previous";
}

// The unit tag is kept as soon as an OK reads it; when that OK is refused and the user cancels,
// the dialog still answers that the record changed, so the labels show the tag it now has.
TEST_F(CalibrationDialogs, ATagKeptByARefusedOkIsReportedOnCancel) {
  ChannelStep step;
  cal.calibrationSampleCount = 4096;
  struct Case {
    const char* name;
    std::function<ui::INT_PTR()> run;
    std::string script;
    std::string box;
  };
  // Each script types a new tag together with an entry that the first OK refuses. The last one
  // then corrects the level and presses OK again: the slope still comes out unchanged, yet the
  // answer must be 1 because the tag was already stored by the refused OK.
  const Case cases[] = {
      {"high", [&] { return RunHighCalibrationDialog(s, cal, 0, env); },
       Script("HIGHCALBOX", {Type(kHighTag, "psi"), Type(kHighValue, "0"), "OK", "Cancel"}),
       "Do Low Calibration first if High Cal Value is zero."},
      {"fixed", [&] { return RunFixedCalibrationDialog(s, cal, 0, env, step); },
       Script("FIXEDCALBOX", {Type(kFixedTag, "psi"), Type(kFixedHighValue, "2"), Type(kFixedLowValue, "2"), "OK",
                              "Cancel"}),
       "Same value entered for both calibrators."},
      {"engineering units", [&] { return RunEuDialog(s, cal, 0, env, step); },
       Script("EUCALBOX", {Type(kHighTag, "psi"), Type(kLowLevel, "5"), "OK", "Cancel"}),
       "Lower level is same as Upper."},
      {"engineering units, OK after the refusal", [&] { return RunEuDialog(s, cal, 0, env, step); },
       Script("EUCALBOX", {Type(kHighTag, "psi"), Type(kLowLevel, "5"), "OK", Type(kLowLevel, ".0000"), "OK"}),
       "Lower level is same as Upper."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the old tag back for each case; otherwise psi left by the case before would hide a
    // dialog that failed to store it.
    StoreUnitTag(record(), "Volt");
    const double slope = record().calSlope;
    rig.host.scriptDialog(c.script);
    EXPECT_EQ(c.run(), 1);
    EXPECT_EQ(newBoxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(std::memcmp(record().unitTag, "psi \0\0", 6), 0);
    EXPECT_EQ(record().calSlope, slope) << "the line is not touched";
  }
}

// Answering No must leave the record as it is. Answering Yes restores the slope of 10 V over 16384
// counts and the Volt tag, and also returns the display scale to 1 and the offset to 0, which is
// why both are set to other values before the second call.
TEST_F(CalibrationDialogs, ResetEuAsksFirst) {
  record().calSlope = 3;
  StoreUnitTag(record(), "psi");
  rig.host.answerBox(ui::IDNO);
  EXPECT_FALSE(ResetChannelEngineeringUnits(s, cal, 0, env));
  EXPECT_EQ(record().calSlope, 3);
  EXPECT_EQ(rig.host.boxes().back().request.text,
            "Do you want to change channel 3 EU values back to acquisition input units?");
  record().displayScale = 2.5f;
  record().displayOffset = 0.25f;
  rig.host.answerBox(ui::IDYES);
  EXPECT_TRUE(ResetChannelEngineeringUnits(s, cal, 0, env));
  EXPECT_DOUBLE_EQ(record().calSlope, 10.0 / 16384);
  EXPECT_EQ(std::memcmp(record().unitTag, "Volt\0\0", 6), 0);
  EXPECT_EQ(record().displayScale, 1.0f);
  EXPECT_EQ(record().displayOffset, 0.0f);
}

}  // namespace
}  // namespace kx::acq
