// The command dispatch: every id of the menu and every id without an item reaches what carries
// it out or its "not available" answer, a stray id changes nothing, and Autoscroll Right and
// Left speed up, slow down and stop.
#include <gtest/gtest.h>

#include "playback/window/about_dialog.h"
#include "playback/window/command_ids.h"
#include "playback/window/commands.h"
#include "playback/window/menu_template.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/help.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Expect;
using ui::test::Script;

// Checks commands at three depths: the route of an id by itself, the autoscroll arithmetic on
// plain numbers, and whole commands given to a window with a recording open. The window tests
// write the parameter file and recordings before Start, queue the answers to dialogs before the
// command that opens them, then read the outcome from the program state and from what the host
// recorded. Tests that start a window per case destroy it and pump the messages before the next
// one.
constexpr ui::UINT kWithoutItems[] = {kCmdQuickNote, 935, 936, kCmdFollowOff, kCmdFollowOn};

TEST(CommandTable, EveryIdOfTheMenuAndTheIdsWithoutItemsHaveAnEntry) {
  const std::vector<ui::UINT> menu = PlaybackMenuCommands();
  // An empty or short list would let the loop below pass while proving little, so its size is
  // checked first.
  ASSERT_GT(menu.size(), 120u) << "the whole menu bar";
  for (ui::UINT id : menu) EXPECT_EQ(RouteOfCommand(id), CommandRoute::Handled) << "menu id " << id;
  for (ui::UINT id : kWithoutItems) EXPECT_EQ(RouteOfCommand(id), CommandRoute::Handled) << "id " << id;
  // Numbers between the commands and the help contexts of shared topics are no commands.
  for (ui::UINT id : {0u, 104u, 116u, 302u, 906u, 908u, 925u, 939u, 999u, 1107u})
    EXPECT_EQ(RouteOfCommand(id), CommandRoute::Unknown) << "id " << id;
}

TEST(CommandTable, AutoscrollSpeedsUpSlowsDownAndStops) {
  struct Case {
    int state, interval, direction;
    AutoscrollStep expected;
  };
  // A press in the running direction halves the interval and the opposite one doubles it. The
  // limits are held against the interval before the change: 108 becomes 54 but 54 stays, and 431
  // is still doubled to 862 while 432 stops and keeps its value.
  const Case cases[] = {
      {0, 54, 1, {1, 54}},      // off: starts in the direction pressed
      {0, 216, -1, {-1, 216}},  // with the interval left from before
      {1, 108, 1, {1, 54}},     // the same direction halves
      {1, 54, 1, {1, 54}},      // but not below 55 ms
      {-1, 54, 1, {-1, 108}},   // the opposite direction doubles
      {-1, 108, 1, {-1, 216}},
      {-1, 216, 1, {-1, 432}},
      {-1, 432, 1, {0, 432}},   // and stops above 431 ms
      {1, 431, -1, {1, 862}},
  };
  for (const Case& c : cases) {
    const AutoscrollStep got = StepAutoscroll(c.state, c.interval, c.direction);
    EXPECT_EQ(got.state, c.expected.state) << c.state << " " << c.interval << " " << c.direction;
    EXPECT_EQ(got.interval, c.expected.interval) << c.state << " " << c.interval << " " << c.direction;
  }
}

// Adds nothing to the rig; it gives the window tests their own suite name, also in the namespace
// blocks reopened further down.
class CommandDispatch : public WindowRig {};

TEST_F(CommandDispatch, AStrayIdChangesNothing) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  // The host's list of boxes keeps growing, so the command is judged by the count before and after
  // it.
  const std::size_t before = host.boxes().size();
  EXPECT_EQ(DoMenuCommand(p(), window, 999), 0);
  EXPECT_EQ(host.boxes().size(), before);
  EXPECT_TRUE(p().fileOpen);
}

