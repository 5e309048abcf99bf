// ZEZADOD, the remote-control toolbox: buttons that send menu commands to a running acquisition
// program and show its state. The acquisition program starts it with its driver library's file
// name as the whole command line. It runs with the Qt host on a desktop, or with the process
// script host when a test starts it (KX_UI_HOST=script).
#include <memory>
#include <string>
#include <vector>

#include "addons/zezadod/toolbox_app.h"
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
  return kx::zezadod::RunZezadod(std::vector<std::string>(argv + 1, argv + argc));
}
