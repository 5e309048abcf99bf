// The Options and Preferences menus' check marks from the settings.
#include "acquisition/menu/menu_checks.h"

#include "acquisition/menu/program_menu.h"
#include "acquisition/program/command_table.h"
#include "acquisition/program/state_queries.h"
#include "common/data_file_header.h"

namespace kx::acq {

// Sets the check marks of the menu bar from the stored settings and the data file header.
// SetOptionMenuChecks walks the option table, then asks DisplayOptionOn for each display command,
// and ends with CheckDisplayModeItems; all of them write through CheckMenuCommand. Nothing is
// cached here, so a repeated run simply writes the marks again.
std::optional<bool> DisplayOptionOn(const DataFileHeader& h, ui::UINT command) {
  switch (command) {
    case kCmdCurrentData: return (h.displayOptions & kDisplayDataCursor) != 0;
    case kCmdDataDisplay: return (h.displayOptions & kDisplayDataDisplay) != 0;
    // One set bit of the mask is enough for the item to count as on.
    case kCmdLimitDisplay: return (h.displayOptions2 & kDisplayLimitMask) != 0;
    case kCmdUnitsPerDivision: return (h.paletteOptions & 0x80) != 0;
    case kCmdGrids: return (h.displayOptions2 & kDisplayGrids) != 0;
    case kCmdAnnotationDisplay: return (h.displayOptions2 & kDisplayUserAnnotation) != 0;
    default: return std::nullopt;
  }
}

void CheckDisplayModeItems(ProgramState& s) {
  const DisplayMode mode = CurrentDisplayMode(s);
  CheckMenuCommand(s, kCmdScrollMode, mode == DisplayMode::scroll);
  CheckMenuCommand(s, kCmdTriggeredStorage, mode == DisplayMode::triggeredStorage);
  // Two modes share this item, so plain triggered mode shows Oscilloscope Mode as checked.
  CheckMenuCommand(s, kCmdOscilloscopeMode, mode == DisplayMode::oscilloscope || mode == DisplayMode::triggered);
  CheckMenuCommand(s, kCmdPauseGraphics, s.graphicsPaused);
}

void SetOptionMenuChecks(ProgramState& s) {
  for (const OptionToggle& t : OptionToggles()) {
    // A skipped switch keeps the mark it has; it is not cleared.
    if (t.usbTextListOnly && !s.device.groups().usbTextList) continue;
    CheckMenuCommand(s, t.command, OptionToggleOn(t, s.settings));
  }
  for (ui::UINT command : {kCmdCurrentData, kCmdDataDisplay, kCmdLimitDisplay, kCmdUnitsPerDivision, kCmdGrids,
                           kCmdAnnotationDisplay}) {
    // These six ids all have a case in DisplayOptionOn, so the false only unwraps the optional.
    CheckMenuCommand(s, command, DisplayOptionOn(s.header, command).value_or(false));
  }
  CheckDisplayModeItems(s);
}

}  // namespace kx::acq
