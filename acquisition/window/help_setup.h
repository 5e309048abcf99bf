// The program's help files, chosen at start: WinHelp's KX812AC.HLP and the model's HTML help
// file (KX407ANT.CHM for device letter '-', KX419ANT.CHM for '1', KX432ANT.CHM for '7',
// KX812AC.CHM otherwise), each from the "Help" folder under the system folder, else from the
// program's folder; HTML help is initialised once and ended at shutdown.
#pragma once

#include <cstdint>

#include "acquisition/messages/help.h"

namespace kx::acq {

void SetUpHelp(HelpState& help, std::uint8_t deviceLetter);
// HH_UNINITIALIZE with the kept cookie (HTML help), else WinHelp's HELP_QUIT.
void EndHelp(HelpState& help);

}  // namespace kx::acq
