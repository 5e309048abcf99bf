// The system version's name that the discovery run and the start-up log. It gates nothing: every
// discovery road runs whatever the name is.
#pragma once

#include <string>

#include "devicemanager/transport/debug_log.h"
#include "platform/win_types.h"

namespace kx::dm {

// The name of platform id, major and minor version: "Windows 95" ... "Windows XP", "Failed" for
// an unknown platform, "" for other numbers of a known one.
std::string WindowsVersionName(plat::DWORD platformId, plat::DWORD major, plat::DWORD minor);

// The running system's name; logs "PlatFormID: ", "Major Version: " and "Minor Version: " lines.
std::string GetWindowsVersionName(DebugLog& log);

}  // namespace kx::dm
