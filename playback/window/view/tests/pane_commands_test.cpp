// Undo and the split between the strips and the lower pane, run from the window's menu on the
// step recording (two channels, one strip each): every scale command taken back by Undo and the
// item's enabling; More and Less Bottom Y against the pane's share of the height; Exit/Enter
// Split with its memory per waveforms-per-strip value and for a spectrum; Split from the keyboard.
#include <gtest/gtest.h>

#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/display_setting_dialogs.h"
#include "playback/window/program/mouse_handlers.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/view/strip_assignment.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/xy/xy_pane.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Script;
using ui::test::Type;

class PaneCommands : public WindowRig {
 protected:
  void Open(Fixture f = StepFixture(400)) {
    WriteParameterFile();
    WriteFixture("PANE.KVR", f);
    ASSERT_NE(Start({"PANE.KVR"}), 0u);
    Select(0);
  }
  void Select(int slot) {
    SelectStrip(p(), window, slot);
    Pump();
  }
  void Command(ui::UINT id) {
    DoMenuCommand(p(), window, id);
    Pump();
  }
  bool Grayed(ui::UINT id) {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & (ui::MF_GRAYED | ui::MF_DISABLED)) != 0;
  }
  std::pair<float, float> ScaleOf(unsigned channel) {
    const ChannelRecord r = p().file.record(channel);
    return {r.displayScale, r.displayOffset};
  }
  const DisplayLayout& Layout() { return p().display.layout; }
  // The rows strips and pane share: the client height less the status line and the scroll bar.
  int SharedHeight() { return Layout().clientHeight - Layout().textHeight - Layout().scrollBarHeight + 1; }
  void SetPane(int n) {
    SetXyMode(p(), window, n);
    Pump();
  }
};

struct UndoCase {
  const char* name;
  ui::UINT command;
  std::string script;  // the dialog's entries, for the commands that ask
};

class UndoScale : public PaneCommands, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoScale, UndoPutsBackScaleAndOffsetOfTheSelectedStripsChannel) {
  const UndoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_TRUE(Grayed(kCmdUndo)) << "nothing to undo yet";
  const auto before = ScaleOf(0);
  const auto other = ScaleOf(1);
  if (!c.script.empty()) host.scriptDialog(c.script);
  Command(c.command);
  const auto changed = ScaleOf(0);
  ASSERT_NE(changed, before) << c.name << ": the command changed the strip ";
  EXPECT_FALSE(Grayed(kCmdUndo)) << c.name;

  // On the other strip there is nothing to undo: the item grays and Undo changes nothing.
  Select(1);
  EXPECT_TRUE(Grayed(kCmdUndo)) << c.name;
  Command(kCmdUndo);
  EXPECT_EQ(ScaleOf(0), changed) << c.name;
  EXPECT_EQ(ScaleOf(1), other) << c.name;

