// The memory-card edition's own commands and its changes to the playback menu: Go to Recent
// (412, Alt+Shift+R, in the Search menu after Go to Time), Refresh of a recording still being
// written, User Annotation refused on one (and, on a recording whose marks the search found, run
// after those marks were written into the trailer), and the synchronisation commands (Sync,
// follow off/on) taken out.
#pragma once

#include <vector>

#include "playback/window/program/program_state.h"
#include "ui/window/menu.h"

namespace kx::pb::card {

inline constexpr ui::UINT kCmdGoToRecent = 412;

void EditCardMenu(std::vector<ui::MenuTemplateItem>& bar);

// The edition's menu rule after the shared ones: Calculate only on a complete file (a recording
// state of 0).
void RefreshCardMenus(PlaybackProgram& p, ui::HMENU menu);

// True when the edition took the command.
bool CardCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// Compression's edition rule: the whole file chosen ("M&aximum", or the largest compression typed)
// on a recording that still grows or writes round its ring re-reads it first, the blocks and the
// whole-file columns read before dropped (and the view is built again even at an unchanged
// compression, as after every answer on a ring still written round).
bool CardCompressionChosen(PlaybackProgram& p, ui::HWND window, int answer, long compression);

// Go to Recent: the end of a growing file refreshed first; in a recording that wraps, the cursor
// on the scan the instrument writes next, else on the last scan.
void GoToRecent(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb::card
