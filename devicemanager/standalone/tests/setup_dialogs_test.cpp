// The Stand-alone Setup dialog and its sub-dialogs on the scripted host, against a simulated
// logger: settings sets loaded, deleted and saved; Channel Settings from a right click; Remote
// Options written at once; the rate dialog and its warning; the clock; the service controls.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/logger/channel_settings.h"
#include "devicemanager/logger/sample_rate.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "devicemanager/standalone/tests/standalone_fixture.h"
#include "platform/file.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"

namespace kx::dm::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

class SetupDialogs : public StandaloneFixture {
 protected:
  std::string fileText() const {
    std::ifstream in(setup_.settingsFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The dialog's controls as it closed.
  const std::map<int, ui::ControlValue>& finalForm() const {
    for (auto it = host_.dialogs().rbegin(); it != host_.dialogs().rend(); ++it)
      if (it->name == kConfigFormTemplate) return it->final;
    throw std::runtime_error("the dialog was not shown");
  }
  void rightClick(int boxId) {
    host_.queueAction([this, boxId] {
      const ui::HWND box = ui::GetDlgItem(form_.window(), boxId);
      host_.mouse(box, ui::WM_RBUTTONDOWN, 2, 2, ui::MK_RBUTTON);
      host_.mouse(box, ui::WM_RBUTTONUP, 2, 2);
    });
  }
  // Opens the dialog, loads the first set of the list and configures the instrument with it.
  void loadFirstSetAndConfigure() {
    expectOpening();
    post(form_, kLoadSettings);
    host_.scriptDialog(Script(kLoadSettingsTemplate, {Pick(kSettingsList, 0), "OK"}));
    post(form_, kConfigure);
    host_.answerBox(ui::IDOK);
    form_.Run(0);
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const ui::ShownBox& b : host_.boxes()) texts.push_back(b.request.text);
    return texts;
  }

  ConfigForm form_{setup_, state_, *transport_, queries_, entry_};
};

TEST_F(SetupDialogs, LoadListsTheSetsAndLoadsTheChosenOne) {
  serialLogger(kModel913);
  KX_913 lab;
  lab.channel(2).enabled = false;
  WriteSettingsSection(KX_913{}, kLastConfiguredSet, setup_.settingsFile);
  WriteSettingsSection(lab, "Lab", setup_.settingsFile);
  KX_913 field;
  field.sampleRate = 100;
  for (int c = 2; c <= 16; ++c) field.channel(c).enabled = false;
  WriteSettingsSection(field, "Field", setup_.settingsFile);

  expectOpening();
  post(form_, kLoadSettings);
  host_.scriptDialog(Script(kLoadSettingsTemplate, {Pick(kSettingsList, 1), "OK"}));  // "Lab", "Field"
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(setup_.currentSetName, "Field");
  EXPECT_EQ(setup_.config.channelCount, 1);
  EXPECT_FALSE(setup_.changed);
  const auto& controls = finalForm();
  EXPECT_EQ(controls.at(kDescriptionLabel).text, "Settings Description: Field");
  EXPECT_EQ(controls.at(kThroughputLabel).text, "100 Hz");
  EXPECT_EQ(controls.at(kPlusBox).check, ui::BST_CHECKED);
  EXPECT_EQ(controls.at(kPlusBox + 1).check, ui::BST_UNCHECKED);
}

TEST_F(SetupDialogs, TheSetInUseAndDefaultAreNotDeleted) {
  serialLogger(kModel913);
  WriteSettingsSection(KX_913{}, "Default", setup_.settingsFile);
  WriteSettingsSection(KX_913{}, "Lab", setup_.settingsFile);
  const std::string before = fileText();

  expectOpening();
  post(form_, kLoadSettings);
  host_.scriptDialog(Script(kLoadSettingsTemplate, {Pick(kSettingsList, 1), "OK"}));  // "Default", "Lab"
  post(form_, kLoadSettings);
  host_.scriptDialog(Script(kLoadSettingsTemplate, {Pick(kSettingsList, 1), Click(kSettingsDelete), Pick(kSettingsList, 0),
                                                    Click(kSettingsDelete), "Cancel"}));
  host_.answerBox(ui::IDOK);
  host_.answerBox(ui::IDOK);
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(boxTexts(), (std::vector<std::string>{kSettingsInUse, kDefaultNotDeleted}));
  EXPECT_EQ(fileText(), before);
}

// Delete erases the chosen set and closes the list; a file that cannot be rewritten keeps the set,
// and the user is told so with the list still open, the set in it.
TEST_F(SetupDialogs, ADeleteIsReportedUnlessTheFileNoLongerHoldsTheSet) {
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "the file cannot be rewritten" : "the file takes the change");
    serialLogger(kModel913);
    std::filesystem::remove(plat::ProfilePath(setup_.settingsFile));
    WriteSettingsSection(KX_913{}, "Lab", setup_.settingsFile);
    WriteSettingsSection(KX_913{}, "Field", setup_.settingsFile);
    const std::string path = plat::ProfilePath(setup_.settingsFile);
    const std::string blocker = path + ".new";  // where the rewrite puts its new copy
    if (blocked) { ASSERT_TRUE(plat::CreateDirectory(blocker)); }
    const std::size_t boxes = host_.boxes().size();

