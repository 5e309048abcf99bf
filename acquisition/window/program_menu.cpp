// The menu bar, the system-menu item and the start-up's menu state.
#include "acquisition/window/program_menu.h"

#include "ui/window/accelerator.h"
#include "ui/window/menu.h"

namespace kx::acq {

// Registers the menu bar's template once per process and switches its items by command id. The
// functions that change items share the handle in s.menu: the first call that finds it 0 fetches
// it from the main window and keeps it for later calls, and without a menu they do nothing. The
// start-up state is built on the same helpers.
void RegisterMenuTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  using Item = ui::MenuTemplateItem;
  ui::RegisterMenuTemplate(
      "KX361AC",
      {Item("&File", 0, 0, {Item("&Record", kCmdRecord), Item("", 0, ui::MF_SEPARATOR), Item("E&xit", kCmdExit)}),
       Item("&Edit", 0, 0, {Item("&Copy", kCmdCopy), Item("Insert Commented &Mark", kCmdInsertCommentedMark)}),
       Item("&View", 0, 0, {Item("&Freeze", kCmdFreeze), Item("&Toolbar", kCmdToolbar)}),
       Item("&Settings", 0, 0,
            {Item("&Channels...", kCmdChannels), Item("&Maximum Sample Rate...", kCmdMaximumSampleRate)}),
       Item("&Help", 0, 0, {Item("&Contents", 1101)})});
  ui::RegisterAcceleratorTemplate("KX361AC", {});
}

// GetSystemMenu with false returns the window's own copy of the system menu, so the item appears
// in this window alone; true would reset that copy.
void AddAlwaysOnTopItem(ui::HWND window) {
  ui::HMENU system = ui::GetSystemMenu(window, false);
  if (!system) return;
  ui::AppendMenu(system, ui::MF_SEPARATOR, 0);
  ui::AppendMenu(system, ui::MF_STRING, kSysCmdAlwaysOnTop, "Always on &Top");
}

void EnableMenuCommand(ProgramState& s, ui::UINT command, bool enable) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  if (s.menu) ui::EnableMenuItem(s.menu, command, ui::MF_BYCOMMAND | (enable ? ui::MF_ENABLED : ui::MF_GRAYED));
}

// Takes a const state, so a menu looked up here is not kept. A command the menu does not hold
// gives kMenuFailed, which is tested first so that it reads as not grayed.
bool IsMenuCommandGrayed(const ProgramState& s, ui::UINT command) {
  const ui::HMENU menu = s.menu ? s.menu : ui::GetMenu(s.mainWindow);
  if (!menu) return false;
  const ui::UINT state = ui::GetMenuState(menu, command, ui::MF_BYCOMMAND);
  return state != ui::kMenuFailed && (state & (ui::MF_GRAYED | ui::MF_DISABLED)) != 0;
}

// Goes by position because top-level menus open submenus and have no command id here: a count of 2
// grays File and Edit.
void GrayTopLevelMenus(ProgramState& s, unsigned count) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  for (unsigned i = 0; i < count && s.menu; ++i) {
    ui::EnableMenuItem(s.menu, i, ui::MF_BYPOSITION | ui::MF_GRAYED);
  }
}

// Only grays, so an item grayed earlier stays so. With letter 'Z' Channels stays usable but
// Maximum Sample Rate is grayed unless t0Protocol or series91x is set; 'F' and 'd' keep both.
void SetStartupMenuState(ProgramState& s) {
  const std::uint8_t w = s.device.workingLetter();
  const DeviceGroups& g = s.device.groups();
  EnableMenuCommand(s, kCmdCopy, false);
  if (w != 'Z' && w != 'F' && w != 'd') EnableMenuCommand(s, kCmdChannels, false);
  if (w != 'F' && w != 'd' && !g.t0Protocol && !g.series91x) EnableMenuCommand(s, kCmdMaximumSampleRate, false);
  if (s.parameterFile.block.markOptions & 0x01) EnableMenuCommand(s, kCmdInsertCommentedMark, false);
}

}  // namespace kx::acq
