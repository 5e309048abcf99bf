// The main window's menu bar KX361AC and accelerators, the system-menu item "Always on &Top",
// and the menu state the start-up sets. The menu holds the commands that the start-up and the
// main window name; the full command table comes with the command dispatch.
#pragma once

#include "acquisition/startup/program_state.h"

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

// Registers the menu and accelerator templates named KX361AC (once per process).
void RegisterMenuTemplates();

void AddAlwaysOnTopItem(ui::HWND window);
void EnableMenuCommand(ProgramState& state, ui::UINT command, bool enable);
bool IsMenuCommandGrayed(const ProgramState& state, ui::UINT command);
// Grays the first `count` menus of the bar.
void GrayTopLevelMenus(ProgramState& state, unsigned count);
// The menu state at the end of the start-up.
void SetStartupMenuState(ProgramState& state);

}  // namespace kx::acq
