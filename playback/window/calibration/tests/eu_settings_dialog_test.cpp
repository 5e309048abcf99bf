// Engineering Unit Settings (213) run from the window's menu on the +-5 V step recording: the
// modeless dialog acted on as a user does (fields typed, buttons clicked) while the window keeps
// running, its questions answered through the scripted host, its keys handed to it by the
// program's message loop, and the channel record, the menu and the file after Save.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "playback/display/strip_limits.h"
#include "playback/marks/settings_listing.h"
#include "playback/text/number_text.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/calibration/eu_settings_dialog.h"
#include "playback/window/program/program_entry.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/dialog.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Expect;
using ui::test::Script;

// These tests drive one modeless dialog over a recording whose count 8192 stands for 5 V. The
// fixture opens the file, selects slot 0 and issues the menu command; each test then types into
// fields, clicks, and compares the channel record with the calibration it expects. That
// calibration is the straight line through two points of count and value: the slope is the value
// difference over the count difference, the intercept the value at count 0. Answers and scripts
// for further boxes are queued on the host before the click that raises them.
constexpr double kVoltSlope = 5.0 / 8192;

class EuSettings : public WindowRig {
 protected:
  // The command works on the selected slot, so slot 0 is chosen before it is issued. A fatal
  // assertion here ends Open, not the test that called it.
  void Open() {
    WriteParameterFile();
    WriteFixture("EU.KVR", StepFixture(400));
    ASSERT_NE(Start({"EU.KVR"}), 0u);
    p().selectedSlot = 0;
    DoMenuCommand(p(), window, kCmdEuSettings);
    ASSERT_NE(p().engineeringDialog, 0u);
  }
  // Read afresh on each use, so after the dialog has closed this gives 0 and not a stale handle.
  ui::HWND Eu() { return p().engineeringDialog; }
  void Type(int id, const std::string& text) { ui::SetDlgItemText(Eu(), id, text); }
  std::string Shown(int id) { return ui::GetDlgItemText(Eu(), id); }
  // The command is sent, not posted: its handler has returned before Pump runs, and the test can
  // check results right after Click.
  void Click(int id) {
    ui::SendMessage(Eu(), ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0);
    Pump();
  }
  // Returns a copy, so a record taken before a step can be compared with the one after it.
  ChannelRecord Record(unsigned i) { return p().file.record(i); }
  bool Grayed(ui::UINT id) {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const ui::ShownBox& b : host.boxes()) texts.push_back(b.request.text);
    return texts;
  }
};