TEST_F(CommandDispatch, TheFileEditViewScalingOptionsAndAboutCommandsAreCarriedOut) {
  // File Save As, Note and Commented Note; Compression, Copy and Clear Marks to TM; View
  // palettes, limit lines, Refresh and the user format; Show Dynamic Range, Analog and Digital
  // Plot; the Options display choices and Grid Spacing (935 and 936 have no items); About.
  const std::vector<ui::UINT> wired = {kCmdSaveAs,
                                       kCmdNote,
                                       kCmdCommentedNote,
                                       kCmdCompression,
                                       kCmdCopy,
                                       kCmdClearMarksToTm,
                                       kCmdNextPalette,
                                       kCmdPreviousPalette,
                                       kCmdUserPalette,
                                       kCmdLeftLimit,
                                       kCmdRightLimit,
                                       kCmdRefresh,
                                       kCmdUserFormat,
                                       kCmdShowDynamicRange,
                                       kCmdAnalogPlot,
                                       kCmdDigitalPlot,
                                       kCmdDataDisplay,
                                       kCmdLimitFrequencyDisplay,
                                       kCmdAcquisitionAssignments,
                                       kCmdPercentEof,
                                       kCmdStartTime,
                                       kCmdEndTime,
                                       kCmdTimePerDivision,
                                       kCmdCursorTime,
                                       kCmdGridSpacing,
                                       kCmdUnitsPerDivision,
                                       kCmdLiveFromBeginning,
                                       kCmdLiveDifferenceFromTm,
                                       kCmdLiveChangeFromTm,
                                       kCmdLiveSlopeToTm,
                                       kCmdMarkerTime,
                                       kCmdMarkerSamples,
                                       kCmdMarkerHz,
                                       kCmdMarkerCyclesPerMinute,
                                       935,
                                       936,
                                       kCmdRawUnsignedData,
                                       kCmdAbout};
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  p().selectedSlot = 0;
  // The about box shows the version line.
  host.scriptDialog(Script("ABOUTBOX", {Expect(kAboutVersion, "Version 2.87"), "OK"}));
  // A dialog runs inside the command that opens it, so its answer has to be waiting before the
  // loop starts.
  for (const char* name : {"COMPRESSBOX", "PALETTEBOX", "FORMATBOX", "DIGINVBOX", "GRIDSPACINGBOX"})
    host.scriptDialog(std::string(name) + ": Cancel");
  // One window serves the whole list, so what one command switches on or moves can still be in
  // force for those after it; the order of the list is part of the test.
  for (ui::UINT id : wired) {
    EXPECT_EQ(RouteOfCommand(id), CommandRoute::Handled) << id;
    // Their dialogs are cancelled here.
    EXPECT_EQ(DoMenuCommand(p(), window, id), 0) << id;
  }
  EXPECT_TRUE(p().fileOpen);
}