    expectOpening();
    post(form_, kLoadSettings);
    // "Lab", "Field": Delete on "Field"; a list still open after it is cancelled.
    std::vector<std::string> steps = {Pick(kSettingsList, 1), Click(kSettingsDelete)};
    if (blocked) steps.push_back("Cancel");
    host_.scriptDialog(Script(kLoadSettingsTemplate, steps));
    post(form_, ui::IDCANCEL);
    form_.Run(0);

    EXPECT_EQ(LoadableSets(setup_.settingsFile),
              blocked ? (std::vector<std::string>{"Lab", "Field"}) : std::vector<std::string>{"Lab"});
    std::vector<std::string> shown;
    for (std::size_t i = boxes; i < host_.boxes().size(); ++i) shown.push_back(host_.boxes()[i].request.text);
    EXPECT_EQ(shown, blocked ? std::vector<std::string>{CannotWriteText(setup_.settingsFile)} : std::vector<std::string>{});
    std::filesystem::remove(blocker);
  }
}

TEST_F(SetupDialogs, SaveAsRefusesTheReservedNamesAndSavesANewOne) {
  serialLogger(kModel913);
  WriteSettingsSection(KX_913{}, "Lab", setup_.settingsFile);

  expectOpening();
  post(form_, kSaveSettingsAs);
  host_.scriptDialog(Script(kSaveSettingsTemplate, {Click(kSettingsNew), Click(kSettingsNew), Click(kSettingsNew)}));
  host_.scriptDialog(Script(kInputQueryTemplate, {Expect(kInputQueryEdit, "New Settings"), Type(kInputQueryEdit, "Last Configured"), "OK"}));
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "Default"), "OK"}));
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "  Bench  "), "OK"}));
  host_.answerBox(ui::IDOK);
  host_.answerBox(ui::IDOK);
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(boxTexts(), (std::vector<std::string>{kLastConfiguredReserved, kDefaultNotModified}));
  EXPECT_EQ(setup_.currentSetName, "Bench");
  EXPECT_EQ(finalForm().at(kDescriptionLabel).text, "Settings Description: Bench");
  EXPECT_NE(fileText().find("[Bench]"), std::string::npos);
  EXPECT_EQ(fileText().find("[Default]"), std::string::npos);
}

