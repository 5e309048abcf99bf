// The main window's menu: the system-menu item "Always on &Top", enabling and checking items by
// command, and the menu state the start-up sets (the menu bar itself: menu_template.h).
#pragma once

#include "acquisition/ids/command_ids.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/menu_template.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// The add-on items: [Tools] TEXT1, TEXT2 ... of this INI, in the View menu's submenu.
inline constexpr char kToolsIniName[] = "ZODAROZ.INI";

void AddAlwaysOnTopItem(ui::HWND window);
void EnableMenuCommand(WindowState& state, ui::UINT command, bool enable);
void CheckMenuCommand(WindowState& state, ui::UINT command, bool check);
bool IsMenuCommandGrayed(const WindowState& state, ui::UINT command);
// Grays the first `count` menus of the bar.
void GrayTopLevelMenus(WindowState& state, unsigned count);
// The menu state at the end of the start-up (the add-on items included).
void SetStartupMenuState(ProgramState& state);

// While a data file is open (RecordingState nonzero) the commands that would change its scans or
// their time axis are grayed: Open, Open Reference File, Sample Rate, Channels, Maximum Sample
// Rate, Maximum USB Burst Rate, Triggered Storage (Scroll Mode and Oscilloscope Mode in display
// modes 2 and 3), Channel Settings, Frequency and RMS Window Size. True for such a command now,
// also while the file is being opened or handed to the disk writer (the menu still shows them
// enabled then; a command that comes meanwhile is not taken).
bool LockedWhileFileOpen(const ProgramState& state, ui::UINT command);
// Grays those commands while a file is open and enables them again (as far as the device and the
// driver offer them) once it is closed; Channel Settings and Frequency follow the menu state of
// the selected channel (RefreshFileOpenMenus, program_menu_state.h, does both).
void SetFileOpenMenuLock(ProgramState& state);
// Inserts the add-on items TEXTn of [Tools] of `iniPath` into `submenu` as commands 2000 + n,
// each before the first of the submenu's sorted items whose text (without its first '&')
// compares greater without regard to case; "REMOVED" items are skipped.
void InsertAddOnItems(ui::HMENU submenu, const std::string& iniPath);

}  // namespace kx::acq
