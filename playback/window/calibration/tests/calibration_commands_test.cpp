// The calibration commands and the display-setting dialogs run from the window's menu on a
// recording of two +-5 V channels (5/8192 volts per count): entries typed into the scripted
// dialogs, the channel record that results in the header image, and the record bytes of the data
// file after Save and Save Cal.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "common/parameter_file/access_password.h"
#include "common/password_prompt/password_prompt.h"
#include "playback/save/calibration_file.h"
#include "playback/marks/settings_listing.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/search/follow_chain.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Volts per count: 8192 counts make 5 V, so -5 to 5 V spans 16384 counts and 2.5 V is count 4096.
// The divisor is a power of two, so the value is exact in binary and one test can compare it with
// plain equality.
constexpr double kVoltSlope = 5.0 / 8192;
// Byte offset of the first channel record in the data file. Record i starts CHANNEL_RECORD_BYTES *
// i after it.
constexpr std::size_t kTableOffset = 110;

// Shared base of the tests below. Each test queues its scripts and box answers on `host` first and
// then sends the menu command, since the command runs its dialogs to their end before it returns.
// Record reads the header image in memory and FileRecord reads the disk, so comparing the two
// shows whether a change has been saved yet.
class CalibrationCommands : public WindowRig {
 protected:
  // The step recording opened with the first strip selected; `password` stored when not empty.
  void Open(const char* password = "") {
    // Must come before the password step: a stream opened for both reading and writing does not
    // create a file, so the parameter file has to exist already. Both are done before Start, so
    // the program starts with the password in place.
    WriteParameterFile();
    if (*password) {
      const StoredPassword stored = StoredPassword::fromEntry(password);
      // Opening with `in` as well as `out` keeps the existing contents; `out` alone would truncate
      // the file and leave nothing but the password bytes.
      std::fstream f("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(964);
      f.write(reinterpret_cast<const char*>(stored.bytes().data()), StoredPassword::kBytes);
    }
    WriteFixture("CAL.KVR", StepFixture(400));
    ASSERT_NE(Start({"CAL.KVR"}), 0u);
    // An open leaves selectedSlot at -1, and the dialogs that work on one channel take it from the
    // selected strip. Slot 0 shows channel 1, which is record 0.
    p().selectedSlot = 0;
  }
  // Returns a copy, so it shows the record as it is at the time of the call. Call it again after
  // each command; changing the result does not alter the file image.
  ChannelRecord Record(unsigned i) { return p().file.record(i); }
  // Fixed Calibration of channel 1: +full scale reads 100, -full scale -100, in "psi".
  void CalibrateFirstChannelInPsi() {
    // With both calibrators left at full scale, 100 and -100 lie 16384 counts apart: the slope
    // becomes 200 / 16384 and the intercept 0. The three-letter tag is stored padded with a blank
    // to four characters.
    host.scriptDialog(Script(
        "FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), Type(kFixedTag, "psi"), "OK"}));
    DoMenuCommand(p(), window, kCmdFixedCalibration);
  }
  // Channel record i as the data file holds it.
  static ChannelRecord FileRecord(unsigned i) {
    // Reads the file afresh on each call, so a save made between two calls is seen. The record is
    // copied out with memcpy because its place in the byte string need not be aligned for a
    // struct. The file must exist and reach at least to the end of record i.
    std::ifstream in("CAL.KVR", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ChannelRecord r{};
    std::memcpy(&r, bytes.data() + kTableOffset + CHANNEL_RECORD_BYTES * i, sizeof r);
    return r;
  }
  // Texts of the message boxes shown so far, in order. The list keeps growing over several
  // commands in one test, and an empty result means that no command raised a message or question.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ui::ShownBox& b : host.boxes()) texts.push_back(b.request.text);
    return texts;
  }
};

// Takes the whole fixed-width field, nulls included, so the padding is compared too. Expected
// values therefore need an explicit length of 6: built from a plain literal they would stop at the
// first null and never match.
std::string Tag(const ChannelRecord& r) { return std::string(r.unitTag, sizeof r.unitTag); }

TEST_F(CalibrationCommands, LowThenHighCalibrationReachTheFileWithSave) {
  {
    Open();
    // Low point: 0 V reads 32 (without a high point only the intercept moves).
    host.scriptDialog(Script("LOWCALBOX", {Type(kLowRow + kRowLevel, "0"), Type(kLowRow + kRowValue, "32"),
                                           Type(kLowRow + kRowTag, "degF"), "OK"}));
    DoMenuCommand(p(), window, kCmdLowCalibration);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 32);
    EXPECT_EQ(Tag(Record(0)), std::string("degF\0\0", 6));
    // High point: 2.5 V (count 4096) reads 212; the low point is shown in its row.
    host.scriptDialog(
        Script("HIGHCAL2BOX", {Expect(kLowRow + kRowLevel, "0.0000"), Expect(kLowRow + kRowValue, "32.0000"),
                               Expect(kLowRow + kRowTag, "degF"), Type(kHighRow + kRowLevel, "2.5"),
                               Type(kHighRow + kRowValue, "212"), "OK"}));
    DoMenuCommand(p(), window, kCmdHighCalibration);
    ASSERT_EQ(host.dialogs().back().name, "HIGHCAL2BOX");
    // 2.5 V divided by 5/8192 V per count is count 4096, and the low point lies at count 0. The
    // slope is thus 180 / 4096 = 0.0439453125, and 4096 times that plus 32 gives back 212.
    const double slope = (212.0 - 32) / 4096;
    EXPECT_DOUBLE_EQ(Record(0).calSlope, slope);
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 32);  // through the point of the smaller value
    EXPECT_TRUE(p().calibration.calibrationChanged);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_DOUBLE_EQ(FileRecord(0).calSlope, kVoltSlope) << "nothing written before the save";
    DoMenuCommand(p(), window, kCmdSave);
    const ChannelRecord saved = FileRecord(0);
    EXPECT_DOUBLE_EQ(saved.calSlope, slope);
    EXPECT_DOUBLE_EQ(saved.calIntercept, 32);
    EXPECT_EQ(Tag(saved), std::string("degF\0\0", 6));
    // The second channel's record in the file must be untouched by a calibration of the first.
    EXPECT_DOUBLE_EQ(FileRecord(1).calSlope, kVoltSlope);
  }
}

// One refused entry: `script` drives the dialog opened by `command`, and `box` is the only message
// expected. `tag` is the first four characters of the stored unit tag, blanks included; the test
// adds the two nulls that fill the field.
struct RefusalCase {
  const char* name;
  ui::UINT command;
  std::string script;
  const char* box;
  const char* tag;  // the tag is kept even when the rest is refused
};
// WithParamInterface only adds the parameter. The test base class already comes in through
// CalibrationCommands, and TestWithParam would bring in a second one.
class TwoPointRefusals : public CalibrationCommands, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TwoPointRefusals, KeepTheDialogAndTheCalibration) {
  const RefusalCase& c = GetParam();
  {
    Open();
    // Each script goes on with Cancel after the refused OK, because the refusal leaves the dialog
    // open and something has to end it.
    host.scriptDialog(c.script);
    DoMenuCommand(p(), window, c.command);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box}) << c.name;
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope) << c.name;
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 0) << c.name;
    EXPECT_EQ(Tag(Record(0)), std::string(c.tag) + std::string(2, '\0')) << c.name;
    // A refused entry must not be remembered as a calibration point either, or a later calibration
    // from the other end would draw its line through it.
    EXPECT_FALSE(p().calibration.points[0].lowSet() || p().calibration.points[0].highSet()) << c.name;
  }
}

