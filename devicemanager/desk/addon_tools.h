// Add-on tools: programs the user lists in [UDTools] of the suite INI file ("F" + n the program,
// "Text" + n its menu text, n from 1 until the first missing "F" key, at most 100). Each is offered
// in every instrument's function menu and started with the instrument's COM port or IP address.
#pragma once

#include <string>
#include <vector>

#include "devicemanager/desk/desk.h"
#include "devicemanager/desk/kivrel_start.h"

namespace kx::dm {

struct AddOnTools {
  std::vector<std::string> programs;
  std::vector<std::string> texts;
};

// Reads [UDTools]; the number of tools.
int LoadAddOnTools(const DeskState& state, AddOnTools& tools);
// Starts tool k (1 = the first) for the selected entry: its argument is the COM port of a serial
// entry, the IP address of any other; the working folder is the Windows folder's root. The result
// is not checked. The program and its argument go as an argument vector, never through a shell.
void RunAddOnTool(Desk& desk, const AddOnTools& tools, int k, const StartServices& services);

}  // namespace kx::dm
