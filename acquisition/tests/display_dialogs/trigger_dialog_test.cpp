// The trigger dialogs through the scripted host: the header image's trigger fields written by
// OK and Set Level, points after the trigger checked, the channel warnings and Free Run.
#include "acquisition/display_dialogs/trigger_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "acquisition/program/program_state.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

class TriggerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (unsigned c : {0u, 2u, 3u}) {
      state.enabled[c] = true;
      ChannelRecord& r = state.channels[c];
      std::memset(&r, 0, sizeof r);
      r.displayScale = 1;
      r.calSlope = 10.0 / 8192;
      std::memcpy(r.unitTag, "Volt\0\0", 6);
    }
    std::memset(&header, 0, sizeof header);
    in.state = &state;
    in.waveformOf = [](unsigned c) { return c == 2 ? 1 : c == 0 ? 0 : -1; };  // channel 3 has no waveform
    in.secondsPerScan = 0.01;
  }
  const ui::ShownDialog& shown() const { return rig.host.dialogs().back(); }
  test::MessageRig rig;
  ProgramState state;
  DataFileHeader header;
  TriggerDialogInput in;
  bool setLevel = false;
};

TEST_F(TriggerDialog, SetLevelWritesTheChannelSlopeAndEraseBar) {
  header.triggerLevelWord = 0x1000;  // count 1024: 1.25 V
  rig.host.scriptDialog(Script("OSCILLTRIGBOX", {Expect(kTriggerChannelEdit, "1"), Expect(kTriggerLevelText, "1.250 Volt"),
                                                Type(kTriggerChannelEdit, "3"), Click(kTriggerFalling),
                                                Click(kTriggerEraseBar), Click(kTriggerSetLevel)}));
  EXPECT_EQ(RunTriggerDialog(0, in, header, setLevel), 1);
  EXPECT_TRUE(setLevel);
  const TriggerSettings s = ReadTriggerSettings(header);
  EXPECT_EQ(s.channel, 2u);
  EXPECT_TRUE(s.fallingSlope);
  EXPECT_TRUE(s.eraseBar);
  EXPECT_FALSE(s.freeRun);
  EXPECT_TRUE(shown().initial.at(kTriggerSetLevel).enabled);
  EXPECT_TRUE(rig.newTexts().empty());
}

TEST_F(TriggerDialog, ChannelWarningsAndFreeRun) {
  rig.host.scriptDialog(Script("OSCILLTRIGBOX", {Type(kTriggerChannelEdit, "x"), Type(kTriggerChannelEdit, "y"),
                                                Type(kTriggerChannelEdit, "2"), Click(kTriggerFreeRun),
                                                Type(kTriggerChannelEdit, "3"), "Cancel"}));
  const DataFileHeader before = header;
  EXPECT_EQ(RunTriggerDialog(0, in, header, setLevel), 0);
  EXPECT_EQ(rig.newTexts(), (std::vector<std::string>{"Channel number is invalid.", "Channel number is invalid.",
                                                      "Channel is not enabled."}));
  EXPECT_FALSE(shown().final.at(kTriggerSetLevel).enabled) << "Free Run keeps Set Level disabled";
  EXPECT_EQ(std::memcmp(&before, &header, sizeof header), 0) << "Cancel writes nothing";
}

TEST_F(TriggerDialog, PointsAfterTriggerInTriggeredStorage) {
  in.mode = kTriggeredStorageMode;
  rig.host.scriptDialog(Script("TRIGSTORAGEBOX", {Expect(kTriggerPointsEdit, "0"), Type(kTriggerPointsEdit, "-5"), "OK",
                                                 Type(kTriggerPointsEdit, "70000"), "OK"}));
  EXPECT_EQ(RunTriggerDialog(0, in, header, setLevel), 1);
  EXPECT_FALSE(setLevel);
  EXPECT_EQ(rig.newTexts(), (std::vector<std::string>{"Value is illegal."}));
  EXPECT_EQ(header.pretriggerPoints, 4464);
  EXPECT_EQ(header.posttriggerPoints, 1);
}

// Typing a trigger channel moves the focus to Set Level once no further digit could follow. In
// Triggered Storage a device outside the T0 and 91x groups also takes channel number 16 (index
// 15, no level), so after a "1" the field keeps the focus there for the next digit: Enter then
// presses OK. Elsewhere "1" is complete on an 8-channel device and Enter presses Set Level.
TEST_F(TriggerDialog, FocusStaysInTheFieldWhileAnotherDigitCanFollow) {
  in.rules.analogCount = 8;
  struct Case {
    int mode;
    DeviceGroups groups;
    bool setLevel;
  };
  DeviceGroups t0;
  t0.t0Protocol = true;
  const Case cases[] = {
      {kTriggeredStorageMode, DeviceGroups{}, false},
      {kOscilloscopeMode, DeviceGroups{}, true},
      {kTriggeredStorageMode, t0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " t0 " << c.groups.t0Protocol);
    in.mode = c.mode;
    in.rules.groups = c.groups;
    header.triggerOptions = 0x0200;  // trigger channel index 2 (shown as 3) before the entry
    setLevel = false;
    const char* name = c.mode == kTriggeredStorageMode ? "TRIGSTORAGEBOX" : "OSCILLTRIGBOX";
    std::vector<std::string> steps = {Type(kTriggerChannelEdit, "1")};
    if (c.mode == kTriggeredStorageMode) steps.insert(steps.begin(), Type(kTriggerPointsEdit, "100"));
    steps.push_back("key:RETURN");
    rig.host.scriptDialog(Script(name, steps));
    EXPECT_EQ(RunTriggerDialog(0, in, header, setLevel), 1);
    EXPECT_EQ(setLevel, c.setLevel);
    EXPECT_EQ(ReadTriggerSettings(header).channel, 0u);
  }
}

TEST_F(TriggerDialog, LevelTextOfAFrequencyChannelIsInVolts) {
  ChannelRecord r = state.channels[2];
  EXPECT_EQ(TriggerLevelText(r, 0xFFFC), "-.001 Volt");
  r.channelMode = 4 << 8;  // frequency method
  r.gainRange = 0;
  EXPECT_NE(TriggerLevelText(r, 0x8000).find(" Volt"), std::string::npos);
}

// The level is shown with the channel's unit tag as the dialogs show text: its six stored
// characters taken from the OEM character set ("\xF8C", degrees Celsius, shows as ANSI "\xB0C").
TEST_F(TriggerDialog, LevelTextShowsTheUnitTagInTheDialogsCharacterSet) {
  ChannelRecord r = state.channels[2];
  std::memcpy(r.unitTag, "\xF8" "C\0\0\0\0", 6);
  const std::string text = TriggerLevelText(r, 0xFFFC);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), " \xB0" "C");
}

}  // namespace
}  // namespace kx::acq