// The level 6 lies beyond the 5 V full scale. In the third case level 0 is count 0 and no low
// point has been set, so the high point has no second point to make a slope with. The last case
// types a good tag before a bad level: "mV" is stored with two blanks although the level is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoPointRefusals,
    ::testing::Values(RefusalCase{"level outside the converter", kCmdLowCalibration,
                                  Script("LOWCALBOX", {Type(kLowRow + kRowLevel, "6"), "OK", "Cancel"}),
                                  "Input level is outside A/D converter range.", "Volt"},
                      RefusalCase{"value not a number", kCmdLowCalibration,
                                  Script("LOWCALBOX", {Type(kLowRow + kRowValue, "abc"), "OK", "Cancel"}),
                                  "Value is illegal.", "Volt"},
                      RefusalCase{"high alone on zero data", kCmdHighCalibration,
                                  Script("HIGHCALBOX", {Type(kHighRow + kRowLevel, "0"),
                                                        Type(kHighRow + kRowValue, "5"), "OK", "Cancel"}),
                                  "Do low calibration first on zero data.", "Volt"},
                      RefusalCase{"tag kept on a refusal", kCmdLowCalibration,
                                  Script("LOWCALBOX", {Type(kLowRow + kRowTag, "mV"), Type(kLowRow + kRowLevel, "6"),
                                                       "OK", "Cancel"}),
                                  "Input level is outside A/D converter range.", "mV  "}));

