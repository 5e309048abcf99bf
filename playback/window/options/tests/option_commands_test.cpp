// The Options menu's display choices and the View and Scaling commands of the window: each
// changes the view's header fields, its check marks and what the status line or the strips
// show; the live modes measured from the marker are refused while columns show MxMn.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "common/display_colours/palettes.h"
#include "common/palette_dialog/palette_dialog.h"
#include "playback/marks/readout_text.h"
#include "playback/window/edit/clear_marks_command.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/options/option_commands.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/view/view_commands.h"
#include "ui/draw/dib.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/clipboard.h"
#include "ui/window/controls.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

// Opens the playback window on small recordings written by the test, sends it commands through
// DoMenuCommand and compares the view state, check marks, status line, pixels, clipboard and files
// with what is expected. The parameter file and the recording are written before Start, which
// opens the window on them. Box answers and dialog scripts are queued on the host before the
// command that needs them, and the host's list of boxes shows what was told or asked. A second rig
// class does the same for event marks, and two tests check plain functions without a window.
class OptionCommands : public WindowRig {
 protected:
  bool IsItemGrayed(ui::UINT id) const {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0;
  }
  bool Checked(ui::UINT id) const {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }
};

// All steps run on one window without a reset, so each row starts from the state the rows before
// it left. Inserting, removing or moving a row changes what the later rows should expect.
TEST_F(OptionCommands, EachChoiceShowsInTheStatusLineAndItsCheckMarks) {
  struct Step {
    ui::UINT command;
    int column;        // status-line column of the field it changes (-1: none)
    const char* text;  // what the field shows then
    std::vector<ui::UINT> on, off;
  };
  // The two limit commands are toggles and pass through all four combinations: limit alone, limit
  // with assignments, assignments alone, neither. The time and marker commands behave as groups
  // instead, where choosing one takes the check off the one chosen before.
  const Step steps[] = {
      // %EOF was off; the cursor is on the middle scan.
      {kCmdPercentEof, kStatusEofColumn, " 50.0 ", {kCmdPercentEof}, {}},
      {kCmdPercentEof, kStatusEofColumn, "  off ", {}, {kCmdPercentEof}},
      {kCmdStartTime, kStatusTimeColumn, "S: ", {kCmdStartTime}, {kCmdCursorTime, kCmdEndTime, kCmdTimePerDivision}},
      {kCmdEndTime, kStatusTimeColumn, "E: ", {kCmdEndTime}, {kCmdStartTime}},
      {kCmdTimePerDivision, kStatusTimeColumn, "T: ", {kCmdTimePerDivision}, {kCmdEndTime}},
      {kCmdCursorTime, kStatusTimeColumn, "C: ", {kCmdCursorTime}, {kCmdTimePerDivision}},
      {kCmdMarkerSamples, kStatusMarkerLabelColumn, "SMP(TM) ", {kCmdMarkerSamples}, {kCmdMarkerTime}},
      {935, kStatusMarkerLabelColumn, "Hz (TM) ", {kCmdMarkerHz}, {kCmdMarkerSamples}},  // no item: as kCmdMarkerHz
      {936,
       kStatusMarkerLabelColumn,
       "C/M(TM) ",
       {kCmdMarkerCyclesPerMinute},
       {kCmdMarkerHz}},  // no item: as kCmdMarkerCyclesPerMinute
      {kCmdMarkerTime, kStatusMarkerLabelColumn, "SEC(TM) ", {kCmdMarkerTime}, {kCmdMarkerCyclesPerMinute}},
      // The limit display state: Limit & Frequency Display switches it whatever the assignments show.
      {kCmdLimitFrequencyDisplay, -1, "", {kCmdLimitFrequencyDisplay}, {kCmdAcquisitionAssignments}},
      {kCmdAcquisitionAssignments, -1, "", {kCmdLimitFrequencyDisplay, kCmdAcquisitionAssignments}, {}},
      {kCmdLimitFrequencyDisplay, -1, "", {kCmdAcquisitionAssignments}, {kCmdLimitFrequencyDisplay}},
      {kCmdAcquisitionAssignments, -1, "", {}, {kCmdLimitFrequencyDisplay, kCmdAcquisitionAssignments}},
      {kCmdDataDisplay, -1, "", {kCmdDataDisplay}, {}},
      {kCmdUnitsPerDivision, -1, "", {kCmdUnitsPerDivision}, {}},
      {kCmdRawUnsignedData, -1, "", {kCmdRawUnsignedData}, {}},
      {kCmdUnitsPerDivision, -1, "", {}, {kCmdUnitsPerDivision}},
  };
  WriteParameterFile(0x80);  // with Raw Unsigned Data in the menu
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    EXPECT_EQ(DoMenuCommand(p(), window, s.command), 0);
    if (s.column >= 0) {
      // The comparison covers just the length of the expected text. For "S: " it proves which time
      // is shown and leaves the digits after it unchecked.
      EXPECT_EQ(StatusLineFor(p()).substr(static_cast<std::size_t>(s.column), std::strlen(s.text)), s.text);
    }
    for (ui::UINT id : s.on) EXPECT_TRUE(Checked(id)) << id;
    for (ui::UINT id : s.off) EXPECT_FALSE(Checked(id)) << id;
  }
  // The rows end where these fields are known: both limit toggles are off again, Cursor Time was
  // the last time choice and Marker Time the last marker choice. A row added at the end of a group
  // must keep that or change these values.
  const ViewState& v = p().file.view;
  EXPECT_EQ(v.displayOptions2 & kDisplayLimitMask, 0);
  EXPECT_EQ(v.readoutMode, 0u);
  EXPECT_NE(v.displayOptions & kDisplayDataDisplay, 0);
  EXPECT_EQ(v.markerDisplayMode, 0u);
  EXPECT_EQ(v.timeReadout, 0u);
  EXPECT_EQ(v.paletteOptions & 0x30, 0) << "the time field is kept in header byte 67 bits 4-5";
  EXPECT_TRUE(p().rawUnsigned);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// Mode 2 is chosen before the columns change to MxMn, so a refused command can be told from one
