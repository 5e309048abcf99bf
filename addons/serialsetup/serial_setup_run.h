// KXSETUP's run: the log file, the parameter file of the current folder, then either the command
// line's values written silently or the dialog "Configuration For Kivrel/Serial" (dialog 102),
// whose OK renames the per-port copies when the port changed and writes the chosen values.
#pragma once

#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace kx::setup {

inline constexpr char kSerialConfigTemplate[] = "102";
inline constexpr char kOkReminder[] =
    "Make sure you exit all running Kivrel applications before you push the OK buton";

struct SetupFolders {
  std::string current;  // the parameter file, the log and the disk writer's copy
  std::string system;   // the driver library's and the server's copies
};

// Runs the program; the exit code (0, or 1 when the parameter file is missing).
int RunSerialSetup(const std::vector<std::string>& arguments, const SetupFolders& folders);

}  // namespace kx::setup
