// The Options and Preferences menus' check marks from the settings.
#include "acquisition/commands/menu_checks.h"

#include "acquisition/commands/command_table.h"
#include "acquisition/commands/display_commands.h"
#include "acquisition/commands/display_mode_commands.h"
#include "acquisition/window/program_menu.h"

namespace kx::acq {

// Sets the check marks in one pass from the present state: the option toggles from the settings,
// the display options from the header, then the display mode items. It changes no setting, so it
// can be run again at any time.
void SetOptionMenuChecks(ProgramState& s) {
  for (const OptionToggle& t : OptionToggles()) {
    // Without the USB text list group these items are skipped, and their check marks stay
    // untouched.
    if (t.usbTextListOnly && !s.device.groups().usbTextList) continue;
    CheckMenuCommand(s, t.command, OptionToggleOn(t, s.settings));
  }
  for (ui::UINT command : {kCmdCurrentData, kCmdDataDisplay, kCmdLimitDisplay, kCmdUnitsPerDivision, kCmdGrids,
                           kCmdAnnotationDisplay}) {
    CheckMenuCommand(s, command, DisplayOptionOn(s.header, command).value_or(false));
  }
  CheckDisplayModeItems(s);
}

}  // namespace kx::acq
