// The main window's menu bar: every command of the command table that has a menu item is on it
// (a command without one cannot be chosen, checked or grayed), the keys of the accelerator table
// beside their items, the start-up's states per device, the add-on items sorted into the View
// menu's submenu, and the Options and Preferences checks taken from the settings.
#include "acquisition/menu/menu_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "acquisition/display/display_geometry.h"
#include "acquisition/menu/menu_checks.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/program/command_table.h"
#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_block.h"
#include "platform/ini_file.h"
#include "platform/tests/support/child_process.h"
#include "ui/window/menu.h"
#include "ui/window/messages.h"

namespace kx::acq {
namespace {

// Loads the program's own menu bar without a window. The handle is kept in s.menu, where the menu
// functions look for it, and whatever handle is there at the end is destroyed with the fixture. A
// test that replaces the menu must therefore destroy the old one itself and leave a live one
// behind.
class MenuBar : public ::testing::Test {
 protected:
  MenuBar() {
    RegisterMenuTemplates();
    s.menu = ui::LoadMenu("KX361AC");
  }
  ~MenuBar() override { ui::DestroyMenu(s.menu); }
  // The lookup by command also finds items inside submenus, and kMenuFailed means that no item has
  // the id. The two helpers below do not test for that value, so their answer counts only for an
  // item that is present.
  bool present(ui::UINT id) const { return ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) != ui::kMenuFailed; }
  bool grayed(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0; }
  bool checked(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0; }

  test::MessageRig rig;
  ProgramState s;
};

TEST_F(MenuBar, EveryCommandOfTheTableHasItsItem) {
  // The list is written out by hand and not read from the command table: a command that gains a
  // menu item has to be added here to be covered.
  std::vector<ui::UINT> items = {
      kCmdOpen, kCmdOpenReference, kCmdClose, kCmdSaveDefaultSetup, kCmdRecord, kCmdStop, kCmdBrowse, kCmdExit,
      kCmdFreeze, kCmdUndo, kCmdCopy, kCmdSampleRate, kCmdChannels, kCmdChannelSettings, kCmdLowCalibration,
      kCmdHighCalibration, kCmdFixedCalibration, kCmdEuSettings, kCmdResetEu, kCmdUserAnnotation, kCmdInsertMark,
      kCmdInsertCommentedMark, kCmdCompressionDialog, kCmdCompressionDouble, kCmdCompressionHalve, kCmdResetCount,
      kCmdUpdateInterval, kCmdScrollLimit, kCmdSkipFactor, kCmdBeepOnGap, kCmdAlarmOnTrigger, kCmdFrameRate,
      kCmdMaximumSampleRate, kCmdOpenNewFileOnFull, kCmdRecordNextFileOnFull, kCmdFrequency, kCmdRmsWindowSize,
      kCmdNewPassword, kCmdAllowRelativeCalibration, kCmdWriteThrough, kCmdGridsEarly, kCmdBroadcastSync,
      kCmdExitOnFull, kCmdUsbOption1, kCmdUsbOption2, kCmdMaximumUsbBurstRate, kCmdAssignChannel, kCmdAssignRange,
      kCmdForwardRange, kCmdBackwardRange, kCmdNextPalette, kCmdPreviousPalette, kCmdUserPalette, kCmdToolbar,
      kCmdAddOnWebPage, kCmdChannelProperties, kCmdLimits, kCmdDivision, kCmdShowDynamicRange, kCmdGrow, kCmdShrink,
      kCmdInvert, kCmdWaveformDown1, kCmdWaveformDown10, kCmdWaveformUp1, kCmdWaveformUp10, kCmdAnalogPlot,
      kCmdDigitalPlot, kCmdCurrentData, kCmdDataDisplay, kCmdLimitDisplay, kCmdUnitsPerDivision, kCmdGrids,
      kCmdGridSpacing, kCmdAnnotationDisplay, kCmdScrollMode, kCmdOscilloscopeMode, kCmdTriggeredStorage,
      kCmdFastScroll, kCmdPauseGraphics, kCmdBeepOnFileFull, kCmdRemoteEventsPlus, kCmdRemoteEventsMinus,
      kCmdRemoteStorage1, kCmdRemoteStorage0, kHelpContents, kHelpKeyboard, kHelpMouse, kHelpSearch, kHelpHowToUse,
      kCmdAbout};
  // The screen formats are one unbroken run of ids, the user format last and included.
  for (ui::UINT format = kFormatCommandFirst; format <= kUserFormatCommand; ++format) items.push_back(format);
  for (ui::UINT id : items) EXPECT_TRUE(present(id)) << id;
  // Nothing to undo yet.
  for (ui::UINT id : items) EXPECT_EQ(grayed(id), id == kCmdUndo) << id;
  // Handled without an item, or with no handler at all.
  for (ui::UINT id : {kCmdToolbarEnded, kCmdToolbarClose, kScreenFormatHelpContext, 236u, 240u, kCmdFirstAddOn + 1}) {
    // The add-on id is missing because the template holds only the web page item; InsertAddOnItems
    // has not run here.
    EXPECT_FALSE(present(id)) << id;
  }

  // The menus the program reaches by position.
  EXPECT_EQ(ui::GetMenuItemID(ui::GetSubMenu(s.menu, kScalingMenuPosition), 0), kCmdLimits);
  // Both steps go by position, so an item inserted earlier in the View menu would shift the
  // submenu away from its constant. The web page has to be the last item, since the add-ons are
  // placed above it.
  const ui::HMENU addOns = ui::GetSubMenu(ui::GetSubMenu(s.menu, kViewMenuPosition), kAddOnSubmenuPosition);
  ASSERT_NE(addOns, 0u);
  EXPECT_EQ(ui::GetMenuItemID(addOns, ui::GetMenuItemCount(addOns) - 1), kCmdAddOnWebPage);
}

TEST_F(MenuBar, ItemsShowTheKeysThatReachThem) {
  struct Case {
    ui::UINT id;
    const char* text;
  };
  const Case cases[] = {
      {kCmdChannelSettings, "Channel Se&ttings...\tF10"},
      {kCmdLowCalibration, "&Low Calibration...\tF9"},
      {kCmdEuSettings, "&Engineering Unit Settings...\tCtrl+F8"},
      {kCmdDivision, "&Division...\tCtrl+Shift+V"},
      {kCmdShowDynamicRange, "Show Dynamic &Range\tAlt+R"},
      {kCmdRecord, "&Record\tCtrl+R"},
      {kCmdSampleRate, "&Sample Rate..."},
  };
  // The text after the tab is the key shown to the user. Sample Rate has no tab because it has no
  // key.
  for (const Case& c : cases) EXPECT_EQ(ui::GetMenuText(s.menu, c.id, ui::MF_BYCOMMAND), c.text) << c.id;
  // The shown text and the accelerator table are separate data, so F10 is looked up in the table
  // too. Comparing fVirt for equality means the key counts without Ctrl, Shift or Alt.
  const auto keys = CommandAccelerators();
  EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const ui::ACCEL& a) {
    return a.cmd == kCmdChannelSettings && a.key == ui::VK_F10 && a.fVirt == ui::FVIRTKEY;
  })) << "Channel Settings is F10";
}

