// UnitDesk, the device manager: reads its switches and settings (a log that cannot be created is
// told in a box and left out), creates the main form and runs the message loop until the form
// closes; the exit code is the form's (install mode: 0 after OK, -2 after Cancel). It runs with
// the Qt host on a desktop, or with the process script host when a test starts it
// (KX_UI_HOST=script).
#include <memory>
#include <string>
#include <vector>

#include "devicemanager/desk/desk_program.h"
#include "devicemanager/desk/desk_version.h"
#include "devicemanager/desk/desk_switches.h"
#include "devicemanager/desk/main_form.h"
#include "devicemanager/functions/device_functions.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/suite_settings.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/windows_version.h"
#include "devicemanager/standalone/config_form.h"
#include "platform/adapters.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/version_info.h"
#include "ui/host/program_host.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"

#ifdef KX_HAVE_QT
#include "ui/qt/qt_host.h"
#endif

KX_VERSION_RESOURCE(kx::dm::kDeskVersion[0], kx::dm::kDeskVersion[1], kx::dm::kDeskVersion[2], kx::dm::kDeskVersion[3]);

int main(int argc, char** argv) {
#ifdef KX_HAVE_QT
  ui::ProgramHost host([] { return std::make_unique<ui::QtHost>(); });
#else
  ui::ProgramHost host(nullptr);
#endif
  using namespace kx::dm;
  plat::TreatFileSizeLimitAsDiskFull();
  DeskState state;
  state.programFolder = plat::CurrentFolder();
  state.windowsFolder = plat::ConfigFolder();
  DeskProgram program(state);
  StandaloneSetup setup;
  setup.settingsFile = WindowsFolderFile(state, kSettingsFileName);
  program.queries.disableRemoteStorage = [&setup] { setup.config.storageEnabled = 0; };

  EvaluateSwitches(std::vector<std::string>(argv + 1, argv + argc), state);
  if (state.InstallMode) setup.helpFile = "SetupDesk.chm";
  try {
    program.log.Open(state.LogMode, state.programFolder);
  } catch (const EOSError& e) {
    // The program serves without its log; in install mode the installer still gets its result.
    program.desk.message("Cannot create the log file in " + state.programFolder + ". " + e.what());
  }
  GetWindowsVersionName(program.log);
  ReadGlobalSettings(state);

  Desk& desk = program.desk;
  desk.systemAdapters = [] {
    std::vector<std::string> addresses;
    for (const plat::NetworkAdapter& a : plat::ListNetworkAdapters())
      if (!a.addresses.empty()) addresses.push_back(plat::Ipv4Text(a.addresses.front().ip));
    return std::optional<std::vector<std::string>>(addresses);
  };
  OpenLocateSocket(desk);
  MainForm form(desk, setup, SystemStartServices(&program.log));
  DeviceFunctionsState functions;
  functions.helpFile = setup.helpFile;
  functions.appVersion = GetAppVersion();
  InstallDeviceFunctions(form, desk, functions);
  const ui::HWND window = form.Create();
  ui::MSG msg;
  while (ui::GetMessage(&msg)) {
    if (ui::IsDialogMessage(window, &msg)) continue;
    ui::TranslateMessage(&msg);
    ui::DispatchMessage(&msg);
  }
  return form.exitCode();
}