// A settings file that cannot be rewritten: each way of saving a set tells the user it was not
// stored, the list stays open, and the dialog does not take the name of a set that is not there.
TEST_F(SetupDialogs, ASetTheFileCannotTakeIsReportedAndItsNameNotTaken) {
  serialLogger(kModel913);
  WriteSettingsSection(KX_913{}, "Lab", setup_.settingsFile);
  const std::string before = fileText();
  const std::string path = plat::ProfilePath(setup_.settingsFile);
  // A folder where the rewrite puts its new copy of the file makes every rewrite fail.
  const std::string blocker = path + ".new";
  ASSERT_TRUE(plat::CreateDirectory(blocker));

  expectOpening();
  post(form_, kSaveSettingsAs);  // under a new name
  host_.scriptDialog(Script(kSaveSettingsTemplate, {Click(kSettingsNew), "Cancel"}));
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "Bench"), "OK"}));
  post(form_, kSaveSettingsAs);  // over "Lab"
  host_.scriptDialog(Script(kSaveSettingsTemplate, {"OK", "Cancel"}));
  post(form_, kSaveSettings);  // the set in use
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(boxTexts(), std::vector<std::string>(3, "Cannot write " + path + "."));
  EXPECT_EQ(setup_.currentSetName, kLastConfiguredSet);
  EXPECT_EQ(finalForm().at(kDescriptionLabel).text, "Settings Description: Last Configured");
  EXPECT_EQ(fileText(), before);
  std::filesystem::remove(blocker);
}

// "Configure Instrument" keeps what it writes as the set "Last Configured", which the next opening
// shows: when the file cannot take it the instrument is still configured as the user chose, and
// the user is told that the set shown next time is not this one.
TEST_F(SetupDialogs, AConfigurationTheSettingsFileCannotKeepIsReported) {
  SerialUnit& unit = serialLogger(kModel913);
  KX_913 two;  // channels 1 and 2
  for (int c = 3; c <= 16; ++c) two.channel(c).enabled = false;
  WriteSettingsSection(two, kLastConfiguredSet, setup_.settingsFile);
  const std::string before = fileText();
  const std::string path = plat::ProfilePath(setup_.settingsFile);
  const std::string blocker = path + ".new";
  ASSERT_TRUE(plat::CreateDirectory(blocker));

  expectOpening();
  host_.queueAction([this] { ui::UserClick(ui::GetDlgItem(form_.window(), kPlusBox + 1)); });  // channel 2 off
  post(form_, kConfigure);
  host_.answerBox(ui::IDOK);
  host_.answerBox(ui::IDOK);
  form_.Run(0);

  EXPECT_EQ(memory(unit)[0x05F1], 1) << "the instrument records the one channel left";
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Cannot write " + path + ".",
                                                  "The " + entry_.modelName + " has been successfully configured."}));
  EXPECT_EQ(fileText(), before);
  std::filesystem::remove(blocker);
}

TEST_F(SetupDialogs, ChannelSettingsFromARightClickCalibrateTheChannel) {
  SerialUnit& unit = serialLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x060D] = 1; return 0; });
  expectOpening();
  rightClick(kPlusBox + 2);  // channel 3
  host_.scriptDialog(Script(kChannelSettingsTemplate,
                            {Expect(kLowVolts, "0"), Expect(kHighVolts, "10"), Expect(kLowValue, "0"), Expect(kHighValue, "10"),
                             Pick(kRangeList, 1), Type(kLowValue, "0"), Type(kHighValue, "100"), Type(kHighVolts, "5"),
                             Type(kUnitsEdit, "degC"), "OK"}));
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  const Daq_Channel& ch = setup_.config.channel(3);
  EXPECT_EQ(setup_.config.gainRangeSet, 1);
  EXPECT_EQ(ch.gainIndex, 1);             // "5.0V"
  EXPECT_DOUBLE_EQ(ch.offset, 0);
  EXPECT_DOUBLE_EQ(ch.slope, 20.0 * 5 / 8192);  // 20 units per volt on a 5 V range
  EXPECT_EQ(ch.units, "degC");
  EXPECT_TRUE(setup_.changed);
}

