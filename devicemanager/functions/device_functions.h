// The device functions of the main form whose dialogs are the card, flash, firmware, network and
// baud units: which handler runs for a function of the function menu, a service button, "Add IP"
// and the install-mode no-devices case. The main form has made the function's connection before
// a handler runs and releases it afterwards (function_menu.h); the card functions and the flash
// buttons make their own.
#pragma once

#include <string>

#include "devicemanager/baud/baud_rate.h"
#include "devicemanager/desk/desk.h"
#include "devicemanager/desk/main_form.h"
#include "devicemanager/network/remote_dialogs.h"

namespace kx::dm {

// What the functions keep for the whole run of the program.
struct DeviceFunctionsState {
  BaudSelection baud;
  RemoteIpFields remoteFields;
  std::string helpFile;
  std::string appVersion;  // "major.minor", the mark of saved flash files
  unsigned settleMs = 10000;
};

// Registers the handlers with the main form.
void InstallDeviceFunctions(MainForm& form, Desk& desk, DeviceFunctionsState& functions);

// The Ethernet module manager over the desk's last locate lists.
void ShowModuleManagerFor(MainForm& form, Desk& desk, DeviceFunctionsState& functions);

}  // namespace kx::dm
