// The folders the programs use. Every result ends in "/".
//   CurrentFolder  the process's working folder (where bare file names are searched first)
//   ProgramFolder  where the running executable is
//   SystemFolder   where helper programs and libraries are installed (env KX_SYSTEM_DIR, else
//                  the program folder)
//   TempFolder     $TMPDIR, else /tmp
//   ConfigFolder   per-user configuration, the home of bare INI names (env KX_CONFIG_DIR, else
//                  $XDG_CONFIG_HOME/kxsuite, else ~/.config/kxsuite); created on first use
//   RuntimeFolder  per-user locks, shared objects and the message bus (env KX_RUNTIME_DIR, else
//                  $XDG_RUNTIME_DIR/kxsuite, else /tmp/kxsuite-<uid>); created mode 0700 and
//                  refused (empty result, ERROR_ACCESS_DENIED) when another user owns it
//   InstanceCopyFolder  RuntimeFolder + "instances/" (0700): private copies of a driver library
//                  made for an instance that has no file of its own; helpers go beside them
#pragma once

#include <string>

namespace plat {

std::string CurrentFolder();
std::string ProgramFolder();
std::string SystemFolder();
std::string TempFolder();
std::string ConfigFolder();
std::string RuntimeFolder();
std::string InstanceCopyFolder();

// Creates the folder and its missing parents (mode for the new ones); true when it exists after.
bool CreateFolders(const std::string& path, unsigned mode = 0700);

}  // namespace plat