TEST_F(CommandDispatch, AutoscrollPressedAgainChangesItsTimerAndAnyOtherCommandStopsIt) {
  WriteParameterFile();
  // 4000 scans do not fit the screen, which leaves data to the right for autoscroll to move into.
  WriteFixture("STEP.KVR", StepFixture(4000));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ASSERT_EQ(p().autoscroll, 0);
  DoMenuCommand(p(), window, kCmdAutoscrollLeft);
  EXPECT_EQ(p().autoscroll, 0) << "at the start of the data nothing is left to the left";
  DoMenuCommand(p(), window, kCmdAutoscrollRight);
  ASSERT_EQ(p().autoscroll, 1);
  // Left works against the running direction, so each press doubles the interval, from 54 to 108,
  // 216 and 432, while the state stays 1: the view still scrolls right, only slower.
  for (int expected : {108, 216, 432}) {
    DoMenuCommand(p(), window, kCmdAutoscrollLeft);
    EXPECT_EQ(p().autoscroll, 1);
    EXPECT_EQ(p().autoscrollInterval, expected);
  }
  // 432 is above the 431 ms limit, so this press stops the scroll instead of doubling the interval
  // again.
  DoMenuCommand(p(), window, kCmdAutoscrollLeft);
  EXPECT_EQ(p().autoscroll, 0) << "a fourth press stops it";
  DoMenuCommand(p(), window, kCmdAutoscrollRight);
  EXPECT_EQ(p().autoscroll, 1);
  DoMenuCommand(p(), window, kCmdSync);
  EXPECT_EQ(p().autoscroll, 0) << "another command stops autoscroll first";
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// Each case opens its recording in a fresh window and follows the number in the name. RUN01 counts
// up to RUN02 without a question; in RUN99 both digits wrap to 00, and the user is asked for a
// file instead of being given RUN00.
TEST_F(CommandDispatch, OpenNextTakesTheNextNumberOrAsksWhenEveryDigitWrapped) {
  struct Case {
    ui::UINT command;
    const char* current;
    bool dialog;  // the Open dialog runs (answered with RUN05.KVR)
    const char* opened;
  };
  const Case cases[] = {
      {kCmdNoSaveOpenNext, "RUN01.KVR", false, "RUN02.KVR"},
      {kCmdSaveCalOpenNext, "RUN01.KVR", false, "RUN02.KVR"},  // no calibration changed: nothing saved first
      {kCmdSaveAllOpenNext, "RUN01.KVR", false, "RUN02.KVR"},
      {kCmdSaveAllOpenNext, "RUN99.KVR", true, "RUN05.KVR"},  // wraps to RUN00.KVR
  };
  WriteParameterFile();
  // RUN05.KVR is written so that the file picked in the dialog exists; RUN00.KVR is not among the
  // recordings.
  for (const char* name : {"RUN01.KVR", "RUN02.KVR", "RUN05.KVR", "RUN99.KVR"}) WriteFixture(name, StepFixture());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " on " + c.current);
    ASSERT_NE(Start({c.current}), 0u);
    const std::size_t dialogs = host.fileDialogs().size();
    // The answer is queued only where the dialog is expected; one appearing in another case shows
    // up in the count below.
    if (c.dialog) host.answerFileDialog("RUN05.KVR");
    EXPECT_EQ(DoMenuCommand(p(), window, c.command), 1);
    EXPECT_EQ(host.fileDialogs().size(), dialogs + (c.dialog ? 1 : 0));
    // Only the end is compared, so a directory in front of the name does not matter.
    EXPECT_TRUE(p().currentName.ends_with(c.opened)) << p().currentName;
    EXPECT_TRUE(p().previousName.ends_with(c.current)) << p().previousName;
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    // The next case calls Start again, so this window goes first and Pump works off the messages
    // it leaves behind.
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// Four of the commands must leave two traces in the record, an HTML help request and the older
// help request. How to Use Help must leave the older one, for WINHELP.HLP.
TEST_F(CommandDispatch, HelpCommandsFallBackToTheOlderHelpWithoutAViewer) {
  struct Case {
    ui::UINT command;
    ui::UINT html;  // the HTML help request tried first (none for 1105 without the .CHM)
    ui::UINT older;
    const char* olderFile;
  };
  const Case cases[] = {
      {kCmdHelpContents, ui::HH_DISPLAY_TOC, ui::HELP_CONTENTS, "KIVRELEX.HLP"},
      {kCmdHelpKeyboard, ui::HH_HELP_CONTEXT, ui::HELP_CONTEXT, "KIVRELEX.HLP"},
      {kCmdHelpMouse, ui::HH_HELP_CONTEXT, ui::HELP_CONTEXT, "KIVRELEX.HLP"},
      {kCmdHelpSearch, ui::HH_DISPLAY_INDEX, ui::HELP_PARTIALKEY, "KIVRELEX.HLP"},
      {kCmdHowToUseHelp, 0, ui::HELP_CONTENTS, "WINHELP.HLP"},
  };
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    // Requests recorded for the case before would otherwise be matched against this one.
    ui::ClearRecordedHelpRequests();
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, c.command);
    const std::vector<ui::HelpRecord> requests = ui::RecordedHelpRequests();
    bool html = false, older = false;
    // The two kinds are looked for separately, so the check does not depend on their order or on
    // other requests between them.
    for (const ui::HelpRecord& r : requests) {
      if (r.html && r.command == c.html) html = true;
      if (!r.html && r.command == c.older) {
        older = true;
        EXPECT_NE(r.file.find(c.olderFile), std::string::npos) << r.file;
      }
    }
    // With html set to 0 the flag has to stay false; in the other cases the HTML request must have
    // been tried.
    EXPECT_EQ(html, c.html != 0);
    EXPECT_TRUE(older);
    EXPECT_EQ(host.boxes().size(), boxes) << "no not-available answer";
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test