// that resets the mode to 0 or takes its own.
TEST_F(OptionCommands, LiveModesFromTheMarkerAreRefusedWhileColumnsShowMxMn) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  DoMenuCommand(p(), window, kCmdLiveChangeFromTm);
  EXPECT_EQ(p().file.view.liveDisplayMode, 2u);
  EXPECT_TRUE(Checked(kCmdLiveChangeFromTm));
  // The method is set straight in the view state, without the command that normally chooses it, so
  // nothing else about the live mode changes before the refusals.
  p().file.view.columnMethod = kMethodMxMn;
  for (ui::UINT id : {kCmdLiveDifferenceFromTm, kCmdLiveSlopeToTm}) {
    const std::size_t before = host.boxes().size();
    DoMenuCommand(p(), window, id);
    // Both commands give the same text, so LastBox alone could still be showing the first refusal
    // in the second pass. The count proves that each command raised a box of its own.
    ASSERT_EQ(host.boxes().size(), before + 1) << id;
    EXPECT_EQ(LastBox(), "Edit Compression Compressed Data Display must not be MxMn to show live data.");
    EXPECT_EQ(p().file.view.liveDisplayMode, 2u) << "the mode stays";
  }
  DoMenuCommand(p(), window, kCmdLiveFromBeginning);
  EXPECT_EQ(p().file.view.liveDisplayMode, 0u) << "time is always allowed";
  EXPECT_TRUE(Checked(kCmdLiveFromBeginning));
}

// Palette steps wrap within 0 to 15, or within 0 and 1 in two colours: 15 + 1 gives 0, while 0 - 1
// gives 15, or 1 in two colours. The plot toggle flips bit 0x4000 when bit 0x2000 is set, so
// 0x6004 becomes 0x2004 and back. 0x4000 alone stays as it is, and in 0xE001 the other bits
// survive the change to 0xA001.
TEST(ViewCommandRules, PalettesWrapAndAnalogPlotSwitchesOnlyDigitalCapableChannels) {
  struct PaletteCase {
    int palette, step;
    bool twoColour;
    int expected;
  };
  for (const PaletteCase& c : {PaletteCase{0, 1, false, 1}, PaletteCase{15, 1, false, 0}, PaletteCase{0, -1, false, 15},
                               PaletteCase{7, -1, false, 6}, PaletteCase{0, -1, true, 1}, PaletteCase{1, 1, true, 0}})
    EXPECT_EQ(StepPalette(c.palette, c.step, c.twoColour), c.expected) << c.palette << " " << c.step;
  struct PlotCase {
    std::uint16_t mode, expected;
  };
  for (const PlotCase& c : {PlotCase{0x6004, 0x2004}, PlotCase{0x2004, 0x6004}, PlotCase{0x0004, 0x0004},
                            PlotCase{0x4000, 0x4000}, PlotCase{0xE001, 0xA001}})
    EXPECT_EQ(ToggleAnalogPlot(c.mode), c.expected) << std::hex << c.mode;
}

