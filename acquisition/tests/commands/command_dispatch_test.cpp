// The command table and its dispatch through the scripted host: which dialog each command runs,
// the password guard, the current channel, the toggles with their menu checks, the ids without
// an entry, and the remote-mode rules.
#include "acquisition/commands/command_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/program/command_table.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "acquisition/view/program_scaling.h"
#include "common/parameter_block.h"
#include "common/parameter_file/access_password.h"
#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "common/password_prompt/password_prompt.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/menu.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

// Runs command ids through DispatchCommand against the rig's program state s and a scripted host
// that answers dialogs and message boxes. A test queues its scripts or answers first, because the
// dialog runs inside the dispatch call, and afterwards reads the recorded dialogs, the boxes, the
// menu checks and s. The host's record grows through a whole test, so tests compare against a
// count taken before the command. The CommandTable tests need none of this and call the table's
// functions directly.
class CommandDispatch : public ::testing::Test, public test::CalibrationRig {
 protected:
  CommandDispatch() : CalibrationRig(2) {
    // Four strips showing channels 0 to 3, the third selected.
    s.header.screenFormat = 1;
    s.header.slotsAndGrid = 1;
    s.header.stripCount = 4;
    for (std::uint8_t k = 0; k < 4; ++k) s.header.waveformChannels[k] = k;
    select(2);
    s.menu = ui::CreateMenu();
    // An id passed to checked() needs an item here, since a check mark is kept by the menu item. A
    // new toggle added to the tests below therefore needs its id in this list too.
    for (ui::UINT id : {kCmdBeepOnGap, kCmdAlarmOnTrigger, kCmdFrameRate, kCmdOpenNewFileOnFull,
                        kCmdRecordNextFileOnFull, kCmdWriteThrough, kCmdBroadcastSync, kCmdExitOnFull,
                        kCmdAllowRelativeCalibration, kCmdUsbOption1, kCmdUsbOption2, kCmdGridsEarly, kCmdFastScroll,
                        kCmdBeepOnFileFull, kCmdToolbar}) {
      ui::AppendMenu(s.menu, ui::MF_STRING, id, "item");
    }
  }
  ~CommandDispatch() override { ui::DestroyMenu(s.menu); }
  // Names come in the order of opening, and a dialog that reopened is listed once per opening.
  std::vector<std::string> dialogNames() const {
    std::vector<std::string> names;
    for (const auto& d : rig.host.dialogs()) names.push_back(d.name);
    return names;
  }
  // The state word can carry other bits besides the check, so only MF_CHECKED is tested.
  bool checked(ui::UINT id) const {
    return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }
  // The selected waveform shows channel c; none for a channel no waveform shows.
  void select(int c) {
    // FocusWaveform takes a position in the scan order, not a channel number, so the channel is
    // looked up first. A channel outside the scan, such as 7, ends up as -1, the same as asking
    // for no selection.
    const auto at = std::find(s.scanOrder.begin(), s.scanOrder.end(), static_cast<unsigned>(c));
    FocusWaveform(s, at == s.scanOrder.end() ? -1 : static_cast<int>(at - s.scanOrder.begin()));
  }
  // Puts the stored form of "abc" into the parameter block, which makes the guarded commands ask.
  // Until a test calls this, they open their dialogs without a password.
  void lock() {
    const auto stored = StoredPassword::fromEntry("abc").bytes();
    std::memcpy(s.parameterFile.block.accessPassword, stored.data(), stored.size());
  }
};