TEST_F(MenuBar, StartupStatesFollowTheDevice) {
  enum State { enabled, grayedOut, deleted };
  struct Case {
    std::uint8_t letter;
    State channels, maximumRate, remote, resetCount, usbBurst;
  };
  const Case cases[] = {
      {'-', enabled, grayedOut, enabled, deleted, deleted},    // grouped: working letter 'Z'
      {'F', enabled, enabled, enabled, deleted, deleted},
      {'P', grayedOut, grayedOut, enabled, deleted, deleted},
      {0x1E, grayedOut, grayedOut, grayedOut, deleted, deleted},
      {'2', enabled, grayedOut, grayedOut, deleted, deleted},  // gain pairs
      {':', enabled, enabled, enabled, deleted, deleted},      // T0 protocol
      {'G', enabled, enabled, enabled, deleted, deleted},      // 91x series
      {'1', enabled, enabled, enabled, enabled, enabled},      // USB text list
      {'7', enabled, enabled, enabled, enabled, deleted},      // its 7 model
  };
  // Presence is asked first, because the gray bit of a missing item means nothing.
  auto stateOf = [&](ui::UINT id) { return !present(id) ? deleted : grayed(id) ? grayedOut : enabled; };
  // Each letter needs a freshly loaded menu, since SetStartupMenuState deletes items and they do
  // not come back. After '-' has removed Reset Count, the '1' case could not find it enabled.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ui::DestroyMenu(s.menu);
    s.menu = ui::LoadMenu("KX361AC");
    // The device must be classified, and its configured letter copied, before SetStartupMenuState
    // runs, because the states are chosen from them.
    s.device.letters = ClassifyDeviceLetter(c.letter);
    s.configuredLetter = s.device.letters.configuredLetter;
    // The flag is put into the parameter block only, not into s.settings, so the check on the
    // second USB option below shows that the start-up state is taken from the block.
    s.parameterFile.block.acquisitionFlags = AcquisitionFlag::resetCountOnManualRecord;
    // Bit 0 is set for one letter and clear for the others, so both states of the commented mark
    // item are seen.
    s.parameterFile.block.markOptions = c.letter == 'F' ? 0x01 : 0x00;
    SetStartupMenuState(s);
    EXPECT_EQ(stateOf(kCmdChannels), c.channels);
    EXPECT_EQ(stateOf(kCmdMaximumSampleRate), c.maximumRate);
    for (ui::UINT id = kCmdRemoteFirst; id <= kCmdRemoteLast; ++id) EXPECT_EQ(stateOf(id), c.remote) << id;
    // These three share one column because they appear and go together. The burst rate has its
    // own: with '7' they stay while it is deleted.
    for (ui::UINT id : {kCmdResetCount, kCmdUsbOption1, kCmdUsbOption2}) EXPECT_EQ(stateOf(id), c.resetCount) << id;
    EXPECT_EQ(stateOf(kCmdMaximumUsbBurstRate), c.usbBurst);
    if (c.resetCount != deleted) {
      EXPECT_FALSE(checked(kCmdUsbOption1));
      EXPECT_TRUE(checked(kCmdUsbOption2)) << "from bit 14 of word 956";
    }
    EXPECT_EQ(stateOf(kCmdCopy), grayedOut) << "Copy waits for a selection";
    EXPECT_EQ(stateOf(kCmdInsertCommentedMark), c.letter == 'F' ? grayedOut : enabled) << "bit 0 of byte 988";
    // The template does contain the calibration items, as the first test shows, so it is
    // SetStartupMenuState that removes them.
    for (ui::UINT id : {kCmdLowCalibration, kCmdHighCalibration, kCmdFixedCalibration}) {
      EXPECT_EQ(stateOf(id), deleted) << id << ": reached by its key";
    }
    EXPECT_EQ(stateOf(kCmdEuSettings), enabled);
    EXPECT_EQ(stateOf(kCmdRmsWindowSize), grayedOut) << "the driver has no RMS exports";
  }
  ui::DestroyMenu(s.menu);
  s.menu = ui::LoadMenu("KX361AC");
  // The settings of the last case, letter '7', remain in place and the three driver functions are
  // filled in together, so the change from gray to enabled comes from them. Having only some of
  // them is not tried.
  s.driver.SetAcqMethod = [](std::uint8_t, std::uint32_t) {};
  s.driver.SetF2VTrig = [](std::int32_t t) { return t; };
  s.driver.SetRMSAvgSmp = [](std::int16_t n) { return n; };
  SetStartupMenuState(s);
  EXPECT_EQ(stateOf(kCmdRmsWindowSize), enabled);
}

