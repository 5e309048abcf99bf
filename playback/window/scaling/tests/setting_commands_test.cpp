// The display setting dialogs: the checks of what is typed (compression limits, the time per
// division turned into the nearest compression, the screen-format code, the grid spacing) and
// the commands that apply their answers to the view.
#include <gtest/gtest.h>

#include "playback/window/program/commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/tests/support/window_rig.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

TEST(SettingChecks, CompressionLimitsAndTheNearestCompressionOfATimePerDivision) {
  // Usable values under these limits are -10 to -2 and 1 to 5. The gap between them is deliberate:
  // -1 would mean one column a scan, which is what 1 already says, and 0 means nothing.
  const CompressionLimits limits{5, -10};
  struct Check {
    long value;
    PbString expected;
  };
  // Each edge is tried from both sides: 5 against 6, 1 against 0, -2 against -1, -10 against -11.
  // Only a value above the largest gets the message of its own; 0, -1 and -11 share the other one.
  for (const Check& c : {Check{5, kAccepted}, Check{6, kStrCompressionTooLarge}, Check{1, kAccepted},
                         Check{0, kStrCompressionOutside}, Check{-1, kStrCompressionOutside}, Check{-2, kAccepted},
                         Check{-10, kAccepted}, Check{-11, kStrCompressionOutside}})
    EXPECT_EQ(CheckCompression(c.value, limits), c.expected) << c.value;
  // So many scans that ten columns a scan would overflow the column numbers: fewer are allowed.
  EXPECT_EQ(CompressionLimitsFor(0x7FFFFFFD / 4, 640, 1).mostNegative, -3);
  // With 1000 scans, ten columns a scan give only 10000 columns, far from any overflow, so the
  // usual -10 stands. In the case before, four columns a scan would already make 2147483644
  // columns, three short of the largest 32-bit number.
  EXPECT_EQ(CompressionLimitsFor(1000, 640, 2).mostNegative, -10);

  struct Time {
    double typed;  // one division lasts 2 s at compression 1
    long expected;
  };
  // From 2 s upwards the expected value is the typed time over 2 s; below that it is 2 s over the
  // typed time, made negative. So 1.0 gives 2 and thus -2, 0.8 gives 2.5 and thus -3, and 0.02
  // gives 100, which is held at -10.
  const Time times[] = {
      {2, 1},       {7, 4},      // 3.5 divisions round up
      {100, 5},                  // never above the largest
      {1.0, -2},    {0.8, -3},   // 0.8 lies nearer 2/3 than 1: three columns a scan
      {0.9, -2},                 // and 0.9 nearer 1
      {-1.0, -2},                // the sign of the typed time is ignored
      {0.02, -10},  {0, -10},    // the most stretched at most
  };
  for (const Time& t : times) EXPECT_EQ(CompressionForTime(t.typed, 2.0, limits), t.expected) << t.typed;
  // The way back from a compression to its time: an expansion of 4 divides the 2 s by 4, a
  // compression of 3 multiplies them by 3.
  EXPECT_DOUBLE_EQ(TimePerDivisionOf(-4, 2.0), 0.5);
  EXPECT_DOUBLE_EQ(TimePerDivisionOf(3, 2.0), 6.0);
}

TEST(SettingChecks, ScreenFormatCodesAndGridSpacing) {
  struct Format {
    const char* typed;
    bool overlapped;
    PbString message;
    int code;
  };
  // The code is twice the number of waveforms, plus 1 when they are not overlapped: 4 gives 8 + 1
  // = 9, while 3 overlapped is first rounded up to 4 and gives 8. A refused entry leaves the code
  // 0, and the message is what tells the refusal.
  const Format formats[] = {
      {"4", false, kAccepted, 9},  {"3", true, kAccepted, 8},  // rounded up to an even count
      {"0", false, kAccepted, 1},  {"16", false, kAccepted, 33}, {"32", true, kAccepted, 64},
      {"17", false, kStrTooManyChannels, 0}, {"33", true, kStrTooManyChannels, 0},
      {"-1", false, kStrTooFewChannels, 0},  {"x", false, kStrTooFewChannels, 0},
  };
  for (const Format& f : formats) {
    const FormatAnswer a = ScreenFormatCode(f.typed, f.overlapped);
    EXPECT_EQ(a.message, f.message) << f.typed;
    EXPECT_EQ(a.code, f.code) << f.typed;
  }
  struct Grid {
    const char* typed;
    PbString message;
    int value;
  };
  for (const Grid& g : {Grid{"12", kAccepted, 12}, Grid{" 0", kAccepted, 0}, Grid{"63", kAccepted, 63},
                        Grid{"64", kStrValueAbove, -1}, Grid{"-1", kStrValueBelow, -1}, Grid{"ten", kStrValueIllegal, -1},
                        Grid{"", kStrValueIllegal, -1}}) {
    // Starting from -1, which no accepted spacing can be, shows that a refused entry leaves the
    // caller's value untouched.
    int value = -1;
    EXPECT_EQ(CheckGridSpacing(g.typed, value), g.message) << g.typed;
    EXPECT_EQ(value, g.value) << g.typed;
  }
}

