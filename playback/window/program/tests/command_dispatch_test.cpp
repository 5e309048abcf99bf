// The command dispatch: every id of the menu and every id without an item reaches what carries
// it out or its "not available" answer, a stray id changes nothing, Autoscroll Right and Left
// speed up, slow down and stop, and the commands whose target depends on the pane focus, the
// channel's inversion and the keyboard locks act on the right one, and the scaling commands
// reach the transform channel of strip 2.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "playback/display/screen_formats.h"
#include "playback/window/help/about_dialog.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/help.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Expect;
using ui::test::Script;

constexpr ui::UINT kWithoutItems[] = {kCmdQuickNote, 935, 936, kCmdFollowOff, kCmdFollowOn};

TEST(CommandTable, EveryIdOfTheMenuAndTheIdsWithoutItemsHaveAnEntry) {
  const std::vector<ui::UINT> menu = PlaybackMenuCommands();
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

class CommandDispatch : public WindowRig {};

TEST_F(CommandDispatch, AStrayIdChangesNothing) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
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
  for (const char* name : {"COMPRESSBOX", "PALETTEBOX", "FORMATBOX", "DIGINVBOX", "GRIDSPACINGBOX"})
    host.scriptDialog(std::string(name) + ": Cancel");
  for (ui::UINT id : wired) {
    EXPECT_EQ(RouteOfCommand(id), CommandRoute::Handled) << id;
    // Their dialogs are cancelled here.
    EXPECT_EQ(DoMenuCommand(p(), window, id), 0) << id;
  }
  EXPECT_TRUE(p().fileOpen);
}

TEST_F(CommandDispatch, AutoscrollPressedAgainChangesItsTimerAndAnyOtherCommandStopsIt) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture(4000));
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  ASSERT_EQ(p().autoscroll, 0);
  DoMenuCommand(p(), window, kCmdAutoscrollLeft);
  EXPECT_EQ(p().autoscroll, 0) << "at the start of the data nothing is left to the left";
  DoMenuCommand(p(), window, kCmdAutoscrollRight);
  ASSERT_EQ(p().autoscroll, 1);
  for (int expected : {108, 216, 432}) {
    DoMenuCommand(p(), window, kCmdAutoscrollLeft);
    EXPECT_EQ(p().autoscroll, 1);
    EXPECT_EQ(p().autoscrollInterval, expected);
  }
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
  for (const char* name : {"RUN01.KVR", "RUN02.KVR", "RUN05.KVR", "RUN99.KVR"}) WriteFixture(name, StepFixture());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " on " + c.current);
    ASSERT_NE(Start({c.current}), 0u);
    const std::size_t dialogs = host.fileDialogs().size();
    if (c.dialog) host.answerFileDialog("RUN05.KVR");
    EXPECT_EQ(DoMenuCommand(p(), window, c.command), 1);
    EXPECT_EQ(host.fileDialogs().size(), dialogs + (c.dialog ? 1 : 0));
    EXPECT_TRUE(p().currentName.ends_with(c.opened)) << p().currentName;
    EXPECT_TRUE(p().previousName.ends_with(c.current)) << p().previousName;
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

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
    ui::ClearRecordedHelpRequests();
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, c.command);
    const std::vector<ui::HelpRecord> requests = ui::RecordedHelpRequests();
    bool html = false, older = false;
    for (const ui::HelpRecord& r : requests) {
      if (r.html && r.command == c.html) html = true;
      if (!r.html && r.command == c.older) {
        older = true;
        EXPECT_NE(r.file.find(c.olderFile), std::string::npos) << r.file;
      }
    }
    EXPECT_EQ(html, c.html != 0);
    EXPECT_TRUE(older);
    EXPECT_EQ(host.boxes().size(), boxes) << "no not-available answer";
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// What a command acted on.
enum class Target {
  markDeleted,         // the event mark at the cursor cleared in the data file
  spectrumErased,      // the spectrum's power at its cursor erased, the file's mark kept
  cursorOnMaximum,     // the cursor on the ramp's highest value (its last scan)
  cursorOnMinimum,     // the cursor on its lowest value (scan 0)
  levelLineUp,         // the spectrum's level line a row higher, the strip's scale kept
  levelLineDown,
  scaleTimes,          // the strip's scale multiplied by `factor`, the level line kept
  scaleLargestDoubling,  // the largest doubling of 1 within the maximum scale
  cursorLineToCentre,  // only the cursor line moved to the centre: its scan is the one there
  viewAroundCursor,    // the view rebuilt around the cursor: its scan kept, at the centre
};