TEST_F(CommandDispatch, EachCommandRunsItsDialog) {
  struct Case {
    ui::UINT command;
    std::uint16_t flags;  // acquisitionFlags before the command
    const char* script;
    std::vector<std::string> dialogs;
  };
  // EU Settings stands here twice because the flag for relative calibration selects the dialog:
  // EUCALBOX without it, EURELCALBOX with it.
  const Case cases[] = {
      {kCmdLowCalibration, 0, "LOWCALBOX: Cancel", {"LOWCALBOX"}},
      {kCmdHighCalibration, 0, "HIGHCALBOX: Cancel", {"HIGHCALBOX"}},
      {kCmdFixedCalibration, 0, "FIXEDCALBOX: Cancel", {"FIXEDCALBOX"}},
      {kCmdEuSettings, 0, "EUCALBOX: Cancel", {"EUCALBOX"}},
      {kCmdEuSettings, AcquisitionFlag::allowRelativeCalibration, "EURELCALBOX: Cancel", {"EURELCALBOX"}},
      {kCmdChannelProperties, 0, "PROPERTIESBOX: Cancel", {"PROPERTIESBOX"}},
      {kCmdNewPassword, 0, "NEWPASSWDBOX: Cancel", {"NEWPASSWDBOX"}},
      {kCmdUserAnnotation, 0, "USERANNOBOX: Cancel", {"USERANNOBOX"}},
      {kCmdAbout, 0, "ABOUTBOX: OK", {"ABOUTBOX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The whole flag word is assigned, so the relative calibration bit of one row does not carry
    // over into the next.
    s.settings.acquisitionFlags = c.flags;
    rig.host.scriptDialog(c.script);
    // The host keeps the dialogs of earlier rows, so only those from this index on belong to the
    // current command. Comparing the whole list also catches an extra dialog opened before or
    // after the expected one.
    const std::size_t before = rig.host.dialogs().size();
    EXPECT_TRUE(DispatchCommand(s, 0, c.command));
    std::vector<std::string> shown;
    for (std::size_t i = before; i < rig.host.dialogs().size(); ++i) shown.push_back(rig.host.dialogs()[i].name);
    EXPECT_EQ(shown, c.dialogs);
  }
  EXPECT_TRUE(rig.host.boxes().empty());
}

TEST_F(CommandDispatch, GuardedCommandsStopWhenThePasswordIsRefused) {
  lock();
  for (ui::UINT command : {kCmdChannelSettings, kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration,
                           kCmdEuSettings, kCmdResetEu, kCmdNewPassword}) {
    SCOPED_TRACE(command);
    rig.host.scriptDialog(Script("PASSWORDBOX", {Type(kPasswordEdit, "wrong"), "OK"}));
    // The result stays true after a refusal: it says that the id was recognised, not that the
    // command did its work.
    EXPECT_TRUE(DispatchCommand(s, 0, command));
    EXPECT_EQ(rig.host.dialogs().back().name, "PASSWORDBOX");
  }
  // Seven commands with one password dialog each make 7. A command that went on after the refusal
  // would have added its own dialog.
  EXPECT_EQ(rig.host.dialogs().size(), 7u) << "no command ran past a refused password";
  EXPECT_TRUE(rig.host.boxes().empty()) << "Reset EU asked nothing after the refusal";

  // Typing "ABC" opens what "abc" locked, so case does not matter. The two scripts are used in the
  // order queued: first the password, then the calibration dialog that it lets through.
  rig.host.scriptDialog(Script("PASSWORDBOX", {Type(kPasswordEdit, "ABC"), "OK"}));
  rig.host.scriptDialog("LOWCALBOX: Cancel");
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdLowCalibration));
  EXPECT_EQ(rig.host.dialogs().back().name, "LOWCALBOX");

  const std::size_t before = rig.host.dialogs().size();
  rig.host.scriptDialog("PROPERTIESBOX: Cancel");
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdChannelProperties));
  EXPECT_EQ(rig.host.dialogs().size(), before + 1) << "Channel Properties asks for no password";

  // Without a current channel the calibration commands do nothing, not even ask; Channel
  // Settings asks first, New Password needs no channel.
  select(-1);
  struct Case {
    ui::UINT command;
    bool asks;
  };
  // The rows pin the order of the two checks. The calibration commands and Reset EU look for a
  // channel before asking for the password; Channel Settings asks first and then finds no channel.
  const Case cases[] = {{kCmdLowCalibration, false},  {kCmdHighCalibration, false}, {kCmdFixedCalibration, false},
                        {kCmdEuSettings, false},      {kCmdResetEu, false},         {kCmdChannelSettings, true},
                        {kCmdNewPassword, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::size_t shown = rig.host.dialogs().size();
    if (c.asks) rig.host.scriptDialog("PASSWORDBOX: Cancel");
    EXPECT_TRUE(DispatchCommand(s, 0, c.command));
    // Ten dialogs have been shown when the loop starts: seven refusals, the password with its
    // calibration, and Channel Properties. The first five rows leave it at 10, Channel Settings
    // makes it 11 and New Password 12.
    EXPECT_EQ(rig.host.dialogs().size(), shown + (c.asks ? 1 : 0));
  }
}