class SettingCommands : public WindowRig {
 protected:
  // The base set-up comes first, and the parameter file and the recording have to exist before the
  // program is started on them. A start that returns 0 ends the test here, since every test below
  // needs the window.
  void SetUp() override {
    WindowRig::SetUp();
    WriteParameterFile();
    WriteFixture("STEP.KVR", StepFixture(4000));
    ASSERT_NE(Start({"STEP.KVR"}), 0u);
  }
  bool Checked(ui::UINT id) const {
    return (ui::GetMenuState(ui::GetMenu(window), id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0;
  }
};

TEST_F(SettingCommands, CompressionTakesTheTypedValueAndRefusesMxMnBesideALiveDisplay) {
  // The script is handed over before the command because the dialog runs inside it. The first OK
  // is refused for the 0 and leaves the dialog open, so the same dialog can go on to take the 4.
  host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "0"), "OK", Type(kCompressionEdit, "4"), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  EXPECT_EQ(LastBox(), "Compression is less than 1 but outside limits -10 to -2.");
  EXPECT_EQ(p().display.layout.K, 4);
  EXPECT_EQ(p().display.layout.E, 1);

  // A negative entry is split between two fields: -2 becomes K 1 and E 2, just as 4 became K 4 and
  // E 1 above.
  host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "-2"), Click(kCompressionLastMethod), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  EXPECT_EQ(p().display.layout.K, 1);
  EXPECT_EQ(p().display.layout.E, 2);
  EXPECT_EQ(p().file.view.columnMethod, 3u);
  // The method is also kept in the upper four bits of this option byte: MxMn is 3, which reads
  // there as 0x30.
  EXPECT_EQ(p().file.view.displayOptions2 & 0xF0, 0x30);

  DoMenuCommand(p(), window, kCmdLiveFromBeginning);  // time only: MxMn may stay; now back to MID and a live mode
  host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionFirstMethod), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  ASSERT_EQ(p().file.view.columnMethod, 0u);
  DoMenuCommand(p(), window, kCmdLiveDifferenceFromTm);
  // The count taken beforehand proves that this dialog raised exactly one message, since boxes
  // from earlier steps are still in the list.
  const std::size_t boxes = host.boxes().size();
  host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionLastMethod), "OK"}));
  DoMenuCommand(p(), window, kCmdCompression);
  ASSERT_EQ(host.boxes().size(), boxes + 1);
  EXPECT_EQ(LastBox(), "Options Select Live Display must be Time before selecting MxMn.");
  EXPECT_EQ(p().file.view.columnMethod, 0u) << "the method stays";

  // The button ends the dialog by itself, so the script needs no OK after it.
  host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionOne)}));  // "&1"
  DoMenuCommand(p(), window, kCmdCompression);
  EXPECT_EQ(p().display.layout.K, 1);
  EXPECT_EQ(p().display.layout.E, 1);
  EXPECT_TRUE(ui::IsWindowEnabled(p().scrollBar)) << "a file longer than the screen scrolls";
  host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionMaximum)}));  // "Maximum": the whole file on one screen
  DoMenuCommand(p(), window, kCmdCompression);
  // The number of screens the file fills uncompressed is also the compression that brings it onto
  // one screen.
  EXPECT_EQ(p().display.layout.K, CountScreens(p().display.layout));
  EXPECT_TRUE(FileFitsScreen(p().display.layout));
  EXPECT_FALSE(ui::IsWindowEnabled(p().scrollBar)) << "the whole file leaves nothing to scroll";
  // Going back to 1 checks that the scroll bar is enabled again once the file no longer fits the
  // screen.
  host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionOne)}));
  DoMenuCommand(p(), window, kCmdCompression);
  EXPECT_TRUE(ui::IsWindowEnabled(p().scrollBar));
}

TEST_F(SettingCommands, ATimePerDivisionTypedIsTheCompressionTakenWhetherOkIsClickedOrEnterPressed) {
  // A division is 20 columns of 0.1 s scans: 2 s at compression 1.
  const struct {
    const char* time;
    const char* end;  // how the dialog is left
    int K, E;
  } cases[] = {{"8", "OK", 4, 1}, {"8", "key:RETURN", 4, 1}, {"0.5", "key:RETURN", 1, 4}, {"2", "key:ENTER", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.time) + " " + c.end);
    // The 3 is typed first as a decoy: a K of 3 afterwards would mean that the compression field
    // had won over the time typed later. With 2 s a division, 8 s gives compression 4 and 0.5 s
    // gives four columns a scan.
    host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "3"), Type(kCompressionTimeEdit, c.time), c.end}));
    DoMenuCommand(p(), window, kCmdCompression);
    EXPECT_EQ(p().display.layout.K, c.K);
    EXPECT_EQ(p().display.layout.E, c.E);
  }
}

