// Writing the version numbers (see version_probe.h).
#include "addons/versionprobe/version_probe.h"

#include "platform/ini_file.h"

namespace kx::probe {

bool WriteVersionFile(const VersionProvider& version, const std::string& iniFile) {
  plat::OSVERSIONINFO info;
  // The empty check comes first because calling an empty std::function throws. Returning here
  // leaves the file untouched.
  if (!version || !version(&info)) return false;
  const std::string major = std::to_string(info.dwMajorVersion);
  const std::string minor = std::to_string(info.dwMinorVersion);
  // MinorVer is written only after Ver succeeded, and true means that both writes did.
  return plat::WritePrivateProfileString("NT", "Ver", major.c_str(), iniFile.c_str()) &&
         plat::WritePrivateProfileString("NT", "MinorVer", minor.c_str(), iniFile.c_str());
}

}  // namespace kx::probe