TEST_F(CommandDispatch, PerChannelDialogsFollowTheChannelTheyName) {
  // Next closes the dialog and the command opens it again for the following channel, so one
  // dispatch uses up two scripts. The current channel moves from 2 to 3 on the way.
  rig.host.scriptDialog(Script("FIXEDCALBOX", {Click(kNextButton)}));
  rig.host.scriptDialog("FIXEDCALBOX: Cancel");
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdFixedCalibration));
  EXPECT_EQ(dialogNames(), (std::vector<std::string>{"FIXEDCALBOX", "FIXEDCALBOX"}));
  EXPECT_EQ(s.calibration.currentChannel, 3) << "the dialog reopened for the next enabled channel";

  for (int none : {-1, 7}) {  // no channel; a channel that is not enabled
    SCOPED_TRACE(none);
    select(none);
    // No script or answer is queued for these commands, since each has to return before it opens a
    // dialog or asks a question.
    for (ui::UINT command : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu,
                             kCmdChannelProperties}) {
      EXPECT_TRUE(DispatchCommand(s, 0, command));
    }
  }
  EXPECT_EQ(rig.host.dialogs().size(), 2u) << "without a current channel nothing opens";
  EXPECT_TRUE(rig.host.boxes().empty());
}

// A stepping dialog that ended on another channel leaves the selection as it was: the next
// calibration command works on the selected waveform's channel, not on the last one stepped to.
TEST_F(CommandDispatch, ACalibrationAfterASteppedDialogTakesTheSelectedWaveformsChannel) {
  rig.host.scriptDialog(Script("FIXEDCALBOX", {Click(kNextButton)}));
  rig.host.scriptDialog("FIXEDCALBOX: Cancel");
  ASSERT_TRUE(DispatchCommand(s, 0, kCmdFixedCalibration));
  // Channel numbers count from 0, so this is the record of the fourth strip, where the dialog
  // ended. It is compared byte for byte after each command, which shows a change to any field.
  const ChannelRecord third = s.channels[3];
  for (ui::UINT command : {kCmdLowCalibration, kCmdResetEu}) {
    SCOPED_TRACE(command);
    // 0.5 is a marker that neither command produces: Low Calibration with 2 at count 0 gives an
    // intercept of 2, and a reset gives 0. It is set again on each pass because the command before
    // has overwritten it.
    s.channels[2].calIntercept = 0.5;
    if (command == kCmdLowCalibration) {
      rig.host.scriptDialog(Script("LOWCALBOX", {Type(kLowValue, "2"), "OK"}));
    } else {
      // Reset EU asks through a message box and not a dialog, so its answer is queued separately.
      rig.host.answerBox(ui::IDYES);
    }
    ASSERT_TRUE(DispatchCommand(s, 0, command));
    EXPECT_NE(s.channels[2].calIntercept, 0.5) << "the selected waveform's channel took the calibration";
    EXPECT_EQ(std::memcmp(&s.channels[3], &third, sizeof third), 0) << "the channel stepped to is left alone";
  }

  // The other per-channel dialogs open on the selected waveform's channel (the third) as well:
  // its number in the channel field, or a Next button, which the last enabled channel has not.
  struct Opened {
    // Each row names one control whose opening value tells the selected channel from the one
    // stepped to, and the test to apply to it.
    ui::UINT command;
    const char* dialog;
    int control;
    std::function<bool(const ui::ControlValue&)> onTheThird;
  };
  // The dialogs show channel numbers from 1, so channel 2 reads "3"; the channel stepped to would
  // read "4".
  const auto showsThree = [](const ui::ControlValue& v) { return v.text == "3"; };
  // Next is disabled on the last enabled channel, 3. An enabled button therefore means that the
  // dialog opened on an earlier one.
  const auto canStepOn = [](const ui::ControlValue& v) { return v.enabled; };
  const std::vector<Opened> opened = {
      {kCmdChannelSettings, "GAINBOX", kNextButton, canStepOn},
      {kCmdChannelProperties, "PROPERTIESBOX", kNextButton, canStepOn},
      {kCmdUserAnnotation, "USERANNOBOX", kAnnotationChannelEdit, showsThree},
      {kCmdFrequency, "FREQBOX", kFreqChannel, showsThree},
  };
  for (const Opened& o : opened) {
    SCOPED_TRACE(o.dialog);
    // This is set for each row, because a command may move the current channel itself and the next
    // row would then start from the right channel by chance.
    s.calibration.currentChannel = 3;  // where an earlier stepping dialog ended
    rig.host.scriptDialog(std::string(o.dialog) + ": Cancel");
    ASSERT_TRUE(DispatchCommand(s, 0, o.command));
    // This must hold before the control is looked up: at() throws if another dialog, without that
    // control, came last.
    ASSERT_EQ(rig.host.dialogs().back().name, o.dialog);
    EXPECT_TRUE(o.onTheThird(rig.host.dialogs().back().initial.at(o.control)));
  }
}