// One try at a protected command. `dialog` is used only when `opens` is true; in the other rows it
// is not looked at, so it may be empty.
struct PasswordCase {
  const char* name;
  const char* typed;  // nullptr: Cancel
  ui::UINT command;
  const char* dialog;
  bool opens;
};
class CalibrationPassword : public CalibrationCommands, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(CalibrationPassword, GatesTheCommand) {
  const PasswordCase& c = GetParam();
  {
    Open("abc");
    host.scriptDialog(c.typed ? Script("PASSWORDBOX", {Type(kPasswordEdit, c.typed), "OK"})
                              : Script("PASSWORDBOX", {"Cancel"}));
    // The second script is queued only when the password should be accepted. A refused command
    // must not reach its own dialog, so no script waits for one.
    if (c.opens) host.scriptDialog(std::string(c.dialog) + ": Cancel");
    DoMenuCommand(p(), window, c.command);
    ASSERT_FALSE(host.dialogs().empty()) << c.name;
    EXPECT_EQ(host.dialogs().front().name, "PASSWORDBOX") << c.name;
    // Two dialogs mean that the prompt was passed and the command's own dialog followed; one means
    // that the command stopped at the prompt.
    EXPECT_EQ(host.dialogs().size(), c.opens ? 2u : 1u) << c.name;
    EXPECT_TRUE(host.boxes().empty()) << c.name << ": no question after a refusal";
  }
}

// The stored password is "abc". "ABC" passes because letter case does not count, "abd" fails on
// its last letter and "abcd" fails because of the extra one. The two commands that start with a
// yes-or-no question are cancelled at the prompt, which shows that the password is asked for
// before the question.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationPassword,
    ::testing::Values(PasswordCase{"wrong password", "xyz", kCmdLowCalibration, "LOWCALBOX", false},
                      PasswordCase{"any letter case", "ABC", kCmdHighCalibration, "HIGHCALBOX", true},
                      PasswordCase{"wrong before Fixed", "abd", kCmdFixedCalibration, "FIXEDCALBOX", false},
                      PasswordCase{"Cancel before Reset EU", nullptr, kCmdResetEu, "", false},
                      PasswordCase{"wrong before EU settings", "abcd", kCmdEuSettings, "", false},
                      PasswordCase{"Cancel before Restore all EU", nullptr, kCmdRestoreAllEu, "", false}));

// `slope0` and `intercept0` are expected for channel 1 and `slope1` for channel 2, which changes
// only when the script moves on with Next. An empty `box` means that no message may appear.
struct FixedCase {
  const char* name;
  std::string script;
  double slope0, intercept0, slope1;
  const char* box;
};
class FixedCalibration : public CalibrationCommands, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedCalibration, FromTheConverterPoints) {
  const FixedCase& c = GetParam();
  {
    Open();
    // Plants a low point before the command, so that the test can see whether the dialog forgets
    // it (calibration applied) or keeps it (nothing applied).
    p().calibration.points[0].lowCount = 12;
    host.scriptDialog(c.script);
    DoMenuCommand(p(), window, kCmdFixedCalibration);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, c.slope0) << c.name;
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, c.intercept0) << c.name;
    EXPECT_DOUBLE_EQ(Record(1).calSlope, c.slope1) << c.name;
    EXPECT_EQ(BoxTexts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.name;
    // A change is recognised by the slope of channel 1 alone. Each row of the table either changes
    // that slope or changes nothing; a new row that moved only the intercept would be taken for
    // unchanged.
    const bool changed = c.slope0 != kVoltSlope;
    EXPECT_EQ(p().calibration.calibrationChanged, changed) << c.name;
    EXPECT_EQ(p().calibration.points[0].lowSet(), !changed) << c.name << ": a fixed calibration forgets the points";
  }
}

