// OSPROBE's work: the system's version numbers written to "nt_ver.ini", section [NT], as
// "Ver" (the major number) and "MinorVer" (the minor number), in decimal. Other keys and
// sections of the file stay as they are.
#pragma once

#include <functional>
#include <string>

#include "platform/os_version.h"

namespace kx::probe {

inline constexpr char kVersionFile[] = "nt_ver.ini";  // a bare name: the profile folder's file

// Where the version numbers come from (the platform's, or a test's).
using VersionProvider = std::function<plat::BOOL(plat::OSVERSIONINFO*)>;

// Writes the two keys into `iniFile`; false (nothing written) when the version is not known or
// the file cannot be written.
bool WriteVersionFile(const VersionProvider& version, const std::string& iniFile = kVersionFile);

}  // namespace kx::probe
