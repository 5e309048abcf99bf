// The commands that start companion programs (Browse 107, Freeze 109, the toolbar 311, the
// add-ons' web page 2000 and the add-on items from 2001 on) and the remaining commands of the
// Edit, Options and Help menus that no other unit owns: User Annotation (206), Copy (221), the
// remote event and storage modes (1074-1077) and About (1106).
#pragma once

#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {


// Settings key and value of the add-ons' web page address (command 2000).
inline constexpr char kAcquisitionSettingsKey[] = "Software\\Kivrel\\Acquisition";
inline constexpr char kAddOnPageValue[] = "AddOnPage";

// Runs `command` when it is one of these: true when it was.
bool DispatchCompanionCommand(ProgramState& state, ui::HWND window, ui::UINT command);

}  // namespace kx::acq