// The calibrated values typed come back as the numbers typed at the next opening, and "OK" with nothing
// changed keeps the channel's calibration; a value that only carries the arithmetic's last-digit
// noise shows rounded.
TEST_F(SetupDialogs, CalibratedValuesComeBackAsTypedAndOkKeepsThem) {
  struct Case {
    const char* low;
    const char* high;
  };
  const Case cases[] = {
      {"0", "100"}, {"0.0000012", "0.0000034"}, {"0.0000001", "0.0000004"}, {"12.3456789", "-0.25"}, {"-1E-7", "2.5"},
  };
  SerialUnit& unit = serialLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x060D] = 1; return 0; });
  expectOpening();
  for (const Case& c : cases) {
    rightClick(kPlusBox + 2);
    host_.scriptDialog(Script(kChannelSettingsTemplate, {Type(kLowVolts, "0.5"), Type(kHighVolts, "7.3"),
                                                         Type(kLowValue, c.low), Type(kHighValue, c.high), "OK"}));
    rightClick(kPlusBox + 2);
    host_.scriptDialog(Script(kChannelSettingsTemplate, {"OK"}));
  }
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  std::vector<const ui::ShownDialog*> shown;
  for (const ui::ShownDialog& d : host_.dialogs())
    if (d.name == kChannelSettingsTemplate) shown.push_back(&d);
  ASSERT_EQ(shown.size(), 2 * std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].low);
    const ui::ShownDialog& again = *shown[2 * k + 1];
    const auto number = [](const std::string& text) { return std::strtod(text.c_str(), nullptr); };
    EXPECT_EQ(number(again.initial.at(kLowValue).text), number(cases[k].low)) << again.initial.at(kLowValue).text;
    EXPECT_EQ(number(again.initial.at(kHighValue).text), number(cases[k].high)) << again.initial.at(kHighValue).text;
  }
  EXPECT_EQ(boxTexts(), std::vector<std::string>{}) << "no entry was refused";
  // The last case's calibration as typed: 0.5 V reads -1e-7, 7.3 V reads 2.5 on the 10 V range.
  const Daq_Channel& ch = setup_.config.channel(3);
  const double m = (-1e-7 - 2.5) / (0.5 - 7.3);
  EXPECT_DOUBLE_EQ(ch.slope, m * 10 / 8192);
  EXPECT_DOUBLE_EQ(ch.offset, -1e-7 - 0.5 * m);
}

// The units typed into Channel Settings are the units the channel keeps, the instrument is given
// and the next opening reads back from "Last Configured", for a + input and a - input alike.
TEST_F(SetupDialogs, TheUnitsTypedAreTheUnitsKeptSentAndReadBack) {
  SerialUnit& unit = serialLogger(kModel913);
  expectOpening();
  const int boxes[] = {kPlusBox + 2, kMinusBox + 3};  // channels 3 and 12
  for (const int box : boxes) {
    rightClick(box);
    host_.scriptDialog(Script(kChannelSettingsTemplate, {Type(kUnitsEdit, "mmHg/s"), "OK"}));
  }
  post(form_, kConfigure);
  host_.answerBox(ui::IDOK);
  form_.Run(0);
  ASSERT_EQ(boxTexts().back(), "The KX-913 has been successfully configured.");

  const auto image = memory(unit);
  KX_913 lastConfigured;
  bool incompatible = false;
  ReadSettingsSection(lastConfigured, kLastConfiguredSet, setup_.settingsFile, kModel913, incompatible);
  for (const int c : {3, 12}) {
    SCOPED_TRACE(c);
    const std::string kept = setup_.config.channel(c).units;
    int n = 0;
    while (n < image[0x05F1] && (image[0x006E + 36 * n + 32] & 0x1F) != c) ++n;
    ASSERT_LT(n, image[0x05F1]) << "the channel is in the scan list";
    std::string sent(reinterpret_cast<const char*>(&image[0x006E + 36 * n + 24]), 6);
    sent = sent.substr(0, sent.find_first_of(std::string(" \0", 2)));
    EXPECT_EQ(kept, "mmHg") << "the box takes what reaches the instrument";
    EXPECT_EQ(sent, kept);
    EXPECT_EQ(lastConfigured.channel(c).units, kept);
  }
}

