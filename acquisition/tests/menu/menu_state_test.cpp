// The per-channel menu availability: the rules from the selected waveform's channel, and the
// menu touched only when an enable state changes while the check marks follow every update.
#include "acquisition/menu/menu_state.h"

#include <gtest/gtest.h>

#include "acquisition/ids/command_ids.h"
#include "ui/host/scripted_host.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using namespace ui;

// The rules are tested here on plain input structs, with no window or menu. A 1 in noWaveform,
// noChannel or noSettings means that what depends on that thing is unavailable: with nothing
// selected all three are 1, while an analog channel being recorded only sets noSettings.
TEST(MenuAvailability, FollowsTheSelectedChannel) {
  struct Case {
    const char* what;
    MenuStateInputs in;
    std::uint8_t noWaveform, noChannel, noSettings;
    bool analog, digital, plotGrayed;
  };
  // Each case starts from a selected waveform on channel 3 and changes just what it is about. A
  // case that does not set the channel is therefore also a case for a channel other than 8.
  const auto with = [](auto change) {
    MenuStateInputs in;
    in.waveformSelected = true;
    in.channel = 3;
    change(in);
    return in;
  };
  // A digital-capable channel normally loses its settings and gets a choice of plot. On a
  // text-list device that holds for channel 8 only: channel 3 gives noSettings 0 with the plot
  // items gray, channel 8 gives 1 with them available. The last case shows that plottedDigital
  // alone still takes the settings away there, yet leaves the plot shown as analog and without a
  // choice.
  for (const Case& c : {
           Case{"nothing selected", MenuStateInputs{}, 1, 1, 1, true, false, true},
           Case{"waveform without channel", with([](auto& in) { in.channel = -1; }), 0, 1, 1, true, false, true},
           Case{"analog channel", with([](auto&) {}), 0, 0, 0, true, false, true},
           Case{"analog channel while recording", with([](auto& in) { in.recordingOpen = true; }), 0, 0, 1, true, false, true},
           Case{"digital input plotted as values", with([](auto& in) { in.digitalCapable = true; }), 0, 0, 1, true, false, false},
           Case{"digital input plotted as bits",
                with([](auto& in) { in.digitalCapable = true; in.plottedDigital = true; }), 0, 0, 1, false, true, false},
           Case{"text-list device, digital-capable channel other than 8",
                with([](auto& in) { in.digitalCapable = true; in.usbTextList = true; }), 0, 0, 0, true, false, true},
           Case{"text-list device, channel 8",
                with([](auto& in) { in.digitalCapable = true; in.usbTextList = true; in.channel = 8; }), 0, 0, 1, true, false, false},
           Case{"text-list device, channel plotted digital but not capable",
                with([](auto& in) { in.usbTextList = true; in.plottedDigital = true; }), 0, 0, 1, true, false, true},
       }) {
    SCOPED_TRACE(c.what);
    const MenuAvailability a = ComputeMenuAvailability(c.in);
    EXPECT_EQ(a.noWaveform, c.noWaveform);
    EXPECT_EQ(a.noChannel, c.noChannel);
    EXPECT_EQ(a.noSettings, c.noSettings);
    // Without a channel the plot fields are not compared, so the values in the first two rows for
    // them are fillers and prove nothing.
    if (c.noChannel == 0) {
      EXPECT_EQ(a.analogChecked, c.analog);
      EXPECT_EQ(a.digitalChecked, c.digital);
      EXPECT_EQ(a.plotItemsGrayed, c.plotGrayed);
    }
  }
}

