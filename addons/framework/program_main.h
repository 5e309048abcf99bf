// The start of an add-on program: it runs under the Qt host on a desktop (when the program links
// Qt: KX_HAVE_QT, set by kx_addon_program), or under the process script host when a test starts
// it (KX_UI_HOST=script), with its command-line arguments.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/host/program_host.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

namespace addons {

template <typename Program>
int RunAddOnProgram(int argc, char** argv, Program program) {
#ifdef KX_HAVE_QT
  ui::ProgramHost host([] { return std::make_unique<ui::QtHost>(); });
#else
  ui::ProgramHost host(nullptr);
#endif
  return program(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace addons