  Select(0);
  EXPECT_FALSE(Grayed(kCmdUndo)) << c.name;
  Command(kCmdUndo);
  EXPECT_EQ(ScaleOf(0), before) << c.name;
  EXPECT_EQ(ScaleOf(1), other) << c.name;
  EXPECT_EQ(Grayed(kCmdInvert), false) << c.name;
  const bool inverted = (ui::GetMenuState(ui::GetMenu(window), 506, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  EXPECT_EQ(inverted, before.first < 0) << c.name << ": Invert's check follows the scale put back";
  // Undo remembers what it replaced: a second Undo takes the change back again.
  Command(kCmdUndo);
  EXPECT_EQ(ScaleOf(0), changed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UndoScale,
    ::testing::Values(UndoCase{"Limits", kCmdLimits,
                               Script("SCLLIMBOX", {Type(kLimitsTop, "5"), Type(kLimitsBottom, "0"), "OK"})},
                      UndoCase{"Autoscale", kCmdAutoscale, ""}, UndoCase{"Grow", kCmdGrow, ""},
                      UndoCase{"Shrink", kCmdShrink, ""}, UndoCase{"Invert", kCmdInvert, ""},
                      UndoCase{"Down 1", kCmdWaveformDown1, ""}, UndoCase{"Down 10", kCmdWaveformDown10, ""},
                      UndoCase{"Up 1", kCmdWaveformUp1, ""}, UndoCase{"Up 10", kCmdWaveformUp10, ""}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(PaneCommands, UndoWithoutAStripOrOnAnEmptyStripChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Command(kCmdGrow);
  const auto grown = ScaleOf(0);
  Select(-1);
  EXPECT_TRUE(Grayed(kCmdUndo));
  Command(kCmdUndo);
  EXPECT_EQ(ScaleOf(0), grown);
  EXPECT_TRUE(host.boxes().empty()) << "no refusal box: the item is simply grayed";
}

struct BottomCase {
  int from;
  ui::UINT command;
  int to;
};

class MoreLessBottom : public PaneCommands, public ::testing::WithParamInterface<BottomCase> {};

TEST_P(MoreLessBottom, StepsThePaneBySixteenthsOfTheSharedHeight) {
  const BottomCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  SetPane(c.from);
  const int stripBefore = p().display.strips.stripHeight;
  Command(c.command);
  EXPECT_EQ(Layout().paneSixteenths, c.to);
  EXPECT_EQ(XyPaneActive(p()), c.to > 0);
  EXPECT_EQ(Grayed(kCmdTogglePane), c.to == 0) << "the pane items follow the pane";
  if (c.to > 0 && c.to < 16) {
    EXPECT_EQ(Layout().paneHeight, (c.to * SharedHeight() + 8) / 16);
  }
  const int stripAfter = p().display.strips.stripHeight;
  EXPECT_EQ(stripAfter < stripBefore, c.to > c.from);
  EXPECT_EQ(stripAfter > stripBefore, c.to < c.from);
}

INSTANTIATE_TEST_SUITE_P(Steps, MoreLessBottom,
                         ::testing::Values(BottomCase{0, 310, 1}, BottomCase{8, 310, 9}, BottomCase{15, 310, 16},
                                           BottomCase{16, 310, 16}, BottomCase{8, 311, 7}, BottomCase{1, 311, 0},
                                           BottomCase{0, 311, 0}));

TEST_F(PaneCommands, ExitEnterSplitGivesThePaneBackItsSizeForEachWaveformsPerStrip) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 8) << "the size the file left";
  EXPECT_TRUE(XyPaneActive(p()));
  Command(kCmdMoreBottomY);
  Command(kCmdMoreBottomY);
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 0);
  EXPECT_FALSE(XyPaneActive(p()));
  EXPECT_TRUE(Grayed(kCmdTogglePane));
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 10);

  // Two waveforms per strip keep a size of their own.
  Command(kCmdExitEnterSplit);
  Command(kCmdFormat2Overlapped);  // 2 waveforms, overlapped
  ASSERT_EQ(p().header().screenFormat, 2);
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 10) << "nothing kept for this format yet: the last size";
  Command(kCmdLessBottomY);
  Command(kCmdLessBottomY);
  Command(kCmdLessBottomY);
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(p().header().screenFormat, 2);
  Command(kCmdFormat2);  // 2 waveforms
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 10);
  Command(kCmdExitEnterSplit);
  Command(kCmdFormat2Overlapped);
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 7);
}

TEST_F(PaneCommands, HidingThePanePutsBackTheWaveformsPerStripItWasShownWith) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_EQ(p().header().screenFormat, 1);
  Command(kCmdExitEnterSplit);
  Command(kCmdFormat2Overlapped);  // 2 waveforms, overlapped, with the pane
  const DataFileHeader overlapped = p().header();
  ASSERT_EQ(overlapped.screenFormat, 2);
  Command(kCmdExitEnterSplit);
  const DataFileHeader after = p().header();
  EXPECT_EQ(after.screenFormat, 1);
  EXPECT_EQ(after.stripCount, overlapped.stripCount) << "the strip count stays";
  EXPECT_EQ(after.slotsAndGrid, overlapped.slotsAndGrid) << "slot multiplier and grid spacing stay";
  EXPECT_FALSE(p().display.strips.overlapped);
  // Shown again and hidden: the format in use stays.
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(p().header().screenFormat, 1);
  EXPECT_TRUE(XyPaneActive(p()));
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(p().header().screenFormat, 1);
  EXPECT_EQ(p().header().stripCount, overlapped.stripCount);
}

TEST_F(PaneCommands, ShowingThePaneLowersItWhileTheStripsWouldBeTooLow) {
  ASSERT_NO_FATAL_FAILURE(Open());
  SetPane(16);
  Command(kCmdExitEnterSplit);
  Command(kCmdFormat8);  // 8 waveforms: the strips need more of the height
  Command(kCmdExitEnterSplit);
  const int strips = p().display.strips.strips;
  ASSERT_EQ(strips, 8);
  const int lowest = 2 * Layout().textHeight + 2;
  EXPECT_LT(Layout().paneSixteenths, 16);
  EXPECT_GT(Layout().paneSixteenths, 0);
  EXPECT_GE(Layout().H / strips, lowest) << "each strip keeps its rows";
  DisplayLayout bigger = Layout();
  ++bigger.paneSixteenths;
  LayoutWindowParts(bigger);
  EXPECT_LT(bigger.H / strips, lowest) << "one sixteenth more would be too much";
}