// With -5 to 5 V over 16384 counts, 100 and -100 give 200 / 16384. A low point on the baseline is
// count 0, so 10 and 50 are 8192 counts apart: slope 40 / 8192, intercept 10. Applying the
// unedited values 5 and -5 would give the old slope again, 10 / 16384, so in those rows it is the
// change flag and the surviving low point that show nothing was applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedCalibration,
    ::testing::Values(
        FixedCase{"both full scales",
                  Script("FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), "OK"}),
                  200.0 / 16384, 0, kVoltSlope, ""},
        // Baseline low: 0 reads 10, +full scale reads 50; the intercept from the smaller value.
        FixedCase{"low baseline",
                  Script("FIXEDCALBOX", {Click(kFixedLowBaseline), Expect(kFixedLowValue, "0.0000"),
                                         Type(kFixedHighValue, "50"), Type(kFixedLowValue, "10"), "OK"}),
                  40.0 / 8192, 10, kVoltSlope, ""},
        FixedCase{"back to full scale unedited",
                  Script("FIXEDCALBOX", {Click(kFixedLowBaseline), Click(kFixedLowFullScale),
                                         Expect(kFixedLowValue, "-5.0000"), "OK"}),
                  kVoltSlope, 0, kVoltSlope, ""},
        FixedCase{"nothing edited", Script("FIXEDCALBOX", {"OK"}), kVoltSlope, 0, kVoltSlope, ""},
        FixedCase{
            "Next applies and moves on",
            Script("FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), Click(kNextButtonId),
                                   Type(kFixedHighValue, "1"), Type(kFixedLowValue, "-1"), "OK"}),
            200.0 / 16384, 0, 2.0 / 16384, ""},
        FixedCase{"same values",
                  Script("FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "5"), "OK", "Cancel"}),
                  kVoltSlope, 0, kVoltSlope, "Same value entered for both calibrators."}));

TEST_F(CalibrationCommands, ResetEuGoesBackToTheInputUnitsAndSaveCalWritesIt) {
  {
    Open();
    CalibrateFirstChannelInPsi();
    // The calibrated strip covers -100 to 100. Showing only 0 to 100 stretches it by 200 / 100 =
    // 2, which gives Reset EU a display setting to put back as well as a calibration.
    host.scriptDialog(Script("SCLLIMBOX", {Type(kLimitsTop, "100"), Type(kLimitsBottom, "0"), "OK"}));
    DoMenuCommand(p(), window, kCmdLimits);
    ASSERT_DOUBLE_EQ(Record(0).displayScale, 2);
    // The answer is queued before the command that asks. The same command then runs twice, with No
    // and with Yes, so two boxes must have been shown by the end.
    host.answerBox(ui::IDNO);
    DoMenuCommand(p(), window, kCmdResetEu);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 200.0 / 16384) << "No keeps the calibration";
    host.answerBox(ui::IDYES);
    DoMenuCommand(p(), window, kCmdResetEu);
    ASSERT_EQ(host.boxes().size(), 2u);
    EXPECT_EQ(host.boxes()[1].request.text, "Do you want to change channel 1 EU values back to acquisition input units?");
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 0);
    EXPECT_EQ(Tag(Record(0)), std::string("Volt\0\0", 6));
    EXPECT_EQ(Record(0).displayScale, 1.0f);
    EXPECT_EQ(Record(0).displayOffset, 0.0f);
    // A nonzero return means that the save succeeded. It also clears the change flag, so a later
    // close has no calibration change left to ask about.
    ASSERT_NE(SaveViewedCalibration(p()), 0);
    EXPECT_FALSE(p().calibration.calibrationChanged);
    const ChannelRecord saved = FileRecord(0);
    EXPECT_DOUBLE_EQ(saved.calSlope, kVoltSlope);
    EXPECT_EQ(Tag(saved), std::string("Volt\0\0", 6));
    EXPECT_EQ(saved.displayScale, 1.0f);
  }
}

// One entry in a display dialog with the scale and offset it must leave in the record. Refused
// rows expect 1 and 0, the values the channel had before.
struct SettingCase {
  const char* name;
  ui::UINT command;
  std::string script;
  double scale, offset;  // scale 0: worked out from the strip height (units per division 1 V)
  const char* box;
};
class DisplaySettings : public CalibrationCommands, public ::testing::WithParamInterface<SettingCase> {};

