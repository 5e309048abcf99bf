// The main window's menu bar: every command of the command table that has a menu item is on it
// (a command without one cannot be chosen, checked or grayed), the keys of the accelerator table
// beside their items, the start-up's states per device, the add-on items sorted into the View
// menu's submenu, and the Options and Preferences checks taken from the settings.
#include "acquisition/menu/menu_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

class MenuBar : public ::testing::Test {
 protected:
  MenuBar() {
    RegisterMenuTemplates();
    s.menu = ui::LoadMenu("KX361AC");
  }
  ~MenuBar() override { ui::DestroyMenu(s.menu); }
  bool present(ui::UINT id) const { return ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) != ui::kMenuFailed; }
  bool grayed(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0; }
  bool checked(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0; }

  test::MessageRig rig;
  ProgramState s;
};

TEST_F(MenuBar, EveryCommandOfTheTableHasItsItem) {
  std::vector<ui::UINT> items = {
      101,  102,  103,  104,  105,  106,  107,  108,  109,  201,  221,  202,  203,  204,  226,  227,  205,
      249,  250,  206,  207,  208,  209,  210,  211,  245,  213,  214,  215,  217,  229,  218,  219,  222,
      223,  243,  242,  228,  241,  232,  251,  233,  234,  246,  247,  248,  301,  308,  309,  310,  305,
      306,  307,  311,  2000, 312,  501,  513,  503,  502,  505,  506,  507,  508,  509,  510,  511,  512,
      1061, 1062, 1063, 1079, 1065, 1078, 1066, 1067, 1068, 1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077,
      1101, 1102, 1103, 1104, 1105, 1106};
  for (ui::UINT format = 321; format <= 331; ++format) items.push_back(format);
  for (ui::UINT id : items) EXPECT_TRUE(present(id)) << id;
  // Nothing to undo yet.
  for (ui::UINT id : items) EXPECT_EQ(grayed(id), id == 201) << id;
  // Handled without an item, or with no handler at all.
  for (ui::UINT id : {1301u, 1300u, 302u, 236u, 240u, 2001u}) EXPECT_FALSE(present(id)) << id;

  // The menus the program reaches by position.
  EXPECT_EQ(ui::GetMenuItemID(ui::GetSubMenu(s.menu, kScalingMenuPosition), 0), 501u);
  const ui::HMENU addOns = ui::GetSubMenu(ui::GetSubMenu(s.menu, kViewMenuPosition), kAddOnSubmenuPosition);
  ASSERT_NE(addOns, 0u);
  EXPECT_EQ(ui::GetMenuItemID(addOns, ui::GetMenuItemCount(addOns) - 1), 2000u);
}

TEST_F(MenuBar, ItemsShowTheKeysThatReachThem) {
  struct Case {
    ui::UINT id;
    const char* text;
  };
  const Case cases[] = {
      {204, "Channel Se&ttings...\tF10"},         {226, "&Low Calibration...\tF9"},
      {249, "&Engineering Unit Settings...\tCtrl+F8"}, {513, "&Division...\tCtrl+Shift+V"},
      {503, "Show Dynamic &Range\tAlt+R"},        {105, "&Record\tCtrl+R"},
      {202, "&Sample Rate..."},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::GetMenuText(s.menu, c.id, ui::MF_BYCOMMAND), c.text) << c.id;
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
  auto stateOf = [&](ui::UINT id) { return !present(id) ? deleted : grayed(id) ? grayedOut : enabled; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    ui::DestroyMenu(s.menu);
    s.menu = ui::LoadMenu("KX361AC");
    s.device.letters = ClassifyDeviceLetter(c.letter);
    s.configuredLetter = s.device.letters.configuredLetter;
    s.parameterFile.block.acquisitionFlags = AcquisitionFlag::resetCountOnManualRecord;
    s.parameterFile.block.markOptions = c.letter == 'F' ? 0x01 : 0x00;
    SetStartupMenuState(s);
    EXPECT_EQ(stateOf(203), c.channels);
    EXPECT_EQ(stateOf(219), c.maximumRate);
    for (ui::UINT id = 1074; id <= 1077; ++id) EXPECT_EQ(stateOf(id), c.remote) << id;
    for (ui::UINT id : {245u, 246u, 247u}) EXPECT_EQ(stateOf(id), c.resetCount) << id;
    EXPECT_EQ(stateOf(248), c.usbBurst);
    if (c.resetCount != deleted) {
      EXPECT_FALSE(checked(246));
      EXPECT_TRUE(checked(247)) << "from bit 14 of word 956";
    }
    EXPECT_EQ(stateOf(221), grayedOut) << "Copy waits for a selection";
    EXPECT_EQ(stateOf(208), c.letter == 'F' ? grayedOut : enabled) << "bit 0 of byte 988";
    for (ui::UINT id : {226u, 227u, 205u}) EXPECT_EQ(stateOf(id), deleted) << id << ": reached by its key";
    EXPECT_EQ(stateOf(249), enabled);
    EXPECT_EQ(stateOf(242), grayedOut) << "the driver has no RMS exports";
  }
  ui::DestroyMenu(s.menu);
  s.menu = ui::LoadMenu("KX361AC");
  s.driver.SetAcqMethod = [](std::uint8_t, std::uint32_t) {};
  s.driver.SetF2VTrig = [](std::int32_t t) { return t; };
  s.driver.SetRMSAvgSmp = [](std::int16_t n) { return n; };
  SetStartupMenuState(s);
  EXPECT_EQ(stateOf(242), enabled);
}