TEST_F(CommandDispatch, TogglesFlipTheirSwitchAndCheckTheirItem) {
  using S = AcquisitionSwitches;
  // A toggle lives in one of two places: a member of the switches, with flag 0, or a bit of
  // acquisitionFlags, with a null option.
  struct Case {
    ui::UINT command;
    bool S::*option;
    std::uint16_t flag;
  };
  const Case cases[] = {
      {kCmdFastScroll, &S::fastScroll, 0},
      {kCmdOpenNewFileOnFull, &S::openNewFileOnFull, 0},
      {kCmdBeepOnFileFull, &S::beepOnFileFull, 0},
      {kCmdBeepOnGap, &S::beepOnGap, 0},
      {kCmdFrameRate, &S::frameRate, 0},
      {kCmdRecordNextFileOnFull, &S::recordNextFileOnFull, 0},
      {kCmdAlarmOnTrigger, &S::alarmOnTrigger, 0},
      {kCmdExitOnFull, nullptr, 0x0004},
      {kCmdBroadcastSync, nullptr, 0x0008},
      {kCmdWriteThrough, nullptr, 0x0010},
      {kCmdAllowRelativeCalibration, nullptr, 0x0100},
      {kCmdGridsEarly, nullptr, 0x0800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const AcquisitionSettings before = s.settings;
    auto on = [&] { return c.option ? s.settings.switches.*c.option : (s.settings.acquisitionFlags & c.flag) != 0; };
    EXPECT_TRUE(DispatchCommand(s, 0, c.command));
    EXPECT_TRUE(on());
    EXPECT_TRUE(checked(c.command));
    // Takes the toggled switch out of a copy of the new settings; what is left must equal the
    // settings before. For Write Through the flags go from 0 to 0x0010, and clearing 0x0010 gives
    // 0 again. Rows with an option have flag 0, so the mask clears nothing. This relies on the
    // switch being off at the start.
    AcquisitionSettings only = s.settings;
    if (c.option) only.switches.*c.option = false;
    only.acquisitionFlags = static_cast<std::uint16_t>(only.acquisitionFlags & ~c.flag);
    EXPECT_EQ(only.switches.toByte(), before.switches.toByte()) << "no other switch moved";
    EXPECT_EQ(only.acquisitionFlags, before.acquisitionFlags);
    // The second dispatch checks the way back and also returns the settings to their start for the
    // next row.
    EXPECT_TRUE(DispatchCommand(s, 0, c.command));
    EXPECT_FALSE(on());
    EXPECT_FALSE(checked(c.command));
  }
}

TEST_F(CommandDispatch, UsbCountTogglesNeedAUsbTextListDevice) {
  for (ui::UINT command : {kCmdUsbOption1, kCmdUsbOption2}) {
    // The rig's device is not of that kind. The command still counts as handled, but neither the
    // flags nor the menu item changes.
    EXPECT_TRUE(DispatchCommand(s, 0, command));
    EXPECT_EQ(s.settings.acquisitionFlags, 0) << command;
    EXPECT_FALSE(checked(command));
  }
}

TEST_F(CommandDispatch, AllowingRelativeCalibrationForgetsEveryChannelsPoints) {
  // Channel 2 is the selected one, while 255 is shown by no strip: the clearing has to reach
  // beyond the channels in view.
  for (unsigned c : {0u, 2u, 255u}) {
    s.calibration.points[c].lowCount = 100;
    s.calibration.points[c].highCount = 900;
    s.calibration.points[c].previousSlope = 0.5;
    s.calibration.points[c].previousIntercept = 1;
  }
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdAllowRelativeCalibration));
  for (unsigned c : {0u, 2u, 255u}) {
    EXPECT_FALSE(s.calibration.points[c].lowSet());
    EXPECT_FALSE(s.calibration.points[c].highSet());
    EXPECT_EQ(s.calibration.points[c].previousSlope, 0);
  }
}

