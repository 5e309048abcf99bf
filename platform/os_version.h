// The system's version numbers as the programs ask for them: the platform id of the NT line and
// the major and minor numbers of the running kernel's release ("6.8.0-45" gives 6 and 8).
#pragma once

#include "platform/win_types.h"

namespace plat {

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
};

// FALSE when the system does not tell its release.
BOOL GetVersionEx(OSVERSIONINFO* info);

}  // namespace plat