TEST_F(SettingCommands, UserFormatGridSpacingAndDigitalPlotChangeTheView) {
  // 40 is above the 16 waveforms allowed without overlap and is refused; the dialog stays open for
  // the second entry.
  host.scriptDialog(
      Script("FORMATBOX", {Type(kFormatEdit, "40"), "OK", Type(kFormatEdit, "3"), Click(kFormatOverlapped), "OK"}));
  DoMenuCommand(p(), window, kCmdUserFormat);
  EXPECT_EQ(BoxTexts().front(), "Too many channels.");
  const DataFileHeader h = p().header();
  EXPECT_EQ(h.screenFormat, 2) << "overlapped";
  EXPECT_EQ(h.screenFormat * h.stripCount, 4) << "three waveforms overlapped become four";
  EXPECT_TRUE(Checked(kCmdFormat4Overlapped));

  int w = 0, hgt = 0;
  const std::vector<std::uint32_t> before = ClientPixels(window, w, hgt);
  host.scriptDialog(Script("GRIDSPACINGBOX", {Type(kGridSpacingEdit, "64"), "OK", Type(kGridSpacingEdit, "10"), "OK"}));
  DoMenuCommand(p(), window, kCmdGridSpacing);
  Pump();
  EXPECT_EQ(LastBox(), "Value must not be greater than 63.");
  // The header keeps the spacing above the two lowest bits of this field, so those are shifted out
  // before comparing.
  EXPECT_EQ(p().header().slotsAndGrid >> 2, 10);
  EXPECT_EQ(p().display.grid.division, 10);
  EXPECT_NE(ClientPixels(window, w, hgt), before) << "the grid drawn every 10 pixels";

  // The digital plot command works on the selected strip; the first one is chosen here, and the
  // checks below read channel record 0.
  p().selectedSlot = 0;
  host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox + 1), Click(kFirstInversionBox + 3), "OK"}));
  DoMenuCommand(p(), window, kCmdDigitalPlot);
  EXPECT_EQ(p().records()[0].channelMode & 0x6000, 0x6000) << "plotted digital";
  // Input k has bit k, so boxes 1 and 3 give 2 + 8 = 0x0A.
  EXPECT_EQ(p().records()[0].gainRange, 0x0A) << "inputs 1 and 3 inverted";
  EXPECT_TRUE(Checked(kCmdDigitalPlot));
  // A box is clicked before Cancel so that unchanged bits show the click was dropped.
  host.scriptDialog(Script("DIGINVBOX", {Click(kFirstInversionBox + 1), "Cancel"}));
  DoMenuCommand(p(), window, kCmdDigitalPlot);
  EXPECT_EQ(p().records()[0].gainRange, 0x0A) << "Cancel keeps the bits";
}

// The strips' user annotations stay drawn when the grid spacing is set: the same spacing
// again leaves the view as it was.
TEST_F(SettingCommands, GridSpacingKeepsTheStripsAnnotations) {
  Fixture f = StepFixture(4000);
  f.annotations = {"inlet pressure", "outlet pressure"};
  WriteFixture("NOTED.KVR", f);
  ASSERT_EQ(OpenOrAskAgain(p(), window, "NOTED.KVR"), 1);
  // The command switches the annotations over, so it is sent only when they are off.
  if (!p().display.grid.annotations) DoMenuCommand(p(), window, kCmdShowAnnotations);
  ASSERT_TRUE(p().display.grid.annotations);
  Pump();
  int w = 0, hgt = 0;
  const std::vector<std::uint32_t> shown = ClientPixels(window, w, hgt);
  // Hiding the annotations must change the picture; otherwise the comparison at the end could
  // succeed without any having been drawn.
  DoMenuCommand(p(), window, kCmdShowAnnotations);
  Pump();
  ASSERT_NE(ClientPixels(window, w, hgt), shown) << "the annotations are drawn";
  DoMenuCommand(p(), window, kCmdShowAnnotations);
  // Typing the spacing already in use keeps the grid itself the same, so a difference in the final
  // picture would come from something else, such as lost annotations.
  const std::string spacing = std::to_string(p().display.grid.division);
  host.scriptDialog(Script("GRIDSPACINGBOX", {Type(kGridSpacingEdit, spacing), "OK"}));
  DoMenuCommand(p(), window, kCmdGridSpacing);
  Pump();
  EXPECT_EQ(ClientPixels(window, w, hgt), shown);
}

}  // namespace
}  // namespace kx::pb::test
