// Menus: states by command and by position, insertion and deletion, templates, the system menu,
// hiding the bar, and refusal of grayed commands from the menu and from accelerators.
#include <gtest/gtest.h>

#include "ui/window/accelerator.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/system_metrics.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

// Drives a menu bar loaded from a template on a real test window and compares the states, texts
// and commands that result. For each test, SetUp registers the template, loads a new menu and
// gives it to a new window, whose procedure records command ids in commands and system command
// 0x1000 in sysCommands. Tests change or choose items through the menu handles and then compare
// those vectors. A choice made through ChooseMenuItem or ChooseSystemMenuItem is looked for after
// the queue has been drained, while accelerator commands are expected as soon as
// TranslateAccelerator returns.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMenuTemplate("TestMenu", {
        {"&File", 0, 0, {{"&Open...", 101}, {"&Record", 105}, {"-"}, {"E&xit", 108}}},
        {"&Tools", 0, 0, {{"&Alpha", 2001}, {"&Gamma", 2003}}},
        {"&Help", 0, 0, {{"&Contents", 1101}}},
    });
    menu = LoadMenu("TestMenu");
    window = test::CreateTestWindow([this](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
      // Recording does not consume WM_COMMAND, which still goes on to the default handling. System
      // command 0x1000 is answered with 0 and stops here.
      if (msg == WM_COMMAND) commands.push_back(LOWORD(wParam));
      if (msg == WM_SYSCOMMAND && wParam == 0x1000) { sysCommands.push_back(0x1000); return 0; }
      return test::kDefault;
    }, "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, menu);
  }
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  ScriptedHost host;
  HMENU menu = 0;
  HWND window = 0;
  std::vector<UINT> commands;
  std::vector<WPARAM> sysCommands;
};

TEST_F(MenuTest, TemplateBuildsTheTreeWithIdsAndTexts) {
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(GetMenu(window), menu);
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_EQ(GetMenuItemID(menu, 0), kMenuFailed);  // a pop-up
  HMENU file = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 1), 105u);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  // Exactly fits "&Record": seven characters and the terminator.
  char text[8];
  // The bar itself has no item 105; a lookup by command descends into the pop-ups and finds it
  // under File.
  EXPECT_EQ(GetMenuString(menu, 105, text, sizeof text, MF_BYCOMMAND), 7);
  EXPECT_STREQ(text, "&Record");
  // A size of 3 leaves room for two characters and the terminator, and the result counts the
  // characters copied, not the full length of the text.
  EXPECT_EQ(GetMenuString(menu, 108, text, 3, MF_BYCOMMAND), 2);  // cut to the buffer
  EXPECT_STREQ(text, "E&");
  EXPECT_EQ(GetMenuState(menu, 9999, MF_BYCOMMAND), kMenuFailed);
}

TEST_F(MenuTest, EnableAndCheckReturnThePreviousState) {
  EXPECT_EQ(EnableMenuItem(menu, 105, MF_BYCOMMAND | MF_GRAYED), 0u);
  // Gives back what the previous call set, so a program can restore the state later. An unknown id
  // gives kMenuFailed instead, which cannot be mistaken for the 0 of an enabled item.
  EXPECT_EQ(EnableMenuItem(menu, 105, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(menu, 101, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_EQ(GetMenuState(menu, 101, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 101, MF_BYCOMMAND | MF_UNCHECKED), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, 4242, MF_BYCOMMAND | MF_GRAYED), kMenuFailed);
}

// However many menus the process made, a command id names its item and never a pop-up: the
// menus made first bring the handles up to the ids of the commands.
TEST_F(MenuTest, CommandIdsNeverNameAPopup) {
  std::vector<HMENU> made;
  for (HMENU h = CreatePopupMenu(); h != 0; h = CreatePopupMenu()) {
    made.push_back(h);
    // If handles count upwards without reuse, the bar and pop-ups loaded next get numbers from 100
    // on, inside the range of ids asked for below.
    if (h >= 99) break;
  }
  for (HMENU m : made) DestroyMenu(m);
  const HMENU bar = LoadMenu("TestMenu");
  for (UINT id = 100; id < 120; ++id) {
    // These are the File ids between 100 and 119. Success for another number in that range would
    // mean that a pop-up was matched by its handle.
    const bool item = id == 101 || id == 105 || id == 108;
    EXPECT_EQ(GetMenuState(bar, id, MF_BYCOMMAND) != kMenuFailed, item) << id;
  }
  EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_GRAYED), kMenuFailed);
  for (int position = 0; position < GetMenuItemCount(bar); ++position) {
    EXPECT_EQ(GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION) & MF_GRAYED, 0u) << "no menu grayed";
  }
  DestroyMenu(bar);
}

TEST_F(MenuTest, GrayingATopLevelMenuByPositionRefusesEverythingBelowIt) {
  EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_GRAYED), 0u);
  EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(menu, 105, MF_BYCOMMAND) & MF_GRAYED, 0u);  // the item itself keeps its state
  // Item 105 is not gray itself; the choice is refused because the File menu above it is. Item
  // 2001 lies under Tools and still goes through.
  EXPECT_FALSE(ChooseMenuItem(window, 105));
  EXPECT_TRUE(ChooseMenuItem(window, 2001));
  EnableMenuItem(menu, 0, MF_BYPOSITION | MF_ENABLED);
  EXPECT_TRUE(ChooseMenuItem(window, 105));
  test::DrainMessages();
  EXPECT_EQ(commands, (std::vector<UINT>{2001, 105}));
}