// The header the program publishes is what the XY viewer and a linked playback turn samples into
// engineering units with: after each calibration command it holds the line the user entered (and
// its unit) for the calibrated channel, not the line the channel had before.
std::vector<std::uint8_t> lastPublished;

TEST_F(CommandDispatch, ACalibrationReachesThePublishedHeaderAtOnce) {
  s.driver.set_acq_header = [](const void* p, std::uint32_t n) -> std::uint32_t {
    const auto* b = static_cast<const std::uint8_t*>(p);
    lastPublished.assign(b, b + n);
    return 0;
  };
  struct Case {
    const char* name;
    ui::UINT command;
    std::string script;  // none: Reset EU's question answered Yes
    double slope, intercept;
    const char* tag;
  };
  // Channel 2, a 5 V bipolar input (10 / 16384 V a count) calibrated in psi; its newest sample is
  // count 0.
  ChannelRecord& r = s.channels[2];
  // The starting line, slope 0.01 and intercept 3, differs from every row's result, so a header
  // published before the calibration took effect would be noticed.
  r.calSlope = 0.01;
  r.calIntercept = 3;
  std::memcpy(r.unitTag, "psi \0", 6);
  // The rows build on each other and must keep their order. Low keeps the slope and moves the
  // intercept to 2. High takes 2.5 V as 2.5 / (10 / 16384) = 4096 counts, so the slope is (10 - 2)
  // / 4096. Fixed spreads 5 to -3 over all 16384 counts, with the middle, 1, at count 0. EU puts 0
  // at count 0 and 100 at 8192 counts, or 5 V. Reset returns to plain volts.
  const Case cases[] = {
      {"Low: 2 at count 0", kCmdLowCalibration, Script("LOWCALBOX", {Type(kLowValue, "2"), "OK"}), 0.01, 2, "psi "},
      {"High: 10 at 2.5 V", kCmdHighCalibration,
       Script("HIGHCAL2BOX", {Type(kHighLevel, "2.5"), Type(kHighValue, "10"), "OK"}), 8.0 / 4096, 2, "psi "},
      {"Fixed: 5 and -3 kPa", kCmdFixedCalibration,
       Script("FIXEDCALBOX", {Type(kFixedHighValue, "5"), Type(kFixedLowValue, "-3"), Type(kFixedTag, "kPa"), "OK"}),
       8.0 / 16384, 1, "kPa "},
      {"EU: 0 to 100 psi", kCmdEuSettings,
       Script("EUCALBOX", {Type(kHighValue, "100"), Type(kLowValue, "0"), Type(kHighTag, "psi"), "OK"}), 100.0 / 8192,
       0, "psi "},
      {"Reset EU", kCmdResetEu, "", 10.0 / 16384, 0, "Volt"},
  };
  // With a first header in place, a command that publishes nothing fails on the old values and not
  // merely on an empty buffer.
  PublishFileHeader(s);  // the header as published at the start
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.command == kCmdResetEu) {
      rig.host.answerBox(ui::IDYES);
    } else {
      rig.host.scriptDialog(c.script);
    }
    ASSERT_TRUE(DispatchCommand(s, 0, c.command));
    ChannelRecord published;
    // The channel records follow the file header in scan order, so the selected channel's record
    // lies behind two others.
    const std::size_t at = sizeof(DataFileHeader) + 2 * sizeof(ChannelRecord);  // scan position 2
    // Guards the copy below, which would otherwise read past the end of a short header.
    ASSERT_GE(lastPublished.size(), at + sizeof published);
    std::memcpy(&published, lastPublished.data() + at, sizeof published);
    EXPECT_DOUBLE_EQ(published.calSlope, c.slope);
    EXPECT_DOUBLE_EQ(published.calIntercept, c.intercept);
    EXPECT_EQ(std::string(published.unitTag, 4), c.tag);
  }
  EXPECT_EQ(newBoxes().size(), 1u) << "only Reset EU's question";
}

