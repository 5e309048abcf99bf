// The system's version numbers from uname's release text.
#include "platform/os_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace plat {

BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (info == nullptr) return FALSE;
  struct utsname name {};
  if (::uname(&name) != 0) return FALSE;
  unsigned major = 0, minor = 0, patch = 0;
  // Two numbers are enough: "6.8.0-45" converts three, while "6.8-rc1" converts two and leaves the
  // build number 0. With fewer, *info stays as the caller passed it.
  if (std::sscanf(name.release, "%u.%u.%u", &major, &minor, &patch) < 2) return FALSE;
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = patch;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

}  // namespace plat