TEST_F(OptionCommands, PaletteStepsRepaintAndLimitsBecomeTheActiveLine) {
  WriteParameterFile();
  {
    // A user palette of the parameter file (palette 1: background 4, grid 3, waveforms 2 and 1).
    std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    // Each palette is one 16-bit word, so palette 1 is at 798 + 2 * 1 = 800. The stream is opened
    // for reading and writing, which keeps the rest of the parameter file, and the block closes it
    // before Start.
    parameters.seekp(798 + 2);
    // Low byte first this is the word 0x1234. Read from the low nibble up it gives background 4,
    // grid 3 and waveforms 2 and 1.
    parameters.put('\x34').put('\x12');
  }
  // If the built-in palette 1 also had background 4, the later check for the user's colour would
  // pass without the parameter file being used.
  ASSERT_NE(BuiltInPalettes()[1][0], 4);
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  int w = 0, h = 0;
  // Taken while palette 0 is shown; ClientPixels also fills in the width and height. The whole
  // picture serves twice, as what must differ under palette 15 and what must return exactly under
  // palette 0.
  const std::vector<std::uint32_t> before = ClientPixels(window, w, h);
  // One step back from palette 0 wraps to 15. The number is then checked both in the view and in
  // the display modes the drawing uses, since the two are kept separately.
  DoMenuCommand(p(), window, kCmdPreviousPalette);
  Pump();
  EXPECT_EQ(p().file.view.palette, 15u);
  EXPECT_EQ(p().display.modes.palette, 15);
  EXPECT_NE(ClientPixels(window, w, h), before) << "the window is drawn in the new colours";
  DoMenuCommand(p(), window, kCmdNextPalette);
  Pump();
  EXPECT_EQ(p().file.view.palette, 0u);
  EXPECT_EQ(ClientPixels(window, w, h), before) << "back to the first palette";
  DoMenuCommand(p(), window, kCmdNextPalette);
  EXPECT_EQ(p().file.view.palette, 1u);
  EXPECT_EQ(p().display.modes.background, 4) << "the user's colours, not the built-in ones";
  DoMenuCommand(p(), window, kCmdRightLimit);
  // The active line is 0 for the cursor, 1 for the left limit and 2 for the right one. Choosing
  // right before left makes each command change the value, so neither check can pass on an old
  // one.
  EXPECT_EQ(p().mouse.activeLine, 2);
  DoMenuCommand(p(), window, kCmdLeftLimit);
  EXPECT_EQ(p().mouse.activeLine, 1);
  // Data Cursor turned off and on again makes the cursor the active line.
  DoMenuCommand(p(), window, kCmdDataCursor);
  EXPECT_EQ(p().mouse.activeLine, 1) << "turning it off leaves the active line";
  DoMenuCommand(p(), window, kCmdDataCursor);
  EXPECT_EQ(p().mouse.activeLine, 0);
}

TEST_F(OptionCommands, UserPaletteShowsWhatItAppliesAndKeepsWhatOkStores) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  // Background 5 is picked in the dialog below, so the built-in palette 1 must have another one
  // for the stored colour to be recognisable.
  ASSERT_NE(BuiltInPalettes()[1][0], 5);
  // A number out of range is told; Apply shows palette 1, Cancel goes back to palette 0.
  host.scriptDialog(Script("PALETTEBOX", {Type(kPaletteNumberEdit, "20"), "OK", Type(kPaletteNumberEdit, "1"),
                                          Click(kPaletteApply), "Cancel"}));
  // OK with 20 raises the box and leaves the dialog open, which lets the script go on to type 1,
  // press Apply and then Cancel. The palette must be 0 afterwards although 1 was applied
  // meanwhile.
  DoMenuCommand(p(), window, kCmdUserPalette);
  EXPECT_EQ(LastBox(), "Please enter a Palette # between 0 and 15.");
  EXPECT_EQ(p().file.view.palette, 0u);
  // OK keeps the chosen background of palette 1 in the parameter file and for the palette steps.
  host.scriptDialog(
      Script("PALETTEBOX", {Click(kPaletteIncrement), Click(PaletteColourButton(0, 5)), "OK"}));  // background colour 5
  // The dialog starts from palette 0, so one increment reaches palette 1 before the colour button
  // of row 0, the background, is pressed.
  DoMenuCommand(p(), window, kCmdUserPalette);
  EXPECT_EQ(p().file.view.palette, 1u);
  EXPECT_EQ(p().display.modes.background, 5);
  std::ifstream parameters("DIZERARO.BIN", std::ios::binary);
  parameters.seekg(800);
  EXPECT_EQ(parameters.get() & 0x0F, 5) << "the word of palette 1, background in the low nibble";
  // Leaving palette 1 and returning makes the program look its colours up again. Without this
  // round trip the 5 could simply be left over from the dialog.
  DoMenuCommand(p(), window, kCmdPreviousPalette);
  DoMenuCommand(p(), window, kCmdNextPalette);
  EXPECT_EQ(p().display.modes.background, 5) << "stepping back to palette 1 shows the stored colour";
}