// The toolbar's end unchecks its item and turns its option off (the saved set-up's byte 944 does
// not start it at the next start).
TEST_F(CommandDispatch, ToolbarEndUnchecksItsItemAndUnknownIdsAreLeftToTheCaller) {
  // The state of a running toolbar is set by hand, so that no program has to be started for this
  // test.
  s.toolbarOn = true;
  s.settings.switches.zezaDod = true;
  ui::CheckMenuItem(s.menu, kCmdToolbar, ui::MF_BYCOMMAND | ui::MF_CHECKED);
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdToolbarEnded));
  EXPECT_FALSE(s.toolbarOn);
  EXPECT_FALSE(checked(kCmdToolbar));
  EXPECT_EQ(s.settings.switches.toByte() & AcquisitionOption::zezaDod, 0);
  // False tells the caller that the id has no entry here, unlike a command that was recognised but
  // refused, which returns true.
  for (ui::UINT command : {236u, 240u, kCmdToolbarClose, kCmdLastMenuCommand}) {
    EXPECT_FALSE(DispatchCommand(s, 0, command)) << command;
  }
  EXPECT_TRUE(rig.host.dialogs().empty());
}

TEST_F(CommandDispatch, SaveDefaultSetupWritesTheSwitchesAsTheyAreNow) {
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  auto image = kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 50000);
  kx::test::writeBytes(path, image);
  s.parameterFile.path = path;
  // The block in memory and the settings taken from it must match the file at the start. Otherwise
  // the save would show differences that the two toggles did not make.
  std::memcpy(&s.parameterFile.block, image.data(), sizeof s.parameterFile.block);
  s.settings.switches = AcquisitionSwitches::fromByte(image[944]);
  // The flag word is stored low byte first, so byte 957 supplies the upper eight bits.
  s.settings.acquisitionFlags = static_cast<std::uint16_t>(image[956] | image[957] << 8);

  ASSERT_TRUE(DispatchCommand(s, 0, kCmdBeepOnGap));  // Beep on Gap: bit 3 of word 944
  ASSERT_TRUE(DispatchCommand(s, 0, kCmdWriteThrough));  // Write Through: bit 4 of word 956
  EXPECT_EQ(kx::test::readBytes(path)[944], image[944]) << "a toggle stores nothing by itself";
  ASSERT_TRUE(DispatchCommand(s, 0, kCmdSaveDefaultSetup));
  const auto saved = kx::test::readBytes(path);
  // The expected byte is made with XOR because a toggle flips the bit whichever way the image had
  // it; 0x08 is bit 3.
  EXPECT_EQ(saved[944], image[944] ^ 0x08);
  EXPECT_EQ(saved[945], image[945]) << "the high byte of the option word is kept";
  EXPECT_EQ(saved[956], image[956] ^ 0x10);
  EXPECT_TRUE(rig.host.boxes().empty());

  // A save to a file that does not exist is reported in a box with the path, and the command still
  // counts as handled.
  s.parameterFile.path = folder / "GONE.BIN";
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdSaveDefaultSetup));
  EXPECT_EQ(newBoxes(), std::vector<std::string>{"Cannot open " + (folder / "GONE.BIN") + "."});
}