// The first strip's channel reads 5/8192 V per count: its strip shows -5 .. 5 V.
TEST_P(DisplaySettings, SetScaleAndOffsetAndReachTheFileWithSave) {
  const SettingCase& c = GetParam();
  {
    Open();
    host.scriptDialog(c.script);
    DoMenuCommand(p(), window, c.command);
    const int height = p().display.strips.stripHeight;
    // The strip height is a divisor in the expected scale, so the test stops here if the window
    // has not laid out a strip of usable height.
    ASSERT_GT(height, 40) << c.name;
    // 20 pixels x (5/8192) x 16384 / (height x 1 V).
    const double scale = c.scale != 0 ? c.scale : 200.0 / height;
    // The record keeps scale and offset as floats, so the expected doubles are narrowed first. 200
    // / height is seldom exact in binary, which is why the comparison allows a small rounding
    // difference.
    EXPECT_FLOAT_EQ(Record(0).displayScale, static_cast<float>(scale)) << c.name;
    EXPECT_FLOAT_EQ(Record(0).displayOffset, static_cast<float>(c.offset)) << c.name;
    EXPECT_EQ(BoxTexts(), *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.name;
    DoMenuCommand(p(), window, kCmdSave);
    EXPECT_FLOAT_EQ(FileRecord(0).displayScale, static_cast<float>(scale)) << c.name;
    EXPECT_FLOAT_EQ(FileRecord(0).displayOffset, static_cast<float>(c.offset)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplaySettings,
    ::testing::Values(
        SettingCase{"upper half", kCmdLimits,
                    Script("SCLLIMBOX", {Expect(kLimitsTop, "5.0000"), Expect(kLimitsBottom, "-5.0000"),
                                         Type(kLimitsTop, "5"), Type(kLimitsBottom, "0"), "OK"}),
                    2, -0.25, ""},
        SettingCase{"reversed limits invert", kCmdLimits,
                    Script("SCLLIMBOX", {Type(kLimitsTop, "-5"), Type(kLimitsBottom, "5"), "OK"}), -1, 0, ""},
        SettingCase{"unchanged fields", kCmdLimits, Script("SCLLIMBOX", {"OK"}), 1, 0, ""},
        SettingCase{"equal limits", kCmdLimits,
                    Script("SCLLIMBOX", {Type(kLimitsTop, "3"), Type(kLimitsBottom, "3"), "OK", "Cancel"}), 1, 0,
                    "Limit is too close to opposite limit."},
        SettingCase{"limits above the range", kCmdLimits,
                    Script("SCLLIMBOX", {Type(kLimitsTop, "50"), Type(kLimitsBottom, "30"), "OK", "Cancel"}), 1, 0,
                    "Limit is too high."},
        SettingCase{"one volt per division", kCmdDivision,
                    Script("SCLDIVBOX", {Expect(kDivisionBaseline, "0.0000"), Type(kDivisionUnits, "1"),
                                         Type(kDivisionBaseline, "2.5"), "OK"}),
                    0, -0.25, ""},
        SettingCase{"baseline below the range", kCmdDivision,
                    Script("SCLDIVBOX", {Type(kDivisionBaseline, "-6"), "OK", "Cancel"}), 1, 0,
                    "Value must not be less than -5.0000."},
        SettingCase{"no units", kCmdDivision, Script("SCLDIVBOX", {Type(kDivisionUnits, "0"), "OK", "Cancel"}), 1, 0,
                    "Magnitude is too small for vertical window size."}));

TEST_F(CalibrationCommands, ThePseudoChannelOfTheSecondStripIsTheRecordAfterTheChannels) {
  {
    Open();
    // The flag and the slot entry are set together to put the pseudo channel on the second strip.
    // Slot entries count channels from 1: with R = 2 the entry is 3, which is record index 2.
    p().display.strips.transformInSlot1 = true;
    p().display.strips.slotChannel[1] = static_cast<int>(p().file.R) + 1;
    p().selectedSlot = 1;
    // Next from the pseudo channel goes on to channel 1 (index 0).
    host.scriptDialog(
        Script("FIXEDCALBOX", {Type(kFixedHighValue, "100"), Type(kFixedLowValue, "-100"), Click(kNextButtonId),
                               Type(kFixedHighValue, "1"), Type(kFixedLowValue, "-1"), "OK"}));
    DoMenuCommand(p(), window, kCmdFixedCalibration);
    EXPECT_DOUBLE_EQ(Record(2).calSlope, 200.0 / 16384);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 2.0 / 16384);
    EXPECT_DOUBLE_EQ(Record(1).calSlope, kVoltSlope);
    const ui::ShownDialog& shown = host.dialogs().back();
    // The dialog ends on channel 1, where Previous would normally have nowhere to go. It stays
    // enabled here because the pseudo channel comes before channel 1 in the stepping order.
    EXPECT_TRUE(shown.final.at(kNextButtonId).enabled);
    EXPECT_TRUE(shown.final.at(kPreviousButtonId).enabled) << "Previous leads back to the pseudo channel";
  }
}

TEST_F(CalibrationCommands, RestoreAllEuAndTransferCalibrationFromTheMenu) {
  {
    Open();
    CalibrateFirstChannelInPsi();
    // Restore all EU: the input units, then back to the calibration.
    host.answerBox(ui::IDYES);
    DoMenuCommand(p(), window, kCmdRestoreAllEu);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    EXPECT_EQ(Tag(Record(0)), std::string("Volt\0\0", 6));
    host.answerBox(ui::IDYES);
    DoMenuCommand(p(), window, kCmdRestoreAllEu);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 200.0 / 16384);
    EXPECT_EQ(Tag(Record(0)), std::string("psi \0\0", 6));
    // Transfer from a calibration file chosen in the file dialog.
    CalibrationFileImage image;
    // Gives every entry its own slope, 0.25, 0.5 and so on, so that a transfer that mixed up the
    // channels would be noticed. Copying four bytes takes the null after "Amp" as well.
    for (unsigned i = 0; i < kCalibrationFileEntries; ++i) {
      std::memcpy(image.tags[i].data(), "Amp", 4);
      image.slopes[i] = 0.25 * (i + 1);
      image.intercepts[i] = -1;
    }
    const std::vector<std::uint8_t> bytes = image.bytes();
    std::ofstream("SOURCE.CAL", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 336);
    host.answerFileDialog("SOURCE.CAL");
    DoMenuCommand(p(), window, kCmdTransferCalibration);
    ASSERT_EQ(host.fileDialogs().size(), 1u);
    EXPECT_EQ(host.fileDialogs()[0].request.title, "Open Source Calibration or Data File");
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 0.25);
    EXPECT_DOUBLE_EQ(Record(1).calSlope, 0.5);
    EXPECT_DOUBLE_EQ(Record(1).calIntercept, -1);
    EXPECT_EQ(Tag(Record(1)), std::string("Amp\0\0\0", 6));
    // The count is still that of the two Restore all EU questions, which shows that the transfer
    // went through without a message of its own.
    EXPECT_EQ(BoxTexts().size(), 2u) << "the two questions of Restore all EU only";
  }
}

