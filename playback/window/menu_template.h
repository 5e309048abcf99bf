// The playback program's menu bar PlaybackMenu and its accelerator table of the same name, the
// keys taken from the hints after each item's tab.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/window/accelerator.h"

namespace kx::pb {

// Registers both templates (again in a later run of the same process).
void RegisterPlaybackMenu();

// The key of a hint such as "Ctrl+Shift+X", "Alt+F12", "Insert", "Keypad /"; nothing for the
// keys the window handles itself (plain arrows, typed characters).
std::optional<ui::ACCEL> AcceleratorOfHint(const std::string& hint, ui::UINT command);

// Every command id of the menu, in menu order.
std::vector<ui::UINT> PlaybackMenuCommands();

}  // namespace kx::pb
