// KXSETUP, the serial setup tool: sets the COM port, device code and baud rate in the parameter
// file of the current folder, from its command line or its dialog, and ends. It runs with the Qt
// host on a desktop, or with the process script host when a test starts it (KX_UI_HOST=script).
#include <memory>
#include <string>
#include <vector>

#include "addons/serialsetup/serial_setup_run.h"
#include "platform/folders.h"
#include "ui/host/program_host.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

int main(int argc, char** argv) {
#ifdef KX_HAVE_QT
  ui::ProgramHost host([] { return std::make_unique<ui::QtHost>(); });
#else
  ui::ProgramHost host(nullptr);
#endif
  const int code = kx::setup::RunSerialSetup(std::vector<std::string>(argv + 1, argv + argc),
                                             {plat::CurrentFolder(), plat::SystemFolder()});
  return code;
}