TEST(CommandTable, NewestScanCountIsTheLastWholeScansSample) {
  // Three channels; counts are stored shifted past the two flag bits.
  std::vector<std::int16_t> ring(9);
  // Both flag bits are set to show that they are dropped: sample 0 is stored as 100 * 4 + 3 = 403
  // and must read as 100.
  for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<std::int16_t>((100 + i) << 2 | 3);
  // A negative count has to keep its sign: -5 is stored as -20 | 1 = -19, which an arithmetic
  // shift by two turns back into -5.
  ring[7] = static_cast<std::int16_t>(-5 << 2 | 1);
  struct Case {
    unsigned writeIndex, position;
    int count;
  };
  // The newest whole scan starts three samples before the write index. Index 6 with position 0
  // reads sample 3, count 103. Index 9 with position 1 reads sample 7, the -5, and index 0 gives
  // the same because it wraps to 9. Position 3 lies outside a scan of three channels and gives 0.
  const Case cases[] = {
      {6, 0, 103}, {6, 2, 105}, {9, 1, -5}, {0, 1, -5},  // the ring's end is its start
      {3, 0, 100}, {3, 2, 102},                           // the newest scan is the ring's first
      {6, 3, 0},                                          // not in the scan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.writeIndex << " " << c.position);
    EXPECT_EQ(NewestScanCount(ring, c.writeIndex, 3, c.position), c.count);
  }
  // An empty ring and a scan of no channels both give count 0.
  EXPECT_EQ(NewestScanCount({}, 0, 3, 0), 0);
  EXPECT_EQ(NewestScanCount(ring, 6, 0, 0), 0);
}

