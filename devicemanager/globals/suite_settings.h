// The suite INI file "ZODAROZ.INI" in the Windows folder and the one [Global] key that more than
// the main form writes: "SDWarning", the stand-alone setup's "Don't show this again" choice.
#pragma once

#include <string>

#include "devicemanager/globals/desk_state.h"

namespace kx::dm {

inline constexpr char kSuiteIni[] = "ZODAROZ.INI";
inline constexpr char kGlobalSection[] = "Global";

// A file of the state's Windows folder as the suite's other programs open it by its bare name:
// one that is there under the name in other letters (written by hand, copied from elsewhere),
// else the name as given.
std::string WindowsFolderFile(const DeskState& state, const std::string& name);
// Full path of the suite INI file in the state's Windows folder.
std::string SuiteIniPath(const DeskState& state);

// "SDWarning" as an integer: written when the user changes the choice and at the program's end.
void WriteSdWarning(const DeskState& state);

}  // namespace kx::dm
