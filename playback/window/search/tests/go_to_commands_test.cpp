// Go to Range and Go to Time from the window's commands on a recording whose channel 0 steps from
// 0 to 4000 counts half way (scan 200 of 400) at 10 scans per second: the view moves to the scan
// the dialog chose, a search without a match keeps the dialog open and the view where it was,
// and the limits typed are offered again on the same channel.
#include <gtest/gtest.h>

#include <ctime>

#include "playback/measure/go_time_dialog.h"
#include "playback/measure/range_dialog.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

class GoToCommands : public WindowRig {
 protected:
  void start() {
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture(400, 4000));
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    p().selectedSlot = 0;  // channel 0
  }
};

struct RangeCase {
  const char* name;
  std::int64_t from;
  std::string script;
  std::int64_t to;
  const char* box;  // "" none
};

TEST_F(GoToCommands, GoToRangeMovesToTheFirstScanInTheWalksDirection) {
  start();
  // 4000 counts read 2.4414 V; 0 counts 0 V.
  const RangeCase cases[] = {
      {"forward inside", 0,
       Script("GORANGEBOX", {Type(kRangeLowerEdit, "2"), Type(kRangeUpperEdit, "3"), Click(kRangeInsideForward)}), 200,
       ""},
      {"forward inside, only an upper limit", 250,
       Script("GORANGEBOX",
              {Type(kRangeLowerEdit, ""), Type(kRangeUpperEdit, "1"), Click(kRangeInsideForward), "Cancel"}),
       250, "No points after cursor inside range on channel 1."},
      {"backward outside", 399,
       Script("GORANGEBOX", {Type(kRangeLowerEdit, "2"), Type(kRangeUpperEdit, "3"), Click(kRangeOutsideBackward)}),
       199, ""},
      {"backward inside from the step", 300,
       Script("GORANGEBOX", {Type(kRangeLowerEdit, "-1"), Type(kRangeUpperEdit, "1"), Click(kRangeInsideBackward)}),
       199, ""},
      {"forward outside", 10,
       Script("GORANGEBOX", {Type(kRangeLowerEdit, "-1"), Type(kRangeUpperEdit, "1"), Click(kRangeOutsideForward)}),
       200, ""},
      {"no limit", 10,
       Script("GORANGEBOX",
              {Type(kRangeLowerEdit, ""), Type(kRangeUpperEdit, ""), Click(kRangeInsideForward), "Cancel"}),
       10, "At least one limit must be entered."},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    GoToSyncPosition(p(), window, c.from);
    ASSERT_EQ(CursorScan(p()), c.from);
    const std::size_t boxes = host.boxes().size();
    host.scriptDialog(c.script);
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdGoToRange), 0);
    EXPECT_EQ(CursorScan(p()), c.to);
    ASSERT_EQ(host.boxes().size(), boxes + (*c.box ? 1 : 0));
    if (*c.box) {
      EXPECT_EQ(LastBox(), c.box);
    }
  }
}

// In a compressed view the search goes on from the column after the cursor's (or before it): a
// match inside the cursor's own column would leave the cursor where it is, and every further
// search would find it again.
TEST_F(GoToCommands, GoToRangeInACompressedViewMovesOnToTheNextMatchingColumn) {
  WriteParameterFile();
  Fixture f = StepFixture(400, 0);
  for (const int s : {101, 102, 150, 301}) f.samples[std::size_t(2 * s)] = 4000 * 4;  // channel 0 in range
  WriteFixture("PULSES.KVR", f);
  ASSERT_NE(Start({"PULSES.KVR"}), 0u);
  p().selectedSlot = 0;
  SetViewCompression(p(), window, 4, 1);
  GoToSyncPosition(p(), window, 0);
  ASSERT_EQ(CursorScan(p()), 0);
  const auto search = [&](int button) {
    host.scriptDialog(Script("GORANGEBOX", {Type(kRangeLowerEdit, "2"), Type(kRangeUpperEdit, "3"), Click(button)}));
    DoMenuCommand(p(), window, kCmdGoToRange);
    return CursorScan(p());
  };
  // The columns of four scans holding 101 and 102, 150, and 301, in turn.
  EXPECT_EQ(search(kRangeInsideForward), 100);
  EXPECT_EQ(search(kRangeInsideForward), 148);
  EXPECT_EQ(search(kRangeInsideForward), 300);
  EXPECT_EQ(search(kRangeInsideBackward), 148);
  EXPECT_EQ(search(kRangeInsideBackward), 100);
  EXPECT_EQ(search(kRangeOutsideForward), 104) << "the next column outside the range";
  EXPECT_TRUE(BoxTexts().empty()) << LastBox();
}

TEST_F(GoToCommands, TheLimitsAreOfferedAgainOnTheSameChannelOnly) {
  start();
  host.scriptDialog(
      Script("GORANGEBOX", {Type(kRangeLowerEdit, "2"), Type(kRangeUpperEdit, "3"), Click(kRangeInsideForward)}));
  DoMenuCommand(p(), window, kCmdGoToRange);
  host.scriptDialog(Script("GORANGEBOX", {Expect(kRangeLowerEdit, "2"), Expect(kRangeUpperEdit, "3"), "Cancel"}));
  DoMenuCommand(p(), window, kCmdGoToRange);
  p().selectedSlot = 1;
  host.scriptDialog(Script("GORANGEBOX", {Expect(kRangeLowerEdit, ""), "Cancel"}));
  DoMenuCommand(p(), window, kCmdGoToRange);
  EXPECT_EQ(host.dialogs().size(), 3u);
}

// hh:mm:ss of the local time `seconds` after the recording's start.
std::string LocalTimeOfDay(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

TEST_F(GoToCommands, GoToTimeMovesToTheScanOfTheTypedTimeAndRefusesAnInvalidOne) {
  start();
  const std::time_t start = 1600000000;  // the fixture's start time
  host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, LocalTimeOfDay(start + 25)), "OK"}));
  DoMenuCommand(p(), window, kCmdGoToTime);
  EXPECT_EQ(CursorScan(p()), 250);
  const std::size_t boxes = host.boxes().size();
  host.scriptDialog(
      Script("GOTIMEBOX", {Type(kGoTimeEdit, "25:00"), "OK", Type(kGoTimeEdit, LocalTimeOfDay(start + 3)), "OK"}));
  DoMenuCommand(p(), window, kCmdGoToTime);
  EXPECT_EQ(CursorScan(p()), 30);
  ASSERT_EQ(host.boxes().size(), boxes + 1);
  EXPECT_EQ(LastBox(), "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59.");
  host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, LocalTimeOfDay(start + 10)), "Cancel"}));
  DoMenuCommand(p(), window, kCmdGoToTime);
  EXPECT_EQ(CursorScan(p()), 30) << "Cancel leaves the view";
}

}  // namespace
}  // namespace kx::pb::test