// Low Calibration offers the channel's newest sample from the ring as the calibrator's level.
TEST_F(CommandDispatch, CalibrationPointsTakeTheChannelsNewestSample) {
  s.device.instanceCode = test::ProcessInstanceCode();
  s.device.isEthernet = true;
  s.device.letters = ClassifyDeviceLetter('G');
  // The handshake is built from the instance code and the buffers from pointers to the device,
  // handshake and driver, so these steps must keep their order.
  s.handshake.emplace(s.device.instanceCode);
  BufferEnvironment env;
  env.device = &s.device;
  env.handshake = &*s.handshake;
  env.driver = &s.driver;
  s.buffers.emplace(env);
  DiskBufferSettings disk;
  disk.screenWidth = 4;
  // The control block and the ring are used right below, so the test cannot go on if creating the
  // buffer failed.
  ASSERT_EQ(s.buffers->createDiskBuffer(disk), 0);
  AcquisitionControlBlock& cb = *s.controlBlock();
  cb.scanChannels = 4;
  // Twelve samples hold exactly three scans of four channels.
  cb.ringSamples = 12;
  for (unsigned scan = 0; scan < 3; ++scan) {
    // Each value names its own place: scan 2, channel 2 holds 2 * 1000 + 2 * 10 = 2020. The shift
    // leaves the two flag bits clear.
    for (unsigned c = 0; c < 4; ++c) s.buffers->ring()[scan * 4 + c] = static_cast<std::int16_t>((scan * 1000 + c * 10) << 2);
  }
  cb.writeIndex = 0;  // three scans written, the ring full

  for (ui::UINT command : {kCmdLowCalibration, kCmdHighCalibration}) {
    SCOPED_TRACE(command);
    // Cleared for each command, so that the second cannot pass on the value left by the first.
    s.calibration.calibrationSampleCount = 0;
    // Cancel is enough here, because the sample is taken even when no calibration is entered.
    rig.host.scriptDialog(command == kCmdLowCalibration ? "LOWCALBOX: Cancel" : "HIGHCALBOX: Cancel");
    EXPECT_TRUE(DispatchCommand(s, 0, command));
    EXPECT_EQ(s.calibration.calibrationSampleCount, 2020) << "channel 2's sample of the third scan";
  }
  // The buffers were made with pointers to members of s, so they are released while those members
  // still exist.
  s.buffers.reset();
}

TEST(CommandTable, RemoteModes) {
  struct Case {
    RemoteModes before;
    ui::UINT command;
    bool exclusive;
    RemoteModes after;
  };
  // In each pair events come first, 1 for plus and 2 for minus, then storage, where 2 stands for
  // Storage 0. Repeating a command turns its mode off, as {0, 2} with Storage 0 gives {0, 0}. With
  // exclusive set, turning a mode on clears the other kind, {2, 0} to {0, 2}, but turning one off
  // leaves the other alone, {1, 1} to {0, 1}.
  const Case cases[] = {
      {{0, 0}, kCmdRemoteEventsPlus, false, {1, 0}}, {{0, 0}, kCmdRemoteEventsMinus, false, {2, 0}},
      {{1, 0}, kCmdRemoteEventsPlus, false, {0, 0}}, {{1, 0}, kCmdRemoteEventsMinus, false, {2, 0}},
      {{0, 0}, kCmdRemoteStorage1, false, {0, 1}},   {{0, 2}, kCmdRemoteStorage0, false, {0, 0}},
      {{0, 1}, kCmdRemoteEventsPlus, true, {1, 0}},  {{0, 1}, kCmdRemoteEventsPlus, false, {1, 1}},
      {{2, 0}, kCmdRemoteStorage0, true, {0, 2}},    {{1, 1}, kCmdRemoteEventsPlus, true, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(NextRemoteModes(c.before, c.command, c.exclusive), c.after);
  }
  EXPECT_TRUE(InsertMarkGrayed(NextRemoteModes({0, 1}, kCmdRemoteEventsPlus, true)))
      << "events on: Insert Mark stays grayed";
  EXPECT_FALSE(InsertMarkGrayed({0, 0}));
}

TEST(CommandTable, AcceleratorsNameDistinctKeysAndTheCalibrationCommands) {
  const auto table = CommandAccelerators();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Starting at i + 1 compares each pair once and no entry with itself. The same key under
    // different fVirt bits, such as with another modifier, counts as distinct.
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      EXPECT_FALSE(table[i].fVirt == table[j].fVirt && table[i].key == table[j].key) << table[i].cmd;
    }
  }
  for (ui::UINT command : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings}) {
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const ui::ACCEL& a) { return a.cmd == command; }))
        << command << " has no menu item: only its key reaches it";
  }
}

}  // namespace
}  // namespace kx::acq
