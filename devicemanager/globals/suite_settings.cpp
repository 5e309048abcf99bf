// The suite INI file's path and its "SDWarning" key.
#include "devicemanager/globals/suite_settings.h"

#include "platform/filenames.h"
#include "platform/ini_file.h"

namespace kx::dm {

std::string WindowsFolderFile(const DeskState& state, const std::string& name) {
  // A new file beside it would be the one every program finds first from then on, and what the
  // user keeps in the other would be read by none of them.
  const std::string found = plat::FindFileNoCase(state.windowsFolder, name);
  return found.empty() ? state.windowsFolder + "/" + name : found;
}

std::string SuiteIniPath(const DeskState& state) { return WindowsFolderFile(state, kSuiteIni); }

void WriteSdWarning(const DeskState& state) {
  plat::WritePrivateProfileString(kGlobalSection, "SDWarning", std::to_string(state.SdWarningOff).c_str(),
                                  SuiteIniPath(state).c_str());
}

}  // namespace kx::dm