TEST_F(MenuBar, AddOnItemsAreSortedAboveTheWebPage) {
  kxtest::TempFolder folder;
  const std::string ini = folder / "ZODAROZ.INI";
  // The command id comes from the number in the key: TEXT1 is kCmdFirstAddOn + 1. The entry
  // REMOVED gets no item and its number is not reused, so "M&id" under TEXT4 keeps + 4. Sorting
  // passes over case and the leading ampersand; by plain characters "&Zeta" would come first and
  // "alpha" last.
  for (const auto& [key, text] : {std::pair{"TEXT1", "&Zeta"}, {"TEXT2", "REMOVED"}, {"TEXT3", "alpha"},
                                  {"TEXT4", "M&id"}}) {
    ASSERT_TRUE(plat::WritePrivateProfileString("Tools", key, text, ini.c_str()));
  }
  const ui::HMENU addOns = ui::GetSubMenu(ui::GetSubMenu(s.menu, kViewMenuPosition), kAddOnSubmenuPosition);
  InsertAddOnItems(addOns, ini);
  std::vector<ui::UINT> ids;
  for (int i = 0; i < ui::GetMenuItemCount(addOns); ++i) ids.push_back(ui::GetMenuItemID(addOns, i));
  EXPECT_EQ(ids, (std::vector<ui::UINT>{kCmdFirstAddOn + 3, kCmdFirstAddOn + 4, kCmdFirstAddOn + 1, kCmdAddOnWebPage}))
      << "alpha, Mid, Zeta, then the web page";
}