TEST_F(OptionCommands, ShowDynamicRangePutsTheScaleBackAndAnalogPlotSwitchesTheChannel) {
  WriteParameterFile();
  Fixture f = StepFixture();
  // Input type 0x6000 makes the first channel start as a digital plot that can be switched. The
  // second record keeps the defaults and serves as the channel that must not switch.
  f.channelRecords = {FixtureChannel{.physical = 1, .inputType = 0x6000}, FixtureChannel{.physical = 2}};
  WriteFixture("STEP.KVR", f);
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  p().selectedSlot = 0;
  // Scale and offset are both moved away from 1 and 0 first, and the two assertions confirm it.
  // Otherwise the reset could pass without doing anything.
  DoMenuCommand(p(), window, kCmdGrow);
  DoMenuCommand(p(), window, kCmdWaveformUp1);
  ASSERT_EQ(p().records()[0].displayScale, 2.0f);
  ASSERT_NE(p().records()[0].displayOffset, 0.0f);
  DoMenuCommand(p(), window, kCmdShowDynamicRange);
  EXPECT_EQ(p().records()[0].displayScale, 1.0f);
  EXPECT_EQ(p().records()[0].displayOffset, 0.0f);

  ASSERT_TRUE(Checked(kCmdDigitalPlot)) << "plotted digital";
  DoMenuCommand(p(), window, kCmdAnalogPlot);
  // The mask keeps the two bits that matter: 0x6000 is the digital plot and 0x2000 the analog one.
  // The same command switches back, so it is a toggle and not a one-way choice.
  EXPECT_EQ(p().records()[0].channelMode & 0x6000, 0x2000);
  EXPECT_TRUE(Checked(kCmdAnalogPlot));
  EXPECT_FALSE(Checked(kCmdDigitalPlot));
  DoMenuCommand(p(), window, kCmdAnalogPlot);
  EXPECT_EQ(p().records()[0].channelMode & 0x6000, 0x6000);
  EXPECT_TRUE(Checked(kCmdDigitalPlot));
  p().selectedSlot = 1;  // a channel that is no digital input keeps its plot
  const std::uint16_t mode = p().records()[1].channelMode;
  DoMenuCommand(p(), window, kCmdAnalogPlot);
  EXPECT_EQ(p().records()[1].channelMode, mode);
}

