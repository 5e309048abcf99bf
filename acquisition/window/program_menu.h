// The main window's menu: the system-menu item "Always on &Top", enabling and checking items by
// command, and the menu state the start-up sets (the menu bar itself: menu_template.h).
#pragma once

#include "acquisition/menu_state/menu_state.h"  // the per-channel command ids
#include "acquisition/startup/program_state.h"
#include "acquisition/window/menu_template.h"

namespace kx::acq {

inline constexpr ui::UINT kCmdRecord = 105;
inline constexpr ui::UINT kCmdExit = 108;
inline constexpr ui::UINT kCmdFreeze = 109;
inline constexpr ui::UINT kCmdChannels = 203;
inline constexpr ui::UINT kCmdEngineeringUnits = 205;
inline constexpr ui::UINT kCmdInsertCommentedMark = 208;
inline constexpr ui::UINT kCmdMaximumSampleRate = 219;
inline constexpr ui::UINT kCmdCopy = 221;
inline constexpr ui::UINT kCmdEngineeringUnitSettings = 249;
inline constexpr ui::UINT kCmdToolbar = 311;
inline constexpr ui::UINT kCmdToolbarClose = 1300;
inline constexpr ui::UINT kCmdToolbarEnded = 1301;
inline constexpr ui::UINT kSysCmdAlwaysOnTop = 0x1000;
inline constexpr ui::UINT kCmdCalibration1 = 226;
inline constexpr ui::UINT kCmdCalibration2 = 227;
inline constexpr ui::UINT kCmdUsbOption0 = 245;
inline constexpr ui::UINT kCmdUsbOption1 = 246;
inline constexpr ui::UINT kCmdUsbOption2 = 247;
inline constexpr ui::UINT kCmdMaximumUsbBurstRate = 248;
inline constexpr ui::UINT kCmdRmsWindowSize = 242;
inline constexpr ui::UINT kCmdRemoteFirst = 1074;
inline constexpr ui::UINT kCmdRemoteLast = 1077;
inline constexpr ui::UINT kCmdFirstAddOn = 2000;  // add-on n is 2000 + n
// The add-on items: [Tools] TEXT1, TEXT2 ... of this INI, in the View menu's submenu.
inline constexpr char kToolsIniName[] = "ZODAROZ.INI";

void AddAlwaysOnTopItem(ui::HWND window);
void EnableMenuCommand(ProgramState& state, ui::UINT command, bool enable);
void CheckMenuCommand(ProgramState& state, ui::UINT command, bool check);
bool IsMenuCommandGrayed(const ProgramState& state, ui::UINT command);
// Grays the first `count` menus of the bar.
void GrayTopLevelMenus(ProgramState& state, unsigned count);
// The menu state at the end of the start-up (the add-on items included).
void SetStartupMenuState(ProgramState& state);
// Inserts the add-on items TEXTn of [Tools] of `iniPath` into `submenu` as commands 2000 + n,
// each before the first of the submenu's sorted items whose text (without its first '&')
// compares greater without regard to case; "REMOVED" items are skipped.
void InsertAddOnItems(ui::HMENU submenu, const std::string& iniPath);

}  // namespace kx::acq
