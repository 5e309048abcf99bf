// KX361ANT, the acquisition program: one process per instrument. It runs with the Qt host on a
// desktop, or with the process script host when a test starts it (KX_UI_HOST=script).
#include <memory>
#include <string>
#include <vector>

#include "acquisition/messages/program_strings.h"
#include "acquisition/window/program_entry.h"
#include "platform/file.h"
#include "ui/host/process_script_host.h"
#include "ui/window/window.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

int main(int argc, char** argv) {
  plat::TreatFileSizeLimitAsDiskFull();
  std::unique_ptr<ui::ProcessScriptHost> script = ui::ProcessScriptHost::FromEnvironment();
#ifdef KX_HAVE_QT
  std::unique_ptr<ui::QtHost> qt;
  if (!script) qt = std::make_unique<ui::QtHost>();
#endif
  if (script) ui::SetHost(script.get());
  kx::acq::RegisterProgramStrings();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int code = kx::acq::RunAcquisitionProgram(arguments, ui::SW_SHOWNORMAL);
  ui::SetHost(nullptr);
  return code;
}