// Refresh must read the length of the data again when the recording is marked unfinished, and must
// not when it is finished. Both files get 400 more bytes after they are opened, so the mark is
// what separates the two results.
TEST_F(OptionCommands, RefreshTakesTheScansAddedToARecordingStillBeingWritten) {
  WriteParameterFile();
  Fixture f = StepFixture(200);
  f.unfinished = true;
  f.sideFiles = true;
  WriteFixture("GROW.KVR", f);
  WriteFixture("DONE.KVR", StepFixture(200));
  ASSERT_NE(Start({"GROW.KVR"}), 0u);
  const std::int64_t before = p().display.layout.dataBytes;
  // 200 scans of 2 channels with 2 bytes each make 800 bytes. After the append the same sum is 300
  // * 2 * 2 = 1200, with 299 as the last scan because scans count from 0.
  ASSERT_EQ(before, 200 * 2 * 2);
  {
    std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
    // A sample is kept above the two low bits of its word, which hold the event mark flags. 4 *
    // 100 therefore stands for the value 100 without a mark.
    const std::vector<std::int16_t> more(100 * 2, 4 * 100);
    out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
  }
  DoMenuCommand(p(), window, kCmdRefresh);
  EXPECT_EQ(p().display.layout.dataBytes, 300 * 2 * 2);
  EXPECT_EQ(p().display.layout.lastScan, 299);
  // The screen holds the new scans: the cursor reaches them.
  GoToSyncPosition(p(), window, 250);
  EXPECT_EQ(CursorScan(p()), 250);

  // A finished recording is left as it is.
  ASSERT_NE(Start({"DONE.KVR"}), 0u);
  {
    std::ofstream out("DONE.KVR", std::ios::binary | std::ios::app);
    // 400 zero bytes are again exactly 100 scans. The length would be acceptable as data, so the
    // size staying at 800 shows that the finished state decided it.
    out << std::string(400, '\0');
  }
  DoMenuCommand(p(), window, kCmdRefresh);
  EXPECT_EQ(p().display.layout.dataBytes, 200 * 2 * 2);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// Scans the acquisition program adds while the recording is viewed are shown with their own
// samples on every road that takes them, not with what the program read of the file's end before.
TEST_F(OptionCommands, ScansAddedToARecordingShowTheirOwnSamplesOnEveryRoadThatTakesThem) {
  constexpr int kAdded = 100, kValue = 100;
  // The recording grows by kAdded scans of kValue and a mark at scan 250, as the acquisition
  // program writes them.
  const auto grow = [] {
    // Both streams close when the lambda returns, so the added bytes are in the files before the
    // command that follows looks for them.
    std::ofstream out("GROW.KVR", std::ios::binary | std::ios::app);
    const std::vector<std::int16_t> more(kAdded * 2, 4 * kValue);
    out.write(reinterpret_cast<const char*>(more.data()), static_cast<std::streamsize>(more.size() * 2));
    std::ofstream kve("GROW.KVE", std::ios::binary | std::ios::app);
    // The record appended to the side file is 8 bytes, two 32-bit numbers. The first is the scan,
    // and 250 lies among the added scans 200 to 299, so the mark points past the end known before.
    const std::int32_t mark[2] = {250, 25};
    kve.write(reinterpret_cast<const char*>(mark), sizeof mark);
  };
  const auto save = [&](int answer) {
    // The answer is captured by value because this lambda runs long after save has returned and
    // its parameter is gone. The recording and the host outlive the call and can be captured by
    // reference.
    return [&, answer] {
      grow();
      host.answerBox(answer);  // "Is acquisition complete on this file?"
      DoMenuCommand(p(), window, kCmdSave);
    };
  };
  const struct {
    const char* road;
    std::vector<std::string> arguments;
    std::function<void()> growAndTake;
  } roads[] = {
      {"Refresh", {"GROW.KVR"}, [&] {
         grow();
         DoMenuCommand(p(), window, kCmdRefresh);
       }},
      {"Event Markers with a mark the recording added", {"GROW.KVR"},
       [&] {
         grow();
         host.scriptDialog(Script("EVENTBOX", {"Cancel"}));
         DoMenuCommand(p(), window, kCmdEventMarkers);
       }},
      {"Ctrl+End in the Event Markers list while the recording grows", {"GROW.KVR"},
       [&] {
         host.scriptDialog("EVENTBOX:");
         // The queued actions run in this order while the dialog is open: the file grows, Ctrl+End
         // jumps to the end of the list, then Cancel closes it. They must be queued before the
         // command, which does not return until the dialog closes.
         host.queueAction(grow);
         host.queueAction([&] {
           host.keyDown(ui::VK_CONTROL);
           host.pressKey(ui::VK_END);
           host.keyUp(ui::VK_CONTROL);
         });
         // The dialog's handle is looked up when the action runs, since no such dialog exists yet
         // when it is queued.
         host.queueAction([&] { ui::UserClick(ui::GetDlgItem(host.dialogs().back().hwnd, ui::IDCANCEL)); });
         DoMenuCommand(p(), window, kCmdEventMarkers);
       }},
      {"File Save, acquisition not complete", {"GROW.KVR"}, save(ui::IDNO)},
      {"File Save, acquisition complete", {"GROW.KVR"}, save(ui::IDYES)},
      {"following it at the end of the data", {"-A", "GROW.KVR"},
       [&] {
         grow();
         // Following is driven by a timer, so the clock is moved on by one interval at a time and
         // the messages are handled after each. It is then stopped so that it cannot move the view
         // during the checks.
         for (int i = 0; i < 5; ++i) {
           host.advance(static_cast<ui::DWORD>(p().autoscrollInterval));
           Pump();
         }
         StopAutoscroll(p(), window);
       }},
  };
  // Each road starts from newly written files, because growing appends to them and the scans of
  // one road would otherwise still be there in the next.
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    WriteParameterFile();
    Fixture f = StepFixture(200);
    f.unfinished = true;
    f.sideFiles = true;
    WriteFixture("GROW.KVR", f);
    ASSERT_NE(Start(road.arguments), 0u);
    // Every scan read once, so that the file's end as it was is what the program last read there.
    for (const std::int64_t scan : {0, 199}) {
      GoToSyncPosition(p(), window, scan);
      // Channel 1 is a ramp, so each scan has a value of its own: -1600 at scan 0 and 199 * 8 -
      // 1600 = -8 at scan 199. Neither can be taken for the 100 of the added scans.
      ASSERT_EQ(GetValueAtCursor(p(), 1), scan * 8 - 1600);
    }
    road.growAndTake();
    Pump();
    ASSERT_EQ(p().display.layout.lastScan, 200 + kAdded - 1);
    // The first added scan, the one with the mark and the last one. Scan 200 directly follows the
    // old end, where data read earlier would show up first.
    for (const std::int64_t scan : {200, 250, 299}) {
      GoToSyncPosition(p(), window, scan);
      ASSERT_EQ(CursorScan(p()), scan);
      EXPECT_EQ(GetValueAtCursor(p(), 0), kValue) << "scan " << scan;
      EXPECT_EQ(GetValueAtCursor(p(), 1), kValue) << "scan " << scan;
    }
    // An old scan must keep its ramp value, here 150 * 8 - 1600 = -400, so that taking the new
    // data has not disturbed the earlier data.
    GoToSyncPosition(p(), window, 150);
    EXPECT_EQ(GetValueAtCursor(p(), 1), 150 * 8 - 1600);
    ui::DestroyWindow(window);
    Pump();
  }
}