TEST_F(PaneCommands, APaneThatCannotGrowForLackOfMemorySaysSo) {
  ASSERT_NO_FATAL_FAILURE(Open());
  SetPane(8);
  // The pixel map may take no more than the pane has now.
  p().xy.memoryLimit = p().xy.map->cells().size() * sizeof(std::uint32_t);
  Command(kCmdMoreBottomY);
  EXPECT_EQ(Layout().paneSixteenths, 8);
  ASSERT_EQ(host.boxes().size(), 1u);
  EXPECT_EQ(host.boxes()[0].request.text, "Not enough memory for a larger XY bottom pane.");
  Command(kCmdLessBottomY);
  EXPECT_EQ(Layout().paneSixteenths, 7);
  EXPECT_EQ(host.boxes().size(), 1u) << "a smaller pane needs no more memory";
}

TEST_F(PaneCommands, ASpectrumHidesAndComesBackAndEndsWhenItsPaneIsTakenAway) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Command(kCmdDft);
  ASSERT_TRUE(SpectrumShown(p()));
  const int size = Layout().paneSixteenths;
  ASSERT_GT(size, 0);
  Command(kCmdMoreBottomY);
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, 0);
  EXPECT_TRUE(SpectrumShown(p())) << "the spectrum waits for its pane";
  EXPECT_FALSE(XyPaneActive(p()));
  Command(kCmdExitEnterSplit);
  EXPECT_EQ(Layout().paneSixteenths, size + 1);
  EXPECT_TRUE(SpectrumShown(p()));
  EXPECT_FALSE(XyPaneActive(p()));
  SetPane(1);
  Command(kCmdLessBottomY);
  EXPECT_FALSE(SpectrumShown(p())) << "Less Bottom Y to nothing ends the transform";
  EXPECT_EQ(Layout().paneSixteenths, 0);
  Command(kCmdDft);
  EXPECT_EQ(Layout().paneSixteenths, size + 1) << "the spectrum's size is the one it had before it was made smaller";
}

TEST_F(PaneCommands, SplitFromTheKeyboardMovesTheLineWithThePointer) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(Layout().scrollBarShown);
  const int line = Layout().H + Layout().textHeight;
  Command(kCmdSplit);
  ASSERT_TRUE(p().mouse.splitDrag);
  EXPECT_EQ(p().mouse.splitRow, line);
  ui::POINT at{};
  ui::GetCursorPos(&at);
  ui::ScreenToClient(window, &at);
  EXPECT_EQ(at.y, line) << "the pointer is put on the split line";
  EXPECT_LT(at.x, Layout().readoutWidth) << "over the split grip";

  // The arrow keys move the pointer with the line by growing steps, within the client area.
  for (const ui::WPARAM key : {ui::VK_DOWN, ui::VK_UP}) {
    for (int i = 0; i < 60; ++i) ui::SendMessage(window, ui::WM_KEYDOWN, key, 0);
    Pump();
    ui::POINT moved{};
    ui::GetCursorPos(&moved);
    ui::ScreenToClient(window, &moved);
    EXPECT_EQ(moved.y, key == ui::VK_DOWN ? Layout().clientHeight - 1 : 0) << "held against the client's edge";
    ui::SendMessage(window, ui::WM_KEYUP, key, 0);
  }
  ASSERT_TRUE(p().mouse.splitDrag);

  // Escape gives the drag up and leaves the strips as they were.
  ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
  Pump();
  EXPECT_FALSE(p().mouse.splitDrag);
  EXPECT_EQ(Layout().paneSixteenths, 0);

  // Enter ends it where the pointer went: half-way up the shared rows is about half the height.
  Command(kCmdSplit);
  const int row = line - SharedHeight() / 2;
  const int expected = SplitPaneSize(line, Layout().clientHeight, Layout().H, row, Layout().scrollBarHeight,
                                     Layout().textHeight);
  ASSERT_GT(expected, 5);
  ui::POINT client{at.x, row};
  ui::ClientToScreen(window, &client);
  ui::SetCursorPos(client.x, client.y);
  ui::SendMessage(window, ui::WM_KEYDOWN, ui::VK_RETURN, 0);
  Pump();
  EXPECT_FALSE(p().mouse.splitDrag);
  EXPECT_EQ(Layout().paneSixteenths, expected);
  EXPECT_TRUE(XyPaneActive(p()));

  // Without the main scroll bar there is no line to take up.
  SetPane(0);
  p().display.layout.scrollBarShown = false;
  Command(kCmdSplit);
  EXPECT_FALSE(p().mouse.splitDrag);
}

}  // namespace
}  // namespace kx::pb::test