TEST_F(MenuBar, AddOnItemsAreSortedAboveTheWebPage) {
  kxtest::TempFolder folder;
  const std::string ini = folder / "ZODAROZ.INI";
  for (const auto& [key, text] : {std::pair{"TEXT1", "&Zeta"}, {"TEXT2", "REMOVED"}, {"TEXT3", "alpha"},
                                  {"TEXT4", "M&id"}}) {
    ASSERT_TRUE(plat::WritePrivateProfileString("Tools", key, text, ini.c_str()));
  }
  const ui::HMENU addOns = ui::GetSubMenu(ui::GetSubMenu(s.menu, kViewMenuPosition), kAddOnSubmenuPosition);
  InsertAddOnItems(addOns, ini);
  std::vector<ui::UINT> ids;
  for (int i = 0; i < ui::GetMenuItemCount(addOns); ++i) ids.push_back(ui::GetMenuItemID(addOns, i));
  EXPECT_EQ(ids, (std::vector<ui::UINT>{2003, 2004, 2001, 2000})) << "alpha, Mid, Zeta, then the web page";
}

TEST_F(MenuBar, OptionAndPreferenceChecksFollowTheSettings) {
  struct Case {
    const char* what;
    void (*set)(ProgramState&);
    std::vector<ui::UINT> on;
  };
  const Case cases[] = {
      {"nothing on", [](ProgramState&) {}, {1067}},
      {"944 switches",
       [](ProgramState& p) {
         p.settings.switches.beepOnGap = true;
         p.settings.switches.fastScroll = true;
         p.settings.switches.recordNextFileOnFull = true;
       },
       {217, 1071, 223, 1067}},
      {"956 flags",
       [](ProgramState& p) {
         p.settings.acquisitionFlags = AcquisitionFlag::exitOnFull | AcquisitionFlag::writeThrough |
                                       AcquisitionFlag::resetCountOnNewFile;
       },
       {234, 232, 1067}},
      {"display options",
       [](ProgramState& p) {
         p.header.displayOptions = kDisplayDataCursor | kDisplayDataDisplay;
         p.header.displayOptions2 = kDisplayGrids | 0x04;
       },
       {1061, 1062, 1065, 1063, 1067}},
      {"oscilloscope, paused",
       [](ProgramState& p) {
         p.displayMode = DisplayMode::oscilloscope;
         p.graphicsPaused = true;
       },
       {1068, 1072}},
  };
  const std::vector<ui::UINT> watched = {217,  229,  218,  222,  223,  1071, 1073, 234,  233,  232,  241, 251,
                                         1061, 1062, 1063, 1079, 1065, 1066, 1067, 1068, 1070, 1072};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramState p;
    p.menu = s.menu;
    for (ui::UINT id : watched) ui::CheckMenuItem(s.menu, id, ui::MF_BYCOMMAND | ui::MF_CHECKED);
    c.set(p);
    SetOptionMenuChecks(p);
    std::vector<ui::UINT> on;
    for (ui::UINT id : watched) {
      if (checked(id)) on.push_back(id);
    }
    std::vector<ui::UINT> expected = c.on;
    std::sort(expected.begin(), expected.end(), [&](ui::UINT a, ui::UINT b) {
      return std::find(watched.begin(), watched.end(), a) < std::find(watched.begin(), watched.end(), b);
    });
    EXPECT_EQ(on, expected);
    p.menu = 0;
  }
}

}  // namespace
}  // namespace kx::acq