TEST_F(MenuBar, OptionAndPreferenceChecksFollowTheSettings) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas of the table can capture nothing and work only on
    // the state passed to them.
    void (*set)(ProgramState&);
    std::vector<ui::UINT> on;
  };
  // The display mode marks exclude one another and scrolling is the default, so Scroll Mode is
  // expected in every case but the oscilloscope one.
  const Case cases[] = {
      {"nothing on", [](ProgramState&) {}, {kCmdScrollMode}},
      {"944 switches",
       [](ProgramState& p) {
         p.settings.switches.beepOnGap = true;
         p.settings.switches.fastScroll = true;
         p.settings.switches.recordNextFileOnFull = true;
       },
       {kCmdBeepOnGap, kCmdFastScroll, kCmdRecordNextFileOnFull, kCmdScrollMode}},
      {"956 flags",
       [](ProgramState& p) {
         // The reset count flag is set as well but adds none of the watched checks, so the case
         // also shows that it does not spill over to another item.
         p.settings.acquisitionFlags = AcquisitionFlag::exitOnFull | AcquisitionFlag::writeThrough |
                                       AcquisitionFlag::resetCountOnNewFile;
       },
       {kCmdExitOnFull, kCmdWriteThrough, kCmdScrollMode}},
      {"display options",
       [](ProgramState& p) {
         p.header.displayOptions = kDisplayDataCursor | kDisplayDataDisplay;
         // The other three display bits account for the cursor, the data display and the grids,
         // which leaves 0x04 for Limit Display.
         p.header.displayOptions2 = kDisplayGrids | 0x04;
       },
       {kCmdCurrentData, kCmdDataDisplay, kCmdGrids, kCmdLimitDisplay, kCmdScrollMode}},
      {"oscilloscope, paused",
       [](ProgramState& p) {
         p.displayMode = DisplayMode::oscilloscope;
         p.graphicsPaused = true;
       },
       {kCmdOscilloscopeMode, kCmdPauseGraphics}},
  };
  // Only these commands are compared, and their order here is the order in which the checked ones
  // are collected.
  const std::vector<ui::UINT> watched = {
      kCmdBeepOnGap, kCmdAlarmOnTrigger, kCmdFrameRate, kCmdOpenNewFileOnFull, kCmdRecordNextFileOnFull,
      kCmdFastScroll, kCmdBeepOnFileFull, kCmdExitOnFull, kCmdBroadcastSync, kCmdWriteThrough,
      kCmdAllowRelativeCalibration, kCmdGridsEarly, kCmdCurrentData, kCmdDataDisplay, kCmdLimitDisplay,
      kCmdUnitsPerDivision, kCmdGrids, kCmdAnnotationDisplay, kCmdScrollMode, kCmdOscilloscopeMode,
      kCmdTriggeredStorage, kCmdPauseGraphics};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramState p;
    p.menu = s.menu;
    // Every watched item starts out checked, so SetOptionMenuChecks has to clear marks as well as
    // set them; one that only added marks would fail in all cases.
    for (ui::UINT id : watched) ui::CheckMenuItem(s.menu, id, ui::MF_BYCOMMAND | ui::MF_CHECKED);
    c.set(p);
    SetOptionMenuChecks(p);
    std::vector<ui::UINT> on;
    for (ui::UINT id : watched) {
      if (checked(id)) on.push_back(id);
    }
    std::vector<ui::UINT> expected = c.on;
    // The expected ids are brought into the order of watched before comparing, so a case may list
    // them freely. The display options case names Grids before Limit Display and has the two
    // swapped here. An id missing from watched goes to the end and fails the comparison, as it
    // cannot be in the collected list.
    std::sort(expected.begin(), expected.end(), [&](ui::UINT a, ui::UINT b) {
      return std::find(watched.begin(), watched.end(), a) < std::find(watched.begin(), watched.end(), b);
    });
    EXPECT_EQ(on, expected);
    // The menu belongs to the fixture, which destroys it, so the borrowed handle is cleared before
    // p goes out of scope.
    p.menu = 0;
  }
}

}  // namespace
}  // namespace kx::acq