TEST_F(MenuTest, GrayedCommandIsRefusedFromMenuAndAccelerator) {
  HACCEL accel = CreateAcceleratorTable({{FVIRTKEY | FCONTROL, 'R', 105}, {FVIRTKEY, VK_F1, 1101}});
  EnableMenuItem(menu, 105, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_FALSE(ChooseMenuItem(window, 105));
  // The modifier is taken from the key state and not from the message, so the same WM_KEYDOWN
  // matches here and no longer matches once Ctrl is released.
  SetKeyDown(VK_CONTROL, true);
  MSG key{window, WM_KEYDOWN, 'R', 1};
  EXPECT_TRUE(TranslateAccelerator(window, accel, &key));  // taken, but nothing sent
  test::DrainMessages();
  EXPECT_TRUE(commands.empty());
  EnableMenuItem(menu, 105, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_TRUE(TranslateAccelerator(window, accel, &key));
  SetKeyDown(VK_CONTROL, false);
  EXPECT_FALSE(TranslateAccelerator(window, accel, &key));  // Ctrl no longer down
  MSG f1{window, WM_KEYDOWN, VK_F1, 1};
  EXPECT_TRUE(TranslateAccelerator(window, accel, &f1));
  EXPECT_EQ(commands, (std::vector<UINT>{105, 1101}));
  DestroyAcceleratorTable(accel);
}

// The programs keep tool names in alphabetical order by finding the insertion position.
TEST_F(MenuTest, InsertByPositionKeepsToolNamesSorted) {
  HMENU tools = GetSubMenu(menu, 1);
  UINT nextId = 2010;
  for (std::string name : {"&Beta", "&Zeta", "&Aardvark", "&Delta"}) {
    // Stops at the first text that is not less than the new name. "&Beta" passes "&Alpha" and
    // stops at "&Gamma", position 1; "&Zeta" passes all three items and gets position 3, the item
    // count, which appends. The shared "&" does not affect the order.
    int pos = 0;
    while (pos < GetMenuItemCount(tools) && GetMenuText(tools, static_cast<UINT>(pos), MF_BYPOSITION) < name) ++pos;
    ASSERT_TRUE(InsertMenu(tools, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, nextId++, name));
  }
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(tools); ++i) texts.push_back(GetMenuText(tools, static_cast<UINT>(i), MF_BYPOSITION));
  EXPECT_EQ(texts, (std::vector<std::string>{"&Aardvark", "&Alpha", "&Beta", "&Delta", "&Gamma", "&Zeta"}));
  // Past the end appends; by command inserts before that item.
  EXPECT_TRUE(InsertMenu(tools, 99, MF_BYPOSITION, 2100, "&Last"));
  // Called on the bar, yet the new item lands in Tools, in front of 2001: "&Aardvark" stays at 0,
  // the new item takes 1 and "&Alpha" moves to 2.
  EXPECT_TRUE(InsertMenu(menu, 2001, MF_BYCOMMAND, 2101, "&Before Alpha"));
  EXPECT_EQ(GetMenuItemID(tools, GetMenuItemCount(tools) - 1), 2100u);
  EXPECT_EQ(GetMenuItemID(tools, 1), 2101u);
  EXPECT_TRUE(DeleteMenu(menu, 2101, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemID(tools, 1), 2001u);
  EXPECT_FALSE(DeleteMenu(menu, 2101, MF_BYCOMMAND));
}

TEST_F(MenuTest, SystemMenuWithAppendedItemSendsSystemCommand) {
  HMENU sys = GetSystemMenu(window, FALSE);
  ASSERT_NE(sys, 0u);
  // Asking again must give the same handle, otherwise the items appended below would be lost to
  // later callers.
  EXPECT_EQ(GetSystemMenu(window, FALSE), sys);
  AppendMenu(sys, MF_SEPARATOR, 0);
  AppendMenu(sys, MF_STRING, 0x1000, "Always on &Top");
  EXPECT_TRUE(ChooseSystemMenuItem(window, 0x1000));
  test::DrainMessages();
  EXPECT_EQ(sysCommands, (std::vector<WPARAM>{0x1000}));
  CheckMenuItem(sys, 0x1000, MF_CHECKED);
  EXPECT_EQ(GetMenuState(sys, 0x1000, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
}

TEST_F(MenuTest, HidingTheBarGivesItsHeightToTheClientAndRestoringTakesItBack) {
  RECT withMenu, without, restored;
  GetClientRect(window, &withMenu);
  // Takes the bar off without destroying it: the same handle is put back further down.
  SetMenu(window, 0);
  GetClientRect(window, &without);
  EXPECT_EQ(without.height(), withMenu.height() + GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetMenu(window), 0u);
  EXPECT_FALSE(ChooseMenuItem(window, 105));
  SetMenu(window, menu);
  GetClientRect(window, &restored);
  EXPECT_EQ(restored, withMenu);
  EXPECT_EQ(GetMenu(window), menu);
}

}  // namespace
}  // namespace ui
