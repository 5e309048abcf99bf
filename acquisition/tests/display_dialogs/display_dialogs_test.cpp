// The display dialogs through the scripted host: typed entries -> the values handed back, or the
// warning shown with the focus back on the field; unchanged fields close with 0.
#include <gtest/gtest.h>

#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/digital_inversion_dialog.h"
#include "acquisition/display_dialogs/preference_dialogs.h"
#include "acquisition/display_dialogs/scale_dialogs.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Runs each dialog function against a scripted host that plays the typed entries and clicks, then
// compares the return value, the values handed back and the warnings. A refused entry leaves the
// dialog open, so one script can provoke several warnings in a row and still end with OK or
// Cancel. Result 1 means there is something new to store, 0 that nothing changed or the dialog was
// cancelled. Warnings are collected per run through newBoxes(), so each run's list must be read
// before the next is compared. The host is a reference into the rig and therefore has to be
// declared after it.
class DisplayDialogs : public ::testing::Test {
 protected:
  std::vector<std::string> newBoxes() { return rig.newTexts(); }
  // A ten-volt channel at scale 1 in a strip of 100 rows. Only channels 2 and 5 are enabled, so a
  // step forward from index 2 has to skip to 5.
  ScaleDialogInput volts() const {
    ScaleDialogInput in;
    in.channel = ChannelScaleView{10.0 / 8192, 0, 1, 0, 3};
    in.channelIndex = 2;
    in.channelName = "3";
    in.maxScale = 64;
    in.gridSpacing = 20;
    in.stripHeight = 100;
    in.enabled[2] = in.enabled[5] = true;
    return in;
  }
  test::MessageRig rig;
  ui::ScriptedHost& host = rig.host;
};