TEST_F(EuSettings, TwoTypedRowsCalibrateRescaleAndReachTheFile) {
  {
    Open();
    // From the converter's limits: the top and count 0 with their present values.
    EXPECT_EQ(ui::GetWindowText(Eu()), "Channel 1 Engineering Unit Settings");
    EXPECT_EQ(Shown(kEuUpperInput), "5.0000");
    EXPECT_EQ(Shown(kEuUpperValue), "5.0000");
    EXPECT_EQ(Shown(kEuLowerInput), "0.0000");
    EXPECT_EQ(Shown(kEuLowerValue), "0.0000");
    EXPECT_EQ(Shown(kEuTag), "Volt");
    // While the dialog is open these commands are grayed. The check after closing covers the same
    // ids except 205 and 206.
    for (ui::UINT id : {205u, 206u, 211u, 212u, 213u, 214u, 320u}) EXPECT_TRUE(Grayed(id)) << id;
    DoMenuCommand(p(), window, kCmdEuSettings);
    EXPECT_EQ(ui::GetModelessDialog(), Eu()) << "one dialog at a time";

    // 2.5 V (count 4096) reads 100, -2.5 V reads -20.
    Type(kEuUpperInput, "2.5");
    Type(kEuUpperValue, "100");
    Type(kEuLowerInput, "-2.5");
    Type(kEuLowerValue, "-20");
    Type(kEuTag, "kPa");
    Click(ui::IDOK);
    EXPECT_EQ(p().engineeringDialog, 0u);
    EXPECT_FALSE(p().engineeringDialogOpen);
    for (ui::UINT id : {211u, 212u, 213u, 214u, 320u}) EXPECT_FALSE(Grayed(id)) << id;
    // 2.5 V and -2.5 V are counts 4096 and -4096, 8192 apart, and the values differ by 120. The
    // intercept is then -20 + 60 = 40, the reading at 0 V.
    const double slope = 120.0 / 8192;
    const ChannelRecord r = Record(0);
    EXPECT_DOUBLE_EQ(r.calSlope, slope);
    EXPECT_DOUBLE_EQ(r.calIntercept, -20 + slope * 4096);
    // All six bytes are compared: the text, one space, then zeros. The explicit length is needed
    // because a string built from the plain literal would end at the first zero.
    EXPECT_EQ(std::string(r.unitTag, 6), std::string("kPa \0\0", 6));
    // The strip shows exactly -20 .. 100.
    EXPECT_FLOAT_EQ(r.displayScale, 2);
    EXPECT_FLOAT_EQ(r.displayOffset, 0);
    EXPECT_DOUBLE_EQ(p().calibration.points[0].highCount, 4096);
    EXPECT_DOUBLE_EQ(p().calibration.points[0].lowValue, -20);
    EXPECT_TRUE(BoxTexts().empty());

    DoMenuCommand(p(), window, kCmdSave);
    // Reads back what Save wrote, in binary mode so that no byte is translated. The first
    // channel's record is taken from byte 110.
    std::ifstream in("EU.KVR", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ChannelRecord saved{};
    std::memcpy(&saved, bytes.data() + 110, sizeof saved);
    EXPECT_DOUBLE_EQ(saved.calSlope, slope);
    EXPECT_DOUBLE_EQ(saved.calIntercept, -20 + slope * 4096);
    EXPECT_FLOAT_EQ(saved.displayScale, 2);
  }
}

TEST_F(EuSettings, SetOffsetThenOkMovesTheInterceptAndKeepsTheStripLimits) {
  {
    Open();
    // Taken before the dialog changes anything. The intercept is still 0, so slope times count is
    // the full reading, and the expected shift is 1.5 minus this.
    const double current = kVoltSlope * GetValueAtCursor(p(), 0);
    const double top = StripTopValue(Record(0)), bottom = StripBottomValue(Record(0));
    // The script has to be queued first, because the click on Set Offset runs OFFSETBOX through to
    // its OK.
    host.scriptDialog(Script("OFFSETBOX", {Expect(kOffsetTag, "Volt"), ui::test::Type(kEuLowerValue, "1.5"), "OK"}));
    Click(kEuSetOffset);
    ASSERT_EQ(host.dialogs().back().name, "OFFSETBOX");
    const ui::ShownDialog& offset = host.dialogs().back();
    EXPECT_EQ(offset.initial.at(kEuLowerValue).text, offset.initial.at(kOffsetCurrent).text);
    // The rows show the shifted values: +full scale reads 5 + the shift.
    EXPECT_EQ(Shown(kEuUpperValue), FormatTrimmedNumber(4, 5 + 1.5 - current));
    Click(ui::IDOK);
    const ChannelRecord r = Record(0);
    EXPECT_DOUBLE_EQ(r.calSlope, kVoltSlope);
    EXPECT_NEAR(r.calIntercept, 1.5 - current, 1e-12);
    EXPECT_NEAR(StripTopValue(r), top, 1e-4);
    EXPECT_NEAR(StripBottomValue(r), bottom, 1e-4);
    EXPECT_FALSE(p().calibration.points[0].highSet()) << "an offset is no calibration point";
  }
}

TEST_F(EuSettings, OnlyTheLowerValueAsksFirst) {
  {
    Open();
    Type(kEuLowerValue, "1");
    // The first OK is answered with Cancel and must change nothing; the second, answered with OK,
    // applies the same typed value.
    host.answerBox(ui::IDCANCEL);
    Click(ui::IDOK);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].request.caption, "Channel 1 Engineering Unit Settings");
    EXPECT_NE(host.boxes()[0].request.text.find("To change only offset"), std::string::npos);
    EXPECT_NE(p().engineeringDialog, 0u) << "Cancel keeps the dialog";
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    host.answerBox(ui::IDOK);
    Click(ui::IDOK);
    EXPECT_EQ(p().engineeringDialog, 0u);
    // Through (8192, 5) and (0, 1).
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 4.0 / 8192);
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 1);
  }
}

TEST_F(EuSettings, RefusedLevelsKeepTheDialogAndTheCalibration) {
  {
    Open();
    // 1 V is 1638.4 counts and 1.0001 V about 1638.56. Rounded to whole counts they would differ,
    // 1638 and 1639, yet they must be refused as the same level because they lie only 0.16 count
    // apart.
    Type(kEuUpperInput, "1");
    Type(kEuLowerInput, "1.0001");  // less than half a count (0.0006 V) apart
    Click(ui::IDOK);
    Type(kEuLowerInput, "0");
    // 7 V would be about count 11469, beyond the 8192 of full scale. This box is a question, so an
    // answer is queued; No counts as a refusal.
    Type(kEuUpperInput, "7");
    host.answerBox(ui::IDNO);
    Click(kNextButtonId);
    ASSERT_EQ(host.boxes().size(), 2u);
    EXPECT_EQ(host.boxes()[0].request.text, "Lower level is same as Upper.");
    EXPECT_EQ(host.boxes()[1].request.text, "Input level is outside A/D converter range. Continue anyway?");
    EXPECT_EQ(host.boxes()[1].request.caption, "Channel 1 Engineering Unit Settings");
    EXPECT_EQ(ui::GetWindowText(Eu()), "Channel 1 Engineering Unit Settings") << "Next stays on a refusal";
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    Click(ui::IDCANCEL);
    EXPECT_EQ(p().engineeringDialog, 0u);
    EXPECT_DOUBLE_EQ(Record(0).calSlope, kVoltSlope);
    EXPECT_FALSE(p().calibration.calibrationChanged);
  }
}