// "Set ALL Channels" with "Differential" makes eight pairs and leaves every - input on; closing
// Channel Settings with Cancel keeps that. The instrument is given the eight pairs, and the rate
// shown and the interval its files will carry are those of the scan list it was given.
TEST_F(SetupDialogs, PairsSetForAllChannelsAreConfiguredAtTheRateShown) {
  SerialUnit& unit = serialLogger(kModel913);
  expectOpening();
  rightClick(kPlusBox);
  host_.scriptDialog(Script(kChannelSettingsTemplate, {Click(kDifferentialBox), Click(kSetAllChannels), "Cancel"}));
  host_.answerBox(ui::IDYES);
  post(form_, kConfigure);
  host_.answerBox(ui::IDOK);
  form_.Run(0);

  EXPECT_EQ(boxTexts().back(), "The KX-913 has been successfully configured.");
  const auto image = memory(unit);
  const std::span<const std::uint8_t> bytes(image);
  const unsigned listLength = image[0x05F1];
  const unsigned divider = *loadLe<std::uint16_t>(bytes, 0x05F2);
  const double clock = 14400.0 / (image[0x05F4] + 1);
  EXPECT_EQ(listLength, 8u);
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.scanListEntries().size(); }), 8u);
  EXPECT_DOUBLE_EQ(*loadLe<double>(bytes, 0x001C), (listLength + divider) / clock);
  EXPECT_EQ(finalForm().at(kThroughputLabel).text, RateText(clock * listLength / (listLength + divider)));
  EXPECT_EQ(finalForm().at(kThroughputLabel).text, "300 Hz");  // the rate asked for is reachable
}

// Channel 1 made a switched-off differential pair and left with "Next Channel" and Cancel: the
// form shows pair 1 / 9 off, and neither input is recorded.
TEST_F(SetupDialogs, ASwitchedOffPairLeftByNextChannelRecordsNeitherInput) {
  SerialUnit& unit = serialLogger(kModel913);
  expectOpening();
  rightClick(kPlusBox);
  host_.scriptDialog(Script(kChannelSettingsTemplate,
                            {Click(kEnabledBox), Click(kDifferentialBox), Click(kNextChannel), "Cancel"}));
  post(form_, kConfigure);
  host_.answerBox(ui::IDOK);
  form_.Run(0);

  EXPECT_EQ(finalForm().at(kPlusBox).check, ui::BST_UNCHECKED);
  EXPECT_EQ(finalForm().at(kMinusBox).check, ui::BST_UNCHECKED);
  const auto image = memory(unit);
  ASSERT_EQ(image[0x05F1], 14);  // inputs 2 to 8 and 10 to 16
  for (int n = 0; n < 14; ++n) {
    const unsigned input = image[0x006E + 36 * n + 32] & 0x1F;
    EXPECT_NE(input, 1u) << n;
    EXPECT_NE(input, 9u) << n;
  }
}

TEST_F(SetupDialogs, TheLastChannelCannotBeSwitchedOff) {
  serialLogger(kModel913);
  KX_913 one;
  for (int c = 2; c <= 16; ++c) one.channel(c).enabled = false;
  WriteSettingsSection(one, kLastConfiguredSet, setup_.settingsFile);
  expectOpening();
  rightClick(kPlusBox);
  host_.scriptDialog(Script(kChannelSettingsTemplate, {Click(kEnabledBox), "OK", "Cancel"}));
  host_.answerBox(ui::IDOK);
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, kCannotDisableAll);
  EXPECT_EQ(host_.boxes()[0].request.caption, kChannelSettingsCaption);
  EXPECT_TRUE(setup_.config.channel(1).enabled);
  const auto& channelDialog = host_.dialogs().at(1);
  EXPECT_EQ(channelDialog.final.at(kEnabledBox).check, ui::BST_CHECKED);
}

TEST_F(SetupDialogs, RemoteOptionsAreWrittenAtOnce) {
  SerialUnit& unit = serialLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x0617] = 0x21; return 0; });
  expectOpening();
  post(form_, kRemoteOptions);
  host_.scriptDialog(Script(kRemoteControlTemplate, {Click(kStorageEnable), Click(kStorageHighTrue), "OK"}));
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(memory(unit)[0x0617], 0xE1);
  EXPECT_EQ(setup_.config.storageEnabled, 1);
  EXPECT_EQ(setup_.config.storageLevel, 1);
  EXPECT_EQ(setup_.remoteOptions, 0xC1);  // high true, storage on, events off
  EXPECT_FALSE(finalForm().at(kCircular).enabled);
  EXPECT_EQ(finalForm().at(kCloseAtEnd).check, ui::BST_CHECKED);
}