TEST_F(DisplayDialogs, DisplayLimits) {
  struct Case {
    std::string script;
    ui::INT_PTR result;
    double scale, offset;
    // The channel to open next, or -1 when the dialog was closed without a step.
    int next;
    std::vector<std::string> boxes;
  };
  const auto limits = [](std::initializer_list<std::string> steps) { return Script("SCLLIMBOX", steps); };
  // The typed limits follow the same arithmetic as the rule functions: top 10 and bottom 0 use
  // half of the 20 V span, so the scale is 2 and the offset -5/20 = -0.25. In the third case three
  // refusals follow each other before Cancel. The last two differ in the result only: the Next
  // button stores changed limits and returns 1, but returns 0 when nothing was typed.
  const Case cases[] = {
      {limits({Expect(kTopLimitEdit, "10.000"), Expect(kBottomLimitEdit, "-10.000"), "OK"}), 0, 0, 0, -1, {}},
      {limits({Type(kBottomLimitEdit, "0"), "OK"}), 1, 2, -0.25, -1, {}},
      {limits({Type(kTopLimitEdit, "1"), Type(kBottomLimitEdit, "1"), "OK", Type(kTopLimitEdit, "40"),
               Type(kBottomLimitEdit, "30"), "OK", Type(kBottomLimitEdit, "abc"), "OK", "Cancel"}),
       0, 0, 0, -1,
       {"Limit is too close to opposite limit.", "Limit is too high.", "Value is illegal."}},
      {limits({Type(kTopLimitEdit, "-30"), Type(kBottomLimitEdit, "-40"), "OK", Type(kTopLimitEdit, "10"),
               Type(kBottomLimitEdit, "0"), Click(kNextButton)}),
       1, 2, -0.25, 5, {"Limit is too low."}},
      {limits({Click(kNextButton)}), 0, 0, 0, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host.scriptDialog(c.script);
    ScaleDialogResult out;
    EXPECT_EQ(RunLimitsDialog(0, volts(), out), c.result);
    EXPECT_EQ(newBoxes(), c.boxes);
    // Checked for every result, because a step to another channel is handed back even when the
    // dialog returns 0. A caller must therefore look at the step before treating 0 as finished.
    EXPECT_EQ(out.step.channel, c.next);
    // Scale and offset are compared only on a result of 1; on 0 the expected zeros are fillers.
    if (c.result == 1) {
      EXPECT_DOUBLE_EQ(out.scale, c.scale);
      EXPECT_DOUBLE_EQ(out.offset, c.offset);
    }
  }
  EXPECT_EQ(host.dialogs().back().name, "SCLLIMBOX");
}

TEST_F(DisplayDialogs, UnitsPerDivision) {
  struct Case {
    std::string script;
    ui::INT_PTR result;
    double scale, offset;
    std::vector<std::string> boxes;
  };
  const auto division = [](std::initializer_list<std::string> steps) { return Script("SCLDIVBOX", steps); };
  // The opening text is 20 V over 100 rows times 20 rows, 4.000, and a zero baseline is shown
  // without a leading digit. Typing 2 doubles the scale; a baseline of 5 moves the offset to -5/20
  // = -0.25. Zero units per division cannot be turned into a scale and end in the magnitude
  // warning, once the baseline has been put back inside the range.
  const Case cases[] = {
      {division({Expect(kUnitsPerDivisionEdit, "4.000"), Expect(kBaselineEdit, ".000"), "OK"}), 0, 0, 0, {}},
      {division({Type(kUnitsPerDivisionEdit, "2"), "OK"}), 1, 2, 0, {}},
      {division({Type(kBaselineEdit, "5"), "OK"}), 1, 1, -0.25, {}},
      {division({Type(kBaselineEdit, "-15"), "OK", Type(kBaselineEdit, "15"), "OK", Type(kBaselineEdit, "0"),
                 Type(kUnitsPerDivisionEdit, "0"), "OK", "Cancel"}),
       0, 0, 0,
       {"Value must not be less than -10.000.", "Value must not be greater than 10.000.",
        "Magnitude is too small for vertical window size."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host.scriptDialog(c.script);
    ScaleDialogResult out;
    EXPECT_EQ(RunDivisionDialog(0, volts(), out), c.result);
    EXPECT_EQ(newBoxes(), c.boxes);
    if (c.result == 1) {
      EXPECT_DOUBLE_EQ(out.scale, c.scale);
      EXPECT_DOUBLE_EQ(out.offset, c.offset);
    }
  }
}

TEST_F(DisplayDialogs, ScreenFormat) {
  struct Case {
    // Waveforms per strip and strips of the current screen; their product is the count the field
    // opens with.
    unsigned perStrip, strips;
    std::string script;
    ui::INT_PTR result;
    int code;
    std::vector<std::string> boxes;
  };
  const auto format = [](std::initializer_list<std::string> steps) { return Script("FORMATBOX", steps); };
  // The overlap box starts from perStrip: with 1 a click sets it, and with 2 a click clears it.
  // That is what makes 17 fail in the fourth case, since the plain limit is 16 while overlapped 17
  // would have been rounded to 18 and taken. The last case recovers from a refusal, and a plain 5
  // gives code 21.
  const Case cases[] = {
      {1, 2, format({Expect(kFormatCountEdit, "2"), "OK"}), 0, 0, {}},
      {1, 2, format({Type(kFormatCountEdit, "3"), Click(kFormatOverlapped), "OK"}), 1, 3, {}},  // 3 overlapped: 4 overlapped
      {1, 2, format({Type(kFormatCountEdit, "0"), "OK"}), 1, 0, {}},
      {2, 8, format({Type(kFormatCountEdit, "17"), Click(kFormatOverlapped), "OK", "Cancel"}), 0, 0,
       {"Too many channels."}},
      {1, 2, format({Type(kFormatCountEdit, "-1"), "OK", Type(kFormatCountEdit, "5"), "OK"}), 1, 21,
       {"Too few channels."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host.scriptDialog(c.script);
    FormatEntry out;
    EXPECT_EQ(RunScreenFormatDialog(0, c.perStrip, c.strips, out), c.result);
    EXPECT_EQ(newBoxes(), c.boxes);
    if (c.result == 1) {
      EXPECT_EQ(out.code(), c.code);
    }
  }
}

TEST_F(DisplayDialogs, CompressionAndItsStepText) {
  std::uint32_t compression = 8;
  // The step hint appears because the last argument is 4. Both bounds are tried before the largest
  // legal value, 65536, closes the dialog.
  host.scriptDialog(Script("COMPRESSBOX", {Expect(kCompressionEdit, "8"),
                                          Expect(kCompressionStepText, "Compression must be a multiple of 4 at this "
                                                                       "sample rate and skip factor."),
                                          Type(kCompressionEdit, "65537"), "OK", Type(kCompressionEdit, "0"), "OK",
                                          Type(kCompressionEdit, "65536"), "OK"}));
  EXPECT_EQ(RunCompressionDialog(0, compression, 4), 1);
  EXPECT_EQ(compression, 65536u);
  EXPECT_EQ(newBoxes(), (std::vector<std::string>{"Compression exceeds limit of 65536.", "Compression is less than 1."}));
  // With a step of 1 any compression is a multiple, so the hint is empty. The typed 9 must not
  // reach the variable after Cancel.
  host.scriptDialog(Script("COMPRESSBOX", {Expect(kCompressionStepText, ""), Type(kCompressionEdit, "9"), "Cancel"}));
  EXPECT_EQ(RunCompressionDialog(0, compression, 1), 0);
  EXPECT_EQ(compression, 65536u);
}

TEST_F(DisplayDialogs, IntegerPreferences) {
  struct Case {
    IntegerPreference which;
    long start;
    const char* name;
    std::vector<std::string> steps;
    ui::INT_PTR result;
    long value;
    std::vector<std::string> boxes;
  };
  // Each preference brings its own template and limits to the one dialog function. A start value
  // of -1 is shown as an empty field, not as a number. Zero is a legal grid spacing but not a
  // legal skip factor.
  const Case cases[] = {
      {IntegerPreference::gridSpacing, 20, "GRIDSPACINGBOX",
       {Expect(kIntegerEdit, "20"), Type(kIntegerEdit, "64"), "OK", Type(kIntegerEdit, "0"), "OK"}, 1, 0,
       {"Value must not be greater than 63."}},
      {IntegerPreference::skipFactor, 1, "SKIPFACTBOX",
       {Type(kIntegerEdit, "0"), "OK", Type(kIntegerEdit, "x"), "OK", Type(kIntegerEdit, "100"), "OK"}, 1, 100,
       {"Value must not be less than 1.", "Value is illegal."}},
      {IntegerPreference::updateInterval, -1, "SCRINTBOX", {Expect(kIntegerEdit, ""), Type(kIntegerEdit, "32767"), "OK"}, 1,
       32767, {}},
      {IntegerPreference::scrollLimit, 7, "MXNSCRBOX", {Type(kIntegerEdit, "5"), "Cancel"}, 0, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.scriptDialog(Script(c.name, c.steps));
    long value = c.start;
    EXPECT_EQ(RunIntegerDialog(0, c.which, value), c.result);
    // On Cancel the expected value equals the start value, so this also proves that the typed 5
    // was discarded.
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(newBoxes(), c.boxes);
    // Guards the mapping from preference to template, which the return value alone would not
    // reveal.
    EXPECT_EQ(host.dialogs().back().name, c.name);
  }
}

TEST_F(DisplayDialogs, DigitalInversionsShowAndSetTheHighByte) {
  std::uint16_t word = 0x0581;  // DI0 and DI2 set; the low byte is dropped by OK
  // The clicks toggle boxes 0 and 7, so the high byte 0x05 loses bit 0 and gains bit 7: 0x84,
  // stored as 0x8400.
  host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox), Click(kFirstInversionBox + 7), "OK"}));
  EXPECT_EQ(RunDigitalInversionDialog(0, "A1", word), 1);
  // The initial states are those at opening, before the script's clicks, so box 0 still counts as
  // checked here although the script cleared it.
  EXPECT_EQ(host.dialogs().back().initial.at(3800).check, ui::BST_CHECKED);
  EXPECT_EQ(host.dialogs().back().initial.at(3802).check, ui::BST_CHECKED);
  EXPECT_EQ(host.dialogs().back().initial.at(3801).check, ui::BST_UNCHECKED);
  EXPECT_EQ(word, 0x8400);
  host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox + 1), "Cancel"}));
  // Cancel leaves the word as the first run stored it, even though box 1 was toggled.
  EXPECT_EQ(RunDigitalInversionDialog(0, "A1", word), 0);
  EXPECT_EQ(word, 0x8400);
}

}  // namespace
}  // namespace kx::acq
