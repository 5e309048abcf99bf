// The playback program's menu bar PlaybackMenu and its accelerator table of the same name, the
// keys taken from the hints after each item's tab.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "playback/window/program/program_edition.h"
#include "ui/window/accelerator.h"
#include "ui/window/menu.h"

namespace kx::pb {

// Registers both templates (again in a later run of the same process), with the edition's
// changes.
void RegisterPlaybackMenu(const ProgramEdition& edition = StandardPlaybackEdition());

// Template edits by command id, searched through the pop-ups: the item removed; `item` put right
// after the item `after`. False when there is no such item.
bool RemoveTemplateItem(std::vector<ui::MenuTemplateItem>& items, ui::UINT id);
bool InsertTemplateItemAfter(std::vector<ui::MenuTemplateItem>& items, ui::UINT after, ui::MenuTemplateItem item);

// The key of a hint such as "Ctrl+Shift+X", "Alt+F12", "Insert", "Keypad /"; nothing for the
// keys the window handles itself (plain arrows, typed characters).
std::optional<ui::ACCEL> AcceleratorOfHint(const std::string& hint, ui::UINT command);

// Every command id of the menu, in menu order.
std::vector<ui::UINT> PlaybackMenuCommands();

}  // namespace kx::pb