// Restore all EU puts the acquisition's input units in place of the calibration the file holds (a
// channel read in units of 0.5 per count): that is a calibration change like any other, and every
// road off the file that saves the calibration writes the volts into it; No Save leaves it as it
// was.
TEST_F(CalibrationCommands, RestoreAllEuReachesTheFileOnEveryRoadThatSavesTheCalibration) {
  // Differs from the volts slope, so the slope found on disk tells which calibration was written.
  // Both values are exact in binary, so plain equality is enough.
  constexpr double kStored = 0.5;
  enum class Road { saveCalNext, open, close, follow };
  const struct {
    const char* what;
    Road road;
    const char* prompt;  // the question asked on the road, nullptr when none
    int answer;          // its button
    double onDisk;       // channel 1's slope in RUN01.KVR afterwards
  } cases[] = {
      {"Save Cal, Open Next", Road::saveCalNext, nullptr, 0, kVoltSlope},
      {"Open, Save Calibration", Road::open, "SWFILEBOX", kSaveCalibration, kVoltSlope},
      {"Open, No Save", Road::open, "SWFILEBOX", kNoSave, kStored},
      {"close, Save Calibration", Road::close, "EXITSVBOX", kSaveCalibration, kVoltSlope},
      {"follow mode's next recording, Save Calibration", Road::follow, "SWFILEBOX", kSaveCalibration, kVoltSlope},
      {"follow mode's next recording, No Save", Road::follow, "SWFILEBOX", kNoSave, kStored},
  };
  // Does for RUN01.KVR what FileRecord(0) does for CAL.KVR: it reads the slope of the first
  // channel afresh from disk.
  const auto fileSlope = [] {
    std::ifstream in("RUN01.KVR", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ChannelRecord r{};
    std::memcpy(&r, bytes.data() + kTableOffset, sizeof r);
    return r.calSlope;
  };
  WriteParameterFile();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both recordings are rebuilt for every case, because a road that saves has changed RUN01.KVR.
    // The second starts later than the first and is named in AUTORCRD.INI, so it is the next
    // recording for follow mode.
    Fixture run = StepFixture(400);
    run.channelRecords = {FixtureChannel{kStored, 1}, FixtureChannel{kVoltSlope, 2}};
    Fixture next = StepFixture(300);
    next.startTime = run.startTime + 100;
    WriteFixture("RUN01.KVR", run);
    WriteFixture("RUN02.KVR", next);
    std::ofstream("AUTORCRD.INI", std::ios::binary) << "RUN02.KVR\r\n";
    ASSERT_NE(Start(c.road == Road::follow ? std::vector<std::string>{"-A", "RUN01.KVR"}
                                           : std::vector<std::string>{"RUN01.KVR"}),
              0u);
    p().closeQuestion = nullptr;  // the window's own question
    host.answerBox(ui::IDYES);
    DoMenuCommand(p(), window, kCmdRestoreAllEu);
    ASSERT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    // Counts the dialogs shown up to here, so that the check after the road sees only the question
    // that road asked.
    const std::size_t dialogs = host.dialogs().size();
    // A button the question does not offer is not pressed: the question then stays on the file.
    if (c.prompt) host.scriptDialog(Script(c.prompt, {Click(c.answer), "Cancel"}));
    switch (c.road) {
      case Road::saveCalNext: DoMenuCommand(p(), window, kCmdSaveCalOpenNext); break;
      case Road::open:
        host.answerFileDialog("RUN02.KVR");
        DoMenuCommand(p(), window, kCmdOpen);
        break;
      case Road::close: ui::SendMessage(window, ui::WM_CLOSE, 0, 0); break;
      case Road::follow:
        p().chainFlag = 0;
        DoMenuCommand(p(), window, kCmdAutoscrollRight);
        // Steps the clock by one scroll interval at a time and handles the messages that fall due,
        // until scrolling stops. The limit of 100 steps makes a scroll that never ends fail the
        // checks below instead of hanging the test.
        for (int i = 0; i < 100 && p().autoscroll != 0; ++i) {
          host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
          Pump();
        }
        break;
    }
    Pump();
    EXPECT_EQ(host.dialogs().size(), dialogs + (c.prompt ? 1 : 0)) << "the question is asked on the roads that have one";
    EXPECT_EQ(fileSlope(), c.onDisk);
    // When nothing may be saved, the slope alone is not enough: the whole file is compared byte
    // for byte with the one written at the start of the case.
    if (c.onDisk == kStored) {
      std::ifstream in("RUN01.KVR", std::ios::binary);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), FixtureBytes(run))
          << "No Save leaves the file as it was";
    }
    if (c.road == Road::close) {
      EXPECT_FALSE(ui::IsWindow(window)) << "the window closed";
      // The handle no longer names a window, so it is cleared, and the checks on the next file are
      // skipped because this road opens none.
      window = 0;
      continue;
    }
    // Follow mode waits before it opens the next recording, so the clock has to pass that wait
    // before the file name is checked.
    if (c.road == Road::follow) {
      host.advance(kFollowFirstWait);
      Pump();
    }
    EXPECT_TRUE(p().fileOpen && p().currentName.ends_with("RUN02.KVR")) << "the next file is open";
    // Each case starts its own window, so this one is destroyed and its last messages handled
    // before the next Start.
    ui::DestroyWindow(window);
    Pump();
  }
}