// Remote Options are the instrument's at once: when it does not take them, the user is told, the
// dialog stays open, and the setup keeps what the instrument has.
TEST_F(SetupDialogs, RemoteOptionsTheInstrumentDidNotTakeAreReported) {
  TcpUnit& unit = tcpLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) {
    i.memory()[0x0617] = 0x21;
    i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = 'W'});
    return 0;
  });
  expectOpening();
  post(form_, kRemoteOptions);
  host_.scriptDialog(Script(kRemoteControlTemplate, {Click(kStorageEnable), Click(kStorageHighTrue), "OK", "Cancel"}));
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  EXPECT_EQ(boxTexts(), std::vector<std::string>{kCommunicationError});
  EXPECT_EQ(memory(unit)[0x0617], 0x21);
  EXPECT_EQ(setup_.config.storageEnabled, 0);
  EXPECT_EQ(setup_.config.storageLevel, 0);
  EXPECT_EQ(setup_.remoteOptions, 0x01);  // as opened: storage off, events off
  EXPECT_TRUE(finalForm().at(kCircular).enabled);
}

TEST_F(SetupDialogs, RevisionsUpTo205HaveNoRemoteOptions) {
  serialLogger(kModel913, "0205");
  expectOpening();
  post(form_, ui::IDCANCEL);
  form_.Run(0);
  EXPECT_FALSE(finalForm().at(kRemoteOptions).enabled);
}

TEST_F(SetupDialogs, ChangeSampleRateChecksTheRangeAndWarnsOnce) {
  serialLogger(kModel913);
  KX_913 one;
  for (int c = 2; c <= 16; ++c) one.channel(c).enabled = false;
  WriteSettingsSection(one, kLastConfiguredSet, setup_.settingsFile);
  expectOpening();
  post(form_, kChangeRate);
  host_.scriptDialog(Script(kInputQueryTemplate, {Expect(kInputQueryEdit, "300"), Type(kInputQueryEdit, "20000"), "OK"}));
  post(form_, kChangeRate);
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "5000"), "OK"}));
  host_.scriptDialog(Script(kWarningOnceTemplate, {Expect(kWarningText, kFastCardWarning), Click(kWarningDontShow), "OK"}));
  post(form_, kChangeRate);
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "4800"), "OK"}));  // no warning now
  host_.answerBox(ui::IDOK);
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text,
            "The value you entered is not in the specified range.  Please enter a number between 0.00171661 and "
            "14400.");
  EXPECT_EQ(state_.SdWarningOff, 1);
  // The choice is in the suite INI file already: a program stopped before its end keeps it.
  char stored[8] = "";
  plat::GetPrivateProfileString("Global", "SDWarning", "", stored, sizeof stored, (folder() + "ZODAROZ.INI").c_str());
  EXPECT_STREQ(stored, "1");
  EXPECT_EQ(setup_.desiredRate, 4800);
  EXPECT_EQ(finalForm().at(kThroughputLabel).text, "4800 Hz");
}

TEST_F(SetupDialogs, SetInstrumentClockAsksThenSetsTheInstrumentToUtcNow) {
  SerialUnit& unit = serialLogger(kModel913);
  unit.with([](sim::UnitInstrument& i) { i.setClock(86400); return 0; });  // 1/2/1970 0:0:0 UTC
  expectOpening();
  post(form_, kSetClock);
  host_.answerBox(ui::IDYES);
  host_.answerBox(ui::IDOK);
  post(form_, ui::IDCANCEL);
  form_.Run(0);

  ASSERT_EQ(host_.boxes().size(), 2u);
  const ui::MessageBoxRequest& question = host_.boxes()[0].request;
  EXPECT_EQ(question.caption, "Set Instrument Clock");
  EXPECT_EQ(question.text.rfind("PC time is: ", 0), 0u);
  EXPECT_NE(question.text.find(".\n\rInstrument time is: 1/"), std::string::npos);
  EXPECT_EQ(host_.boxes()[1].request.text, "Clock Set Successfully");
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t set = unit.with([](sim::UnitInstrument& i) { return i.clock(); });
  EXPECT_NEAR(static_cast<double>(set), static_cast<double>(now), 5);
  EXPECT_TRUE(finalForm().at(kConfigure).enabled);  // the controls are back
}

