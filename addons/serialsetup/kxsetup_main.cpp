// KXSETUP, the serial setup tool: sets the COM port, device code and baud rate in the parameter
// file of the current folder, from its command line or its dialog, and ends.
#include "addons/framework/program_main.h"
#include "addons/serialsetup/serial_setup_run.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  return addons::RunAddOnProgram(argc, argv, [](const std::vector<std::string>& arguments) {
    return kx::setup::RunSerialSetup(arguments, {plat::CurrentFolder(), plat::SystemFolder()});
  });
}