TEST_F(EuSettings, TheEyedropperTakesTheLevelAtTheCursor) {
  {
    Open();
    MoveCursorToColumn(p(), window, 100);  // into the second half, where channel 0 is at 4000
    // Pins the count that the expected texts and slope below are worked out from.
    ASSERT_EQ(GetValueAtCursor(p(), 0), 4000);
    Click(kEuUpperDropper);
    EXPECT_EQ(Shown(kEuUpperInput), "2.4414");  // 4000 x 5/8192 V
    EXPECT_EQ(Shown(kEuUpperValue), "2.4414");
    Type(kEuUpperValue, "100");
    Click(ui::IDOK);
    EXPECT_TRUE(host.boxes().empty());
    // Through (4000, 100) and (0, 0).
    EXPECT_DOUBLE_EQ(Record(0).calSlope, 100.0 / 4000);
    EXPECT_DOUBLE_EQ(Record(0).calIntercept, 0);
    // The shown 2.4414 V converts back to about 3999.99 counts, so an exact 4000 means the point
    // does not rest on the unrounded conversion of the displayed text.
    EXPECT_DOUBLE_EQ(p().calibration.points[0].highCount, 4000);
  }
}

TEST_F(EuSettings, NextMovesToTheNextChannelAfterApplying) {
  {
    Open();
    // Only the tag changes; the level rows keep their values, and Next must still store the tag
    // before it moves on.
    Type(kEuTag, "bar");
    Click(kNextButtonId);
    EXPECT_EQ(ui::GetWindowText(Eu()), "Channel 2 Engineering Unit Settings");
    EXPECT_EQ(std::string(Record(0).unitTag, 6), std::string("bar \0\0", 6));
    EXPECT_EQ(Shown(kEuTag), "Volt");
    EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(Eu(), kNextButtonId))) << "the last channel";
    Click(ui::IDCANCEL);
  }
}

// Leaving the file with the dialog open (Open, Open Next) ends the dialog as Cancel does: rows
// typed for one file's channel never reach the header of the next file.
TEST_F(EuSettings, AnotherFileOpenedEndsTheDialogUnapplied) {
  Open();
  WriteFixture("NEXT.KVR", StepFixture(400));
  Type(kEuUpperValue, "100");
  Type(kEuLowerValue, "-20");
  ASSERT_EQ(OpenOrAskAgain(p(), window, "NEXT.KVR"), 1);
  const ChannelRecord opened = Record(0);
  // If the dialog were still open, OK would apply the typed rows to the new file and the
  // comparisons below would fail. This makes a surviving dialog show up as a changed calibration
  // too.
  if (p().engineeringDialog) Click(ui::IDOK);
  EXPECT_EQ(p().engineeringDialog, 0u);
  EXPECT_FALSE(p().engineeringDialogOpen);
  EXPECT_EQ(ui::GetModelessDialog(), ui::HWND{0});
  EXPECT_DOUBLE_EQ(Record(0).calSlope, opened.calSlope);
  EXPECT_DOUBLE_EQ(Record(0).calIntercept, opened.calIntercept);
  EXPECT_DOUBLE_EQ(opened.calSlope, kVoltSlope);
  EXPECT_FALSE(p().calibration.calibrationChanged);
  for (ui::UINT id : {211u, 212u, 213u, 214u, 320u}) EXPECT_FALSE(Grayed(id)) << id;
  p().selectedSlot = 0;
  DoMenuCommand(p(), window, kCmdEuSettings);
  EXPECT_NE(p().engineeringDialog, 0u) << "the command opens it again on the new file";
  Click(ui::IDCANCEL);
}

// The program's message loop hands the open dialog its keys: Tab moves on to the next field and
// Esc cancels the dialog.
TEST_F(EuSettings, TheMessageLoopGivesTheDialogItsKeys) {
  Open();
  const ui::HWND field = ui::GetDlgItem(Eu(), kEuUpperInput);
  ui::SetFocus(field);
  // The quit message is delivered only once the queue holds nothing else, so the loop handles the
  // pressed key first and then returns instead of waiting for more input.
  const auto loop = [&] {
    ui::PostQuitMessage(0);
    RunPlaybackLoop(p(), window, 0);
  };
  host.pressKey(ui::VK_TAB, field);
  loop();
  EXPECT_NE(ui::GetFocus(), field);
  host.pressKey(ui::VK_ESCAPE);
  loop();
  EXPECT_EQ(p().engineeringDialog, 0u);
}

}  // namespace
}  // namespace kx::pb::test