// "Clock Set Successfully" means the instrument's clock, which dates its card files, now runs on
// from the PC's UTC time: a clock that did not take one of the three commands is reported.
TEST_F(SetupDialogs, AClockThatDidNotTakeTheTimeIsReported) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Each field of this time differs from now's: year, hour and minute.
  const int64_t before = now - (400 * 86400 + 5 * 3600 + 17 * 60);
  for (const char command : {'I', 'J', 'K'}) {
    SCOPED_TRACE(std::string("not taken: ") + command);
    const std::size_t firstBox = host_.boxes().size();
    TcpUnit& unit = tcpLogger(kModel913);
    unit.with([&](sim::UnitInstrument& i) {
      i.setClock(before);
      i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = static_cast<std::uint8_t>(command)});
      return 0;
    });
    expectOpening();
    post(form_, kSetClock);
    host_.answerBox(ui::IDYES);
    post(form_, ui::IDCANCEL);
    form_.Run(0);

    ASSERT_EQ(host_.boxes().size(), firstBox + 2);
    EXPECT_EQ(host_.boxes().back().request.text, kCommunicationError);
    EXPECT_GT(std::abs(unit.with([](sim::UnitInstrument& i) { return i.clock(); }) - now), 60);
  }
}

TEST_F(SetupDialogs, ConfiguringAfterALoadWritesTheLoadedSetsRemoteFlags) {
  SerialUnit& unit = serialLogger(kModel913);
  WriteSettingsSection(KX_913{}, kLastConfiguredSet, setup_.settingsFile);  // no remote inputs
  KX_913 remote;
  for (int c = 3; c <= 16; ++c) remote.channel(c).enabled = false;
  remote.storageEnabled = 1;
  remote.eventEnabled = 1;
  WriteSettingsSection(remote, "Remote", setup_.settingsFile);

  loadFirstSetAndConfigure();

  const auto image = memory(unit);
  // Storage input active low and on, events on the falling edge and enabled.
  EXPECT_EQ(image[0x006D], 0xF0);
  EXPECT_EQ(image[0x05F5], 0x00);
  EXPECT_EQ(image[0x05F1], 3);  // two channels and the storage word
  EXPECT_EQ(image[0x0644], 0x10);
}

// The remote storage input a loaded set chooses is the one the instrument then uses: its start/stop
// byte agrees with the header flags and scan list written by the same Configure, whatever an
// earlier Remote Options left in it. Firmware without remote inputs keeps the byte's remote bits.
struct LoadedRemoteCase {
  const char* name;
  const char* firmware;
  std::uint8_t instrumentByte;  // 0x0617 before
  int storageEnabled, storageLevel;
  std::uint8_t expected;  // 0x0617 after
};

class LoadedSetRemoteStorage : public SetupDialogs, public ::testing::WithParamInterface<LoadedRemoteCase> {};