struct TargetCase {
  const char* what;
  ui::UINT command;  // run `times` times; or, with `key`, that key pressed
  ui::UINT key;
  int times;
  bool spectrum;  // a spectrum shown in the lower pane
  bool paneFocus;  // the pane focus on it
  bool inverted;  // the selected strip's channel shown inverted (negative scale)
  bool scrollLock;
  int scans;
  Target target;
  double factor;
};

constexpr unsigned kMarkScan = 300;  // the mark on channel 1, where the cursor is put
constexpr std::size_t kHeaderBytes = 112 + 36 * 29;

int MarkFlags(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return static_cast<unsigned char>(bytes.at(kHeaderBytes + 2 * (kMarkScan * 2 + 1))) & 3;
}

TEST_F(CommandDispatch, CommandsActOnTheTargetThePaneFocusTheChannelAndTheLocksGive) {
  const TargetCase cases[] = {
      {"Delete Mark on the spectrum", kCmdDeleteMark, 0, 1, true, true, false, false, 400, Target::spectrumErased, 0},
      {"Delete Mark, focus on the cursors", kCmdDeleteMark, 0, 1, true, false, false, false, 400, Target::markDeleted, 0},
      {"Delete Mark without a spectrum", kCmdDeleteMark, 0, 1, false, false, false, false, 400, Target::markDeleted, 0},
      {"Peak on Screen", kCmdPeakOnScreen, 0, 1, false, false, false, false, 400, Target::cursorOnMaximum, 0},
      {"Peak on Screen, inverted", kCmdPeakOnScreen, 0, 1, false, false, true, false, 400, Target::cursorOnMinimum, 0},
      {"Valley on Screen", kCmdValleyOnScreen, 0, 1, false, false, false, false, 400, Target::cursorOnMinimum, 0},
      {"Valley on Screen, inverted", kCmdValleyOnScreen, 0, 1, false, false, true, false, 400, Target::cursorOnMaximum, 0},
      {"Grow on the spectrum", kCmdGrow, 0, 1, true, true, false, false, 400, Target::levelLineUp, 0},
      {"Shrink on the spectrum", kCmdShrink, 0, 1, true, true, false, false, 400, Target::levelLineDown, 0},
      {"Up on the spectrum", 0, ui::VK_UP, 1, true, true, false, false, 400, Target::levelLineUp, 0},
      {"Down on the spectrum", 0, ui::VK_DOWN, 1, true, true, false, false, 400, Target::levelLineDown, 0},
      {"Grow, focus on the cursors", kCmdGrow, 0, 1, true, false, false, false, 400, Target::scaleTimes, 2},
      {"Shrink, focus on the cursors", kCmdShrink, 0, 1, true, false, false, false, 400, Target::scaleTimes, 0.5},
      {"five Shrinks stop at 0.25", kCmdShrink, 0, 5, false, false, false, false, 400, Target::scaleTimes, 0.25},
      {"Grow stops below the maximum", kCmdGrow, 0, 12, false, false, false, false, 400, Target::scaleLargestDoubling, 0},
      {"Center Cursor, Data Cursor on", kCmdCenterCursor, 0, 1, false, false, false, false, 4000, Target::cursorLineToCentre, 0},
      {"Center Cursor, Scroll Lock on", kCmdCenterCursor, 0, 1, false, false, false, true, 4000, Target::viewAroundCursor, 0},
  };
  struct Lock {
    ~Lock() { ui::SetKeyToggled(ui::VK_SCROLL, false); }
  } lock;
  WriteParameterFile();
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f = StepFixture(c.scans);
    f.displayOptions |= 0x80;  // event marks shown
    f.samples[2 * kMarkScan + 1] |= 3;
    WriteFixture("MARK.KVR", f);
    ASSERT_NE(Start({"MARK.KVR"}), 0u);
    p().selectedSlot = 1;  // channel 1, the ramp
    if (c.inverted) DoMenuCommand(p(), window, kCmdInvert);
    SpectrumView& view = p().spectrum.state.view;
    if (c.spectrum) {
      // The transform of strip 1 over the 256 columns the cursor is put in below.
      p().display.cursor.leftLimit = -100;
      p().display.cursor.rightLimit = 155;
      DoMenuCommand(p(), window, kCmdDft);
      Pump();
      ASSERT_TRUE(SpectrumShown(p())) << LastBox();
    }
    // The cursor on the mark (on scan 200 for the peaks, the whole ramp then on the screen), or
    // 100 columns right of the centre in the longer recording.
    if (c.scans == 400) {
      const bool peak = c.target == Target::cursorOnMaximum || c.target == Target::cursorOnMinimum;
      GoToSyncPosition(p(), window, peak ? 200 : kMarkScan);
      ASSERT_EQ(CursorScan(p()), peak ? 200 : kMarkScan);
    } else {
      MoveCursorToColumn(p(), window, 100);
    }
    Pump();
    if (c.spectrum) {
      p().spectrum.paneFocus = c.paneFocus;
      view.levelRow = SpectrumPaneRect(p()).height() / 2;
    }
    ui::SetKeyToggled(ui::VK_SCROLL, c.scrollLock);
    const double scale = p().records()[1].displayScale;
    const int level = view.levelRow;
    const std::int64_t scan = CursorScan(p());
    const int column = p().display.cursor.cursorColumn;
    const std::vector<std::uint32_t> power = p().spectrum.state.power;
    ASSERT_EQ(MarkFlags("MARK.KVR"), 3);

    for (int i = 0; i < c.times; ++i) {
      if (c.key != 0) ui::SendMessage(window, ui::WM_KEYDOWN, c.key, 0);
      else DoMenuCommand(p(), window, c.command);
      Pump();
    }
    ui::SetKeyToggled(ui::VK_SCROLL, false);

    const double scaleAfter = p().records()[1].displayScale;
    switch (c.target) {
      case Target::markDeleted:
        EXPECT_EQ(MarkFlags("MARK.KVR"), 0) << (host.boxes().empty() ? "" : LastBox());
        EXPECT_EQ(p().spectrum.state.power, power);
        break;
      case Target::spectrumErased:
        EXPECT_EQ(MarkFlags("MARK.KVR"), 3) << "the recording is not touched";
        EXPECT_NE(p().spectrum.state.power, power);
        break;
      case Target::cursorOnMaximum: EXPECT_EQ(CursorScan(p()), c.scans - 1); break;
      case Target::cursorOnMinimum: EXPECT_EQ(CursorScan(p()), 0); break;
      case Target::levelLineUp:
      case Target::levelLineDown:
        EXPECT_EQ(view.levelRow, level + (c.target == Target::levelLineUp ? -1 : 1));
        EXPECT_EQ(scaleAfter, scale);
        break;
      case Target::scaleTimes:
        EXPECT_DOUBLE_EQ(scaleAfter, scale * c.factor);
        if (c.spectrum) {
          EXPECT_EQ(view.levelRow, level);
        }
        break;
      case Target::scaleLargestDoubling: {
        const double largest = GetMaxScale(p().display.layout.H);
        double expected = 1;
        while (expected * 2 <= largest) expected *= 2;
        ASSERT_LT(expected, largest) << "a maximum that is no doubling of 1";
        EXPECT_DOUBLE_EQ(scaleAfter, expected);
        break;
      }
      case Target::cursorLineToCentre:
        EXPECT_EQ(p().display.cursor.cursorColumn, 0);
        ASSERT_NE(column, 0);
        EXPECT_EQ(CursorScan(p()), scan - column);
        break;
      case Target::viewAroundCursor:
        EXPECT_EQ(p().display.cursor.cursorColumn, 0);
        EXPECT_EQ(CursorScan(p()), scan);
        break;
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// Center Cursor (as an outside program sends it) puts the cursor line in the middle of the
// visible columns; in a window hidden by synchronisation, in the middle of the whole waveform
// area, the right-hand label column of an overlapped format included.
TEST_F(CommandDispatch, CenterCursorOfASyncHiddenWindowCountsTheRightLabelColumn) {
  struct Case {
    const char* what;
    bool overlapped;
    bool syncHidden;
  };
  const Case cases[] = {
      {"overlapped", true, false},
      {"overlapped, sync-hidden", true, true},
      {"one waveform a strip, sync-hidden", false, true},
  };
  WriteParameterFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFixture("STEP.KVR", StepFixture(4000));
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
    if (c.overlapped) DoMenuCommand(p(), window, kCmdFormat2Overlapped);
    MoveCursorToColumn(p(), window, 100);
    Pump();
    if (c.syncHidden) {
      // The cursor's own time: the view stays where it is.
      const std::uint64_t time = p().positions->SampleToTime(p().display.cursor.cursorSample);
      ui::SendMessage(window, p().msgSync, static_cast<ui::WPARAM>(time & 0xFFFFFFFFu),
                      static_cast<ui::LPARAM>(time >> 32));
      Pump();
      ASSERT_TRUE(p().syncHidden);
    }
    const DisplayLayout& l = p().display.layout;
    if (c.overlapped) {
      ASSERT_GT(l.reserve, 0) << "a right-hand label column";
    } else {
      ASSERT_EQ(l.reserve, 0);
    }
    const std::int64_t scan = CursorScan(p());
    const int column = p().display.cursor.cursorColumn;
    ASSERT_EQ(column, 100);
    ui::SendMessage(window, p().msgCmd, kCmdCenterCursor, 0);
    Pump();
    const int centre = c.syncHidden ? l.reserve / 2 : 0;
    EXPECT_EQ(p().display.cursor.cursorColumn, centre);
    EXPECT_EQ(CursorScan(p()), scan - (column - centre)) << "only the cursor line moved";
    ui::DestroyWindow(window);
    Pump();
  }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

class TransformStrip : public WindowRig {
 protected:
  static constexpr int kSpan = 256;  // the transform's columns from the centre on

  // Channel 0 a sinusoid of 32 scans a cycle and 1000 counts, channel 1 a ramp; written once.
  static void WriteSine() {
    Fixture f;
    f.channels = 2;
    f.strips = 2;
    f.plotWidth = 512;
    f.displayOptions = 0x01;  // Data Cursor
    for (int s = 0; s < 4096; ++s) {
      f.samples.push_back(static_cast<std::int16_t>(std::lround(1000 * std::sin(2 * 3.14159265358979 * s / 32)) * 4));
      f.samples.push_back(static_cast<std::int16_t>((s % 1000) * 4));
    }
    WriteFixture("SINE.KVR", f);
  }

  // The file opened, a DFT over kSpan columns, its inverse in strip 2 and strip 2 selected.
  void OpenWithInverse() {
    ASSERT_NE(Start({"SINE.KVR"}), 0u);
    Pump();
    p().display.cursor.leftLimit = 0;
    p().display.cursor.rightLimit = kSpan - 1;
    DoMenuCommand(p(), window, kCmdDft);
    Pump();
    DoMenuCommand(p(), window, kCmdInverseTransform);
    Pump();
    ASSERT_TRUE(p().display.strips.transformInSlot1) << LastBox();
    p().selectedSlot = 1;
    UpdateMenuState(p());
  }
};

// Strip 2 showing the inverse transform: the scaling commands act on the transform channel's
// display record (the one after the channels), redraw its strip and leave the transformed
// channel's record alone; Invert's check mark follows the transform's scale and Undo gives the
// scale back.
TEST_F(TransformStrip, ScalingCommandsActOnTheTransformChannel) {
  struct Case {
    const char* what;
    ui::UINT command;
    double scaleFactor;
    bool offsetMoves;
  };
  const Case cases[] = {
      {"Invert", kCmdInvert, -1, false},
      {"Grow", kCmdGrow, 2, false},
      {"Shrink", kCmdShrink, 0.5, false},
      {"Waveform Up 10 Pixels", kCmdWaveformUp10, 1, true},
  };
  WriteParameterFile();
  WriteSine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWithInverse();
    const unsigned N = p().file.N;
    // The transform channel's scale shown inverted, for the check mark's sake.
    {
      std::vector<ChannelRecord> records = p().records();
      records[N].displayScale = -records[N].displayScale;
      p().storeRecords(records);
    }
    UpdateMenuState(p());
    const ui::HMENU menu = ui::GetMenu(window);
    const auto checked = [&] { return (ui::GetMenuState(menu, kCmdInvert, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0; };
    EXPECT_TRUE(checked()) << "the transform's scale is negative";
    ASSERT_FALSE(IsItemUnavailable(p(), c.command));
    RedrawView(p(), window);
    Pump();
    const ChannelRecord before = p().records()[N];
    const ChannelRecord source = p().records()[0];
    int width = 0, height = 0;
    const std::vector<std::uint32_t> shown = ClientPixels(window, width, height);

    DoMenuCommand(p(), window, c.command);
    const ChannelRecord after = p().records()[N];
    EXPECT_FLOAT_EQ(after.displayScale, before.displayScale * static_cast<float>(c.scaleFactor));
    EXPECT_EQ(after.displayOffset != before.displayOffset, c.offsetMoves);
    EXPECT_EQ(p().records()[0].displayScale, source.displayScale) << "the transformed channel keeps its scale";
    EXPECT_EQ(p().records()[0].displayOffset, source.displayOffset);
    EXPECT_EQ(checked(), after.displayScale < 0);
    // The strip was drawn again with the new scale.
    const Strip& strip = p().display.strips.strip[1];
    const std::vector<std::uint32_t> redrawn = ClientPixels(window, width, height);
    const int x0 = p().display.layout.readoutWidth;
    bool differs = false;
    for (int y = strip.top; y <= strip.bottom && !differs; ++y)
      for (int x = x0; x < x0 + p().display.layout.V && !differs; ++x)
        differs = shown[static_cast<std::size_t>(y * width + x)] != redrawn[static_cast<std::size_t>(y * width + x)];
    EXPECT_TRUE(differs) << "strip 2 shows the change";

    ASSERT_FALSE(IsItemUnavailable(p(), kCmdUndo));
    DoMenuCommand(p(), window, kCmdUndo);
    EXPECT_EQ(p().records()[N].displayScale, before.displayScale);
    EXPECT_EQ(p().records()[N].displayOffset, before.displayOffset);
    ui::DestroyWindow(window);
    Pump();
  }
}

// The transform has no data outside its span: Valley on Screen finds the signal's lowest column
// and Autoscale fits the signal's range (about +-1000 counts), not the empty columns'.
TEST_F(TransformStrip, PeakValleyAndAutoscaleSkipTheColumnsWithoutData) {
  WriteParameterFile();
  WriteSine();
  OpenWithInverse();
  const unsigned N = p().file.N;
  // The limit lines on the edges: the searched columns hold the span and empty columns.
  p().display.cursor.leftLimit = -p().display.layout.halfW;
  p().display.cursor.rightLimit = p().display.layout.halfW - 1;
  DoMenuCommand(p(), window, kCmdValleyOnScreen);
  const int column = p().display.cursor.cursorColumn;
  EXPECT_GE(column, 0);
  EXPECT_LT(column, kSpan);
  DoMenuCommand(p(), window, kCmdPeakOnScreen);
  EXPECT_GE(p().display.cursor.cursorColumn, 0);
  EXPECT_LT(p().display.cursor.cursorColumn, kSpan);

  DoMenuCommand(p(), window, kCmdAutoscale);
  const ChannelRecord r = p().records()[N];
  // 16384 over a range of about 2000 counts, centred on 0.
  EXPECT_NEAR(std::fabs(r.displayScale), 16384.0 / 2001, 0.2);
  EXPECT_NEAR(r.displayOffset, 0, 0.01);
}

}  // namespace
}  // namespace kx::pb::test