// These tests run UpdateMenuState on a real menu attached to a window. Every test gets its own
// cache, so its first update has no earlier result to compare with.
class MenuStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MenuStateTest";
    RegisterClass(wc);
    // The template must be registered before LoadMenu asks for it by name. The order of the popups
    // matters as well: Scaling is reached by kScalingMenuPosition, so a popup added before it
    // would make scalingGrayed read another menu.
    RegisterMenuTemplate("MenuStateTest", {
        {"&File", 0, 0, {{"&Record", kCmdRecord}}},
        {"&View", 0, 0, {{"&Assign Channel", kCmdAssignChannel}, {"Assign &Range", kCmdAssignRange},
                         {"Channel &Properties", kCmdChannelProperties}}},
        {"&Settings", 0, 0, {{"&Channel Settings", kCmdChannelSettings}, {"&Frequency", kCmdFrequency},
                             {"&Low Calibration", kCmdLowCalibration}}},
        {"S&caling", 0, 0, {{"&Limits", kCmdLimits}, {"&Invert", kCmdInvert}, {"&Analog Plot", kCmdAnalogPlot},
                            {"&Digital Plot", kCmdDigitalPlot}}},
    });
    window = CreateWindow("MenuStateTest", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0,
                          LoadMenu("MenuStateTest"));
    menu = GetMenu(window);
  }
  void TearDown() override { DestroyWindow(window); }
  bool grayed(UINT command) const { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  bool checked(UINT command) const { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  // A popup has no command id, so its gray state can only be asked for by position.
  bool scalingGrayed() const {
    return (GetMenuState(menu, kScalingMenuPosition, MF_BYPOSITION) & MF_GRAYED) != 0;
  }
  // Gives a plain analog channel. The sign of the scale is what decides the Invert check mark.
  MenuStateInputs channel(int c, float scale = 1.0f) const {
    MenuStateInputs in;
    in.waveformSelected = true;
    in.channel = c;
    in.displayScale = scale;
    return in;
  }

  // As a member the host exists before SetUp creates the window and until after TearDown has
  // destroyed it.
  ScriptedHost host;
  HWND window = 0;
  HMENU menu = 0;
  MenuStateCache cache;
};

TEST_F(MenuStateTest, FirstUpdateSetsEveryStateThenOnlyChanges) {
  UpdateMenuState(window, MenuStateInputs{}, cache);
  for (UINT c : {kCmdAssignChannel, kCmdAssignRange, kCmdChannelProperties, kCmdLimits, kCmdInvert,
                 kCmdChannelSettings, kCmdFrequency, kCmdLowCalibration})
    EXPECT_TRUE(grayed(c)) << c;
  EXPECT_TRUE(scalingGrayed());
  // Record does not depend on the selected channel, so the update leaves it alone.
  EXPECT_FALSE(grayed(kCmdRecord));

  // A change made behind the menu state's back survives an update without a change: the menu
  // is not touched again.
  EnableMenuItem(menu, kCmdAssignChannel, MF_BYCOMMAND | MF_ENABLED);
  EnableMenuItem(menu, kCmdLimits, MF_BYCOMMAND | MF_ENABLED);
  UpdateMenuState(window, MenuStateInputs{}, cache);
  EXPECT_FALSE(grayed(kCmdAssignChannel));
  EXPECT_FALSE(grayed(kCmdLimits));

  // Going from no selection to channel 2 turns all three flags from 1 to 0, so the items are
  // written again and both changes made by hand above are overtaken.
  UpdateMenuState(window, channel(2), cache);
  for (UINT c : {kCmdAssignChannel, kCmdChannelProperties, kCmdLimits, kCmdInvert, kCmdChannelSettings,
                 kCmdFrequency, kCmdLowCalibration})
    EXPECT_FALSE(grayed(c)) << c;
  EXPECT_FALSE(scalingGrayed());
  // Gray and checked together is intended: the check tells how the channel is plotted, the gray
  // state that there is no other way to plot it.
  EXPECT_TRUE(grayed(kCmdAnalogPlot));
  EXPECT_TRUE(checked(kCmdAnalogPlot));
}

// Only the sign of the scale differs between the first two updates, so a mark refreshed only along
// with the enable states would stay on Invert.
TEST_F(MenuStateTest, CheckMarksFollowEveryUpdate) {
  UpdateMenuState(window, channel(2, -2.0f), cache);
  EXPECT_TRUE(checked(kCmdInvert));
  UpdateMenuState(window, channel(2, 2.0f), cache);  // no enable state changed
  EXPECT_FALSE(checked(kCmdInvert));
  MenuStateInputs digital = channel(2);
  digital.digitalCapable = true;
  digital.plottedDigital = true;
  UpdateMenuState(window, digital, cache);
  EXPECT_TRUE(checked(kCmdDigitalPlot));
  EXPECT_FALSE(checked(kCmdAnalogPlot));
  EXPECT_FALSE(grayed(kCmdDigitalPlot));
  EXPECT_TRUE(grayed(kCmdChannelSettings));  // a digital input has no channel settings
}

TEST_F(MenuStateTest, FrequencyNeedsTheDriverExportsAndSlaveModeKeepsScaling) {
  MenuStateInputs in = channel(1);
  in.frequencyExports = false;
  in.slaveMode = true;
  EnableMenuItem(menu, kScalingMenuPosition, MF_BYPOSITION | MF_ENABLED);
  // Nothing is selected, which grays Scaling in the first test. The cache is new too, so it is
  // slave mode that keeps the popup enabled and not a skipped update.
  UpdateMenuState(window, MenuStateInputs{.frequencyExports = false, .slaveMode = true}, cache);
  EXPECT_FALSE(scalingGrayed());
  UpdateMenuState(window, in, cache);
  EXPECT_FALSE(grayed(kCmdChannelSettings));
  // The channel has its settings, as the line before shows, so Frequency is gray for the lack of
  // driver exports alone.
  EXPECT_TRUE(grayed(kCmdFrequency));
}

}  // namespace
}  // namespace kx::acq