TEST_F(OptionCommands, CopyPutsTheRectangleOnTheClipboardAsItIsShownAndTakesTheFrameOff) {
  WriteParameterFile();
  WriteFixture("STEP.KVR", StepFixture());
  ASSERT_NE(Start({"STEP.KVR"}), 0u);
  int w = 0, h = 0;
  // Taken before the drag, without the selection frame. It is the reference both for the copied
  // picture and for the window once the frame is gone.
  const std::vector<std::uint32_t> shown = ClientPixels(window, w, h);
  host.mouse(window, ui::WM_RBUTTONDOWN, 100, 20);
  host.mouse(window, ui::WM_MOUSEMOVE, 160, 60, ui::MK_RBUTTON);
  host.mouse(window, ui::WM_RBUTTONUP, 160, 60);
  Pump();
  ASSERT_TRUE(p().mouse.selectionShown);
  ASSERT_FALSE(IsItemGrayed(kCmdCopy));
  // While another window holds the clipboard the copy must end in a message. The hold is lifted
  // again before the second attempt.
  ui::SetClipboardHeldElsewhere(true);
  DoMenuCommand(p(), window, kCmdCopy);
  EXPECT_EQ(LastBox(), "Another window already has clipboard open.");
  ui::SetClipboardHeldElsewhere(false);

  // The rectangle is dragged anew, so the successful copy does not depend on what the refused one
  // left selected. From 100,20 to 160,60 it is 60 by 40 pixels, with the end point outside.
  host.mouse(window, ui::WM_RBUTTONDOWN, 100, 20);
  host.mouse(window, ui::WM_MOUSEMOVE, 160, 60, ui::MK_RBUTTON);
  host.mouse(window, ui::WM_RBUTTONUP, 160, 60);
  Pump();
  const std::size_t boxes = host.boxes().size();
  DoMenuCommand(p(), window, kCmdCopy);
  EXPECT_EQ(host.boxes().size(), boxes);
  EXPECT_FALSE(p().mouse.selectionShown);
  EXPECT_TRUE(IsItemGrayed(kCmdCopy));
  EXPECT_EQ(ClientPixels(window, w, h), shown) << "the frame is off the window";
  ASSERT_TRUE(ui::OpenClipboard(0));
  const auto dib = ui::GetClipboardData(ui::CF_DIB);
  ui::CloseClipboard();
  ASSERT_TRUE(dib);
  const ui::PackedDib picture(dib->bytes);
  ASSERT_EQ(picture.width(), 60);
  ASSERT_EQ(picture.height(), 40);
  EXPECT_TRUE(ui::IsClipboardFormatAvailable(ui::CF_BITMAP));
  // The DIB holds the window's pixels of the rectangle (24 bits, rows from the bottom).
  const auto bits = picture.bits();
  // 60 pixels of 3 bytes make 180, already a multiple of 4, so these rows have no padding.
  const int row = ui::DibRowBytes(60, 24);
  for (int y : {0, 39})
    for (int x : {0, 59}) {
      // Row 0 of the picture is stored last, hence 39 - y. The bytes of a pixel are blue, green,
      // red and are put together as 0xRRGGBB to match the window's pixels, whose top byte is
      // masked off.
      const std::uint8_t* px = bits.data() + (39 - y) * row + 3 * x;
      const std::uint32_t colour = std::uint32_t{px[2]} << 16 | std::uint32_t{px[1]} << 8 | px[0];
      EXPECT_EQ(colour, shown[static_cast<std::size_t>((20 + y) * w + 100 + x)] & 0xFFFFFF) << x << "," << y;
    }
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// The range is half open. The lower line is rounded down to the start of its column, so 10 at
// compression 8 gives 8, and the higher one is taken to the end of its column, so 200 at
// compression 4 gives 204. The order of cursor and marker does not matter, and both on scan 5 give
// the single scan 5 to 6.
TEST(ClearMarksRange, FromTheLowerLinesColumnThroughTheHigherLinesColumnWithinTheData) {
  struct Case {
    std::int64_t cursor, marker;
    int compression;
    ClearedRange expected;
  };
  // A marker set at a lower compression lies inside a column (10 in 8..15): its whole column.
  for (const Case& c : {Case{200, 100, 1, {100, 201}}, Case{100, 200, 4, {100, 204}}, Case{392, 10, 8, {8, 400}},
                        Case{5, 5, 1, {5, 6}}}) {
    const ClearedRange got = ClearedScans(c.cursor, c.marker, c.compression, 400);
    EXPECT_EQ(got.first, c.expected.first) << c.cursor << " " << c.marker;
    EXPECT_EQ(got.end, c.expected.end) << c.cursor << " " << c.marker;
  }
}

// Marks are the two low bits of a sample word. The tests set them in the fixture, run the command
// and read them back from the file on disk, so a change made just in memory would not pass.
class ClearMarks : public WindowRig {
 protected:
  // Channel 1 marked at scans 50, 150 and 250, channel 0 at 150; the time marker on scan 100 and
  // the cursor on the middle scan (200) as the window opens it.
  void Open(std::uint8_t byte782, bool marksShown) {
    WriteParameterFile(0x80, byte782);
    Fixture f = StepFixture(400);
    // Samples are interleaved by scan, so channel 1 of a scan is at 2 * scan + 1. Channel 0 gets
    // the value 2 instead of 3, which tells the two channels' marks apart when they are read back.
    for (int scan : {50, 150, 250}) f.samples[static_cast<std::size_t>(2 * scan + 1)] |= 3;
    f.samples[2 * 150] |= 2;
    f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker | (marksShown ? kDisplayEventMarks : 0);
    f.markerScan = 100;
    WriteFixture("MARKS.KVR", f);
    ASSERT_NE(Start({"MARKS.KVR"}), 0u);
    ASSERT_EQ(CursorScan(p()), 200);
    p().selectedSlot = 1;
  }
  // The flag bits of a channel's word of a scan, as the file holds them.
  static int Flags(int scan, int channel) {
    std::ifstream in("MARKS.KVR", std::ios::binary);
    std::uint16_t headerSize = 0, word = 0;
    in.seekg(6);
    in.read(reinterpret_cast<char*>(&headerSize), 2);
    // The 16-bit word at offset 6 gives the size of the header, where the samples begin. Channel 1
    // of scan 150 is then at 4 * 150 + 2 = 602 bytes after it.
    in.seekg(headerSize + 4 * scan + 2 * channel);
    in.read(reinterpret_cast<char*>(&word), 2);
    return word & 3;
  }
};

TEST_F(ClearMarks, TheMarksBetweenCursorAndMarkerGoAfterTheQuestion) {
  // A failed ASSERT inside Open ends just that helper. This wrapper ends the test too, instead of
  // letting it go on without a proper window.
  ASSERT_NO_FATAL_FAILURE(Open(0, true));
  host.answerBox(ui::IDCANCEL);
  DoMenuCommand(p(), window, kCmdClearMarksToTm);
  EXPECT_EQ(LastBox(), "Clear Event Marks on channel 2 between cursor and TM?");
  EXPECT_EQ(Flags(150, 1), 3) << "Cancel changes nothing";
  host.answerBox(ui::IDOK);
  DoMenuCommand(p(), window, kCmdClearMarksToTm);
  // The lines are at 100 and 200, so the mark at 150 goes while those at 50 and 250 lie outside.
  EXPECT_EQ(Flags(150, 1), 0) << "between marker and cursor";
  EXPECT_EQ(Flags(50, 1), 3);
  EXPECT_EQ(Flags(250, 1), 3);
  EXPECT_EQ(Flags(150, 0), 2) << "the other channel keeps its mark";
  // Clearing has to write to the recording. Afterwards the file must be back in shared reading and
  // the program no longer busy.
  EXPECT_EQ(p().file.accessMode, kModeSharedRead);
  EXPECT_FALSE(p().busy);
}

// In a compressed view the marks go from the lower line's scan through the whole column of the
// higher one, and nothing beside that range; a marker on the last scan clears the file's last
// mark. The file is read back.
TEST_F(ClearMarks, ACompressedViewClearsThroughTheHigherLinesColumnAndNoFurther) {
  constexpr int kScans = 4000, kK = 4;
  WriteParameterFile(0x80, 0x20);  // no question
  for (const std::uint32_t marker : {100u, 3999u}) {
    SCOPED_TRACE(marker);
    Fixture f = StepFixture(kScans);
    f.compression = kK;
    f.displayOptions = kDisplayDataCursor | kDisplayTimeMarker | kDisplayEventMarks;
    f.markerScan = marker;
    f.cursorScan = 200;
    // Channel 1 marked around both lines, channel 0 on the same scans.
    const std::int64_t lines[] = {200, marker};
    // With the marker at 100 the range runs from 100 to 200. With it at 3999 the cursor becomes
    // the lower line, so both orders are covered.
    const std::int64_t lo = std::min<std::int64_t>(200, marker), hi = std::max<std::int64_t>(200, marker);
    std::vector<std::int64_t> marked;
    // Marks go just inside and just outside each edge. For the marker at 100 these are 99, 100,
    // 101, 199, 200, 203, 204 and 3999, of which 100 to 203 are cleared. For 3999 the scans past
    // the end are dropped, and the repeated 3999 does no harm since the bits are set with OR.
    for (std::int64_t s : {lo - 1, lo, lo + 1, hi - 1, hi, hi + kK - 1, hi + kK, std::int64_t{kScans - 1}})
      if (s >= 0 && s < kScans) marked.push_back(s);
    for (std::int64_t s : marked) {
      f.samples[static_cast<std::size_t>(2 * s + 1)] |= 3;
      f.samples[static_cast<std::size_t>(2 * s)] |= 2;
    }
    WriteFixture("MARKS.KVR", f);
    ASSERT_NE(Start({"MARKS.KVR"}), 0u);
    ASSERT_EQ(CursorScan(p()), lines[0]);
    ASSERT_EQ(p().display.layout.K, kK);
    p().selectedSlot = 1;
    DoMenuCommand(p(), window, kCmdClearMarksToTm);
    for (std::int64_t s : marked) {
      // The last column is cut at the end of the data: 3999 + 4 = 4003 becomes 4000.
      const bool cleared = s >= lo && s < std::min<std::int64_t>(hi + kK, kScans);
      EXPECT_EQ(Flags(static_cast<int>(s), 1), cleared ? 0 : 3) << "scan " << s;
      EXPECT_EQ(Flags(static_cast<int>(s), 0), 2) << "scan " << s << ": the other channel keeps its mark";
    }
    ui::DestroyWindow(window);
    Pump();
  }
}

// Bit 0x20 of the parameter byte leaves the question out, so no answer is queued here. The second
// half writes the recording anew with its marks hidden; the command must refuse and leave the mark
// at 150 in the file.
TEST_F(ClearMarks, TheParameterFileCanLeaveTheQuestionOutAndHiddenMarksAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Open(0x20, true));
  const std::size_t boxes = host.boxes().size();
  DoMenuCommand(p(), window, kCmdClearMarksToTm);
  EXPECT_EQ(host.boxes().size(), boxes) << "no question";
  EXPECT_EQ(Flags(150, 1), 0);
  ui::DestroyWindow(window);
  Pump();
  ASSERT_NO_FATAL_FAILURE(Open(0, false));
  DoMenuCommand(p(), window, kCmdClearMarksToTm);
  EXPECT_EQ(LastBox(), "Options Event Marks must be enabled to edit marks.");
  EXPECT_EQ(Flags(150, 1), 3);
}

}  // namespace
}  // namespace kx::pb::test