// What Restore all EU and the calibration dialogs left for one file does not follow the user to
// the next: there Restore all EU starts from that file's own records and gives them back exactly,
// and Save Cal finds nothing changed to write.
TEST_F(CalibrationCommands, TheNextFileStartsWithItsOwnCalibrationState) {
  // Leaves the first file in the converted state, with a calibration change pending and its own
  // records set aside for a second Restore all EU. All of this must be gone once the next file is
  // open.
  Open();
  CalibrateFirstChannelInPsi();
  host.answerBox(ui::IDYES);
  DoMenuCommand(p(), window, kCmdRestoreAllEu);
  ASSERT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);

  Fixture other;
  other.channels = 2;
  other.samples = RampSamples(2, 100);
  other.channelRecords = {FixtureChannel{0.5, 1}, FixtureChannel{0.25, 2}};
  const std::string fileBefore = FixtureBytes(other);
  WriteFixture("OTHER.KVR", other);
  ASSERT_EQ(OpenOrAskAgain(p(), window, "OTHER.KVR"), 1);
  // Copies the two channel records, 36 bytes each from byte 110, as they are just after the open.
  // The second Restore all EU must bring back exactly these bytes.
  const std::vector<std::uint8_t> records(p().file.image.begin() + 110, p().file.image.begin() + 110 + 2 * 36);
  EXPECT_FALSE(p().calibration.calibrationChanged);

  host.answerBox(ui::IDYES);
  DoMenuCommand(p(), window, kCmdRestoreAllEu);
  // The wording of the question shows which way the command will go. Had the state of the first
  // file carried over, this first use would have asked the opposite question, the one expected on
  // the second use below.
  EXPECT_EQ(LastBox(), "Do you want to change all Engineering Unit values back to acquisition input units?");
  EXPECT_EQ(Tag(Record(0)), std::string("Volt\0\0", 6));
  host.answerBox(ui::IDYES);
  DoMenuCommand(p(), window, kCmdRestoreAllEu);
  EXPECT_EQ(LastBox(), "Do you want to change all acquisition input units back to Engineering Unit values?");
  EXPECT_TRUE(std::equal(records.begin(), records.end(), p().file.image.begin() + 110))
      << "the file's own records back, not those of the file before";

  EXPECT_NE(SaveViewedCalibration(p()), 0);
  std::ifstream in("OTHER.KVR", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), fileBefore);
}