TEST_P(LoadedSetRemoteStorage, ReachesTheInstrumentsStartStopByte) {
  const LoadedRemoteCase& c = GetParam();
  SerialUnit& unit = serialLogger(kModel913, c.firmware);
  unit.with([&c](sim::UnitInstrument& i) { i.memory()[0x0617] = c.instrumentByte; return 0; });
  WriteSettingsSection(KX_913{}, kLastConfiguredSet, setup_.settingsFile);
  KX_913 set;
  for (int ch = 3; ch <= 16; ++ch) set.channel(ch).enabled = false;
  set.storageEnabled = static_cast<std::int16_t>(c.storageEnabled);
  set.storageLevel = static_cast<std::int16_t>(c.storageLevel);
  set.startStopFlags = c.storageEnabled ? 0x01 : 0x00;  // remote storage closes the file at the card's end
  WriteSettingsSection(set, "Remote", setup_.settingsFile);

  loadFirstSetAndConfigure();
  ASSERT_EQ(boxTexts(), std::vector<std::string>{"The KX-913 has been successfully configured."});

  const auto image = memory(unit);
  EXPECT_EQ(image[0x0617], c.expected);
  const bool remote = std::string(c.firmware) > "0205";
  const bool storageOn = remote && c.storageEnabled == 1;
  if (remote) {
    // One storage input throughout: the start/stop byte, the files' header flags and the scan
    // list's storage word.
    EXPECT_EQ((image[0x0617] & 0x40) != 0, storageOn);
    EXPECT_EQ((image[0x0617] & 0x80) != 0, c.storageLevel == 1);
    EXPECT_EQ((image[0x006D] & 0x80) == 0, c.storageLevel == 1);
  }
  EXPECT_EQ((image[0x006D] & 0x20) != 0, storageOn);
  EXPECT_EQ(image[0x05F1], 2 + (storageOn ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadedSetRemoteStorage,
    ::testing::Values(LoadedRemoteCase{"OnHighOverNone", "0207", 0x21, 1, 1, 0xC1},
                      LoadedRemoteCase{"OnLowOverHigh", "0207", 0x80, 1, 0, 0x41},
                      LoadedRemoteCase{"OffOverOnHigh", "0207", 0xC1, 0, 1, 0x80},
                      LoadedRemoteCase{"OffLowOverOn", "0210", 0x40, 0, 0, 0x00},
                      LoadedRemoteCase{"FirmwareWithoutRemoteInputsKeepsTheBits", "0205", 0xC0, 1, 1, 0xC1}),
    [](const ::testing::TestParamInfo<LoadedRemoteCase>& info) { return std::string(info.param.name); });

TEST_F(SetupDialogs, SettingTheClockGivesEachControlItsStateBack) {
  serialLogger(kModel918);
  host_.answerBox(ui::IDOK);  // the fresh set's inputs 9 to 16 do not fit a KX-918
  expectOpening();
  post(form_, kSetClock);
  host_.answerBox(ui::IDNO);
  post(form_, ui::IDCANCEL);
  form_.Run(0);
  const auto& controls = finalForm();
  EXPECT_FALSE(controls.at(kModeBox).enabled);   // no pairs on a KX-918
  EXPECT_FALSE(controls.at(kMinusBox).enabled);
  EXPECT_TRUE(controls.at(kPlusBox).enabled);
  EXPECT_TRUE(controls.at(kConfigure).enabled);
}

TEST_F(SetupDialogs, ServiceControlsSendOnlyCheckedValues) {
  SerialUnit& unit = serialLogger(kModel913);
  transport_->OpenSerialIfClosed(kComPort);  // as the main form leaves it for a serial entry
  host_.scriptDialog(Script(kConfigFormTemplate,
                            {Type(kFramAddress, "06;rm x"), Click(kReadFram), Type(kFramAddress, "0650"),
                             Type(kFramData, "5A"), Click(kBinaryOutput), Click(kWriteFram), Type(kFramData, "1FF"),
                             Click(kWriteFram), Type(kFramData, "0002"), Click(kReadFram), Type(kCommandText, "A 5"),
                             Click(kSendCommand), Type(kCommandText, "A5"), Click(kSendCommand), "Cancel"}));
  form_.Run(0);
  comm_->Close();

  const std::string sent = transcript(unit);
  EXPECT_EQ(sent.find(";rm"), std::string::npos);
  EXPECT_EQ(sent.find("W1FF"), std::string::npos);
  EXPECT_EQ(sent.find("W01FF"), std::string::npos);
  EXPECT_NE(sent.find("~E0650~W005A"), std::string::npos);
  EXPECT_NE(sent.find("~E0650~y0002"), std::string::npos);
  EXPECT_EQ(sent.find("A 5"), std::string::npos);
  EXPECT_NE(sent.find("~A5"), std::string::npos);
  EXPECT_EQ(memory(unit)[0x0650], 0x5A);
  const auto& list = finalForm().at(kServiceList);
  EXPECT_EQ(list.className, "ListBox");
}

}  // namespace
}  // namespace kx::dm::test
