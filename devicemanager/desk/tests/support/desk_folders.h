// For tests: a program folder with its "Drivers" templates and setup tool, and a Windows folder,
// inside the test's private folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "devicemanager/globals/desk_state.h"

namespace kx::dm::test {

// Each template holds its own name after "template " when `body` is empty, else `body`.
inline void MakeDeskFolders(DeskState& state, const std::string& folder, std::initializer_list<const char*> templates,
                            const std::string& body = "") {
  state.programFolder = folder + "prog";
  state.windowsFolder = folder + "win";
  std::filesystem::create_directories(state.programFolder + "/Drivers");
  std::filesystem::create_directories(state.windowsFolder);
  for (const char* name : templates)
    std::ofstream(state.programFolder + "/Drivers/" + name) << (body.empty() ? std::string("template ") + name : body);
  std::ofstream(state.programFolder + "/Drivers/KxSetup") << "setup tool";
}

}  // namespace kx::dm::test