// Right after a file is opened no strip is selected: the two commands that act on every channel
// still run. On an older file Restore all EU gives each channel the volts of its own input range
// and gain text (5 V and 1 when they are not set).
TEST_F(CalibrationCommands, RestoreAllEuAndTransferNeedNoStripAndAnOlderFileKeepsEachChannelsRange) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture(400));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  // Builds a three-channel file with the older header. Each channel has a six-character gain text
  // from byte 1028 and a 16-bit input range in millivolts from byte 1124. The second gain is left
  // blank to exercise the default of 1.
  std::string b = OlderHeaderBytes(3, {}, RampSamples(3, 100));
  std::memcpy(&b[1028], "   10 ", 6);
  std::memcpy(&b[1028 + 6], "      ", 6);
  std::memcpy(&b[1028 + 12], "  2   ", 6);
  PutLe<std::int16_t>(b, 1124, 2500);
  PutLe<std::int16_t>(b, 1124 + 2, 10000);
  PutLe<std::int16_t>(b, 1124 + 4, 2048);
  WriteBytes("OLD.DAT", b);
  CloseDataFile(p());
  ASSERT_EQ(OpenDataFile(p(), "OLD.DAT"), 0);
  ASSERT_FALSE(p().file.newHeader);
  // The point of the test depends on this: no strip is selected, and unlike in Open none is chosen
  // by hand.
  ASSERT_EQ(p().selectedSlot, -1);
  // Range in volts divided by gain, over 8192 counts. The first channel has 2500 mV and gain 10,
  // so 0.25 V full scale; the second 10000 mV and a blank gain, so 10 V; the third 2048 mV and
  // gain 2, so 1.024 V.
  const double slopes[] = {2.5 / 10 / 8192, 10.0 / 8192, 2.048 / 2 / 8192};
  host.answerBox(ui::IDYES);
  DoMenuCommand(p(), window, kCmdRestoreAllEu);
  EXPECT_EQ(LastBox(), "Do you want to change all Engineering Unit values back to acquisition input units?");
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(Record(i).calSlope, slopes[i]);
    EXPECT_EQ(Tag(Record(i)), std::string("Volt\0\0", 6));
  }
  host.answerFileDialog("");
  DoMenuCommand(p(), window, kCmdTransferCalibration);
  // Only the appearance of the file dialog is checked: it shows that the command was not turned
  // away for want of a selected strip.
  EXPECT_EQ(host.fileDialogs().size(), 1u) << "Transfer asks for its source with no strip selected";
}

}  // namespace
}  // namespace kx::pb::test
