// The suite INI file's path and its "SDWarning" key.
#include "devicemanager/globals/suite_settings.h"

#include "platform/ini_file.h"

namespace kx::dm {

std::string SuiteIniPath(const DeskState& state) { return state.windowsFolder + "/" + kSuiteIni; }

void WriteSdWarning(const DeskState& state) {
  plat::WritePrivateProfileString(kGlobalSection, "SDWarning", std::to_string(state.SdWarningOff).c_str(),
                                  SuiteIniPath(state).c_str());
}

}  // namespace kx::dm
