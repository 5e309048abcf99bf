// The system version's name.
#include "devicemanager/desk/windows_version.h"

#include "platform/os_version.h"

namespace kx::dm {

// Turns a platform id and its version numbers into a display name, logging the raw numbers first.
// Platform 1 is told apart by the minor number, platform 2 by the major one, with the minor
// deciding just for major 5.
std::string WindowsVersionName(plat::DWORD platformId, plat::DWORD major, plat::DWORD minor) {
  switch (platformId) {
    case 0: return "Windows 3.1";
    case 1:
      if (minor == 0) return "Windows 95";
      if (minor == 10) return "Windows 98";
      if (minor == 90) return "Windows Millenium";
      return "";
    case 2:
      if (major == 3) return "Windows NT 3.51";
      if (major == 4) return "Windows NT 4.0";
      if (major == 5) return minor == 0 ? "Windows 2000" : "Windows XP";
      if (major == 6) return "Windows XP";
      return "";
    default: return "Failed";
  }
}

std::string GetWindowsVersionName(DebugLog& log) {
  plat::OSVERSIONINFO info;
  // A failed query gets an id that no case matches, so the name becomes "Failed".
  if (!plat::GetVersionEx(&info)) info.dwPlatformId = 0xFFFFFFFFu;
  log.Debug("PlatFormID: " + std::to_string(info.dwPlatformId));
  log.Debug("Major Version: " + std::to_string(info.dwMajorVersion));
  log.Debug("Minor Version: " + std::to_string(info.dwMinorVersion));
  return WindowsVersionName(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

}  // namespace kx::dm
