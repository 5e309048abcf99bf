// The main form through the Qt host (offscreen): after a discovery run against a simulated remote
// instrument and an unreachable one, the form with its device list is saved to a PNG.
#include <gtest/gtest.h>

#include <QImage>

#include <tuple>

#include "devicemanager/desk/desk_program.h"
#include "devicemanager/desk/main_form.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "platform/ini_file.h"
#include "sim/tcp_link.h"
#include "sim/testing/port_folder.h"
#include "sim/unit_instrument.h"
#include "ui/qt/qt_host.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/window.h"

namespace kx::dm::test {
namespace {

// Runs one discovery against two remote sections in a temporary suite INI file and checks the
// resulting form from the list control down to its rendered picture. The simulated instrument must
// be listening before the sections are written, because they carry its port. The adapter list is
// replaced before the form is created, so the run never depends on the machine's own network
// cards.
TEST(MainFormQtTest, FormWithTheDeviceListIsSavedToPng) {
  ui::QtHost host;
  sim::PortFolder folder;
  DeskState state;
  MakeDeskFolders(state, folder.path().string() + "/", {"Firno913e.bin", "Firno918e.bin"});
  state.SkipRoads = 3;
  state.TimeoutMs = 2000;
  sim::UnitConfig config;
  config.serialNumber = "00012345";
  config.description = "Furnace loop";
  config.standAlone = true;
  // Port 0 lets the system pick a free port; unit.port() then gives the real one for the sections
  // below.
  sim::TcpEngineRunner<sim::UnitInstrument> unit(0, config);
  ASSERT_TRUE(unit.ok());
  const std::string ini = state.windowsFolder + "/ZODAROZ.INI";
  plat::WritePrivateProfileString("Global", "Timeout", "2000", ini.c_str());
  for (const auto& [section, ip, model] : {std::tuple{"DEV1", "127.0.0.1", "KX-913"}, {"DEV2", "127.0.0.9", "KX-918"}})
    plat::WritePrivateProfileValues(section,
                                    {{"IP Address", std::string(ip)},
                                     {"TCP Port", std::to_string(unit.port())},
                                     {"Model", std::string(model)},
                                     {"Remote", std::string("1")}},
                                    ini.c_str());

  DeskProgram program(state);
  Desk& desk = program.desk;
  // GetRemoteDevices adds a row for each adapter an instrument answers through, so the count of 2
  // below relies on there being just one adapter.
  desk.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
  StandaloneSetup setup;
  MainForm form(desk, setup, StartServices{});
  const ui::HWND window = form.Create();
  form.Timer1Tick();
  // DEV2 also takes a row: addUnreachable lists an instrument that answered through no adapter.
  ASSERT_EQ(ui::SendDlgItemMessage(window, kDeviceList, ui::LB_GETCOUNT, 0, 0), 2);

  const std::string png = folder.path().string() + "/unitdesk_main_form.png";
  ASSERT_TRUE(host.saveWindowPng(window, png));
  // A file that cannot be decoded gives a null image of width 0, which fails the size checks.
  const QImage image(QString::fromStdString(png));
  EXPECT_GE(image.width(), 511);
  EXPECT_GE(image.height(), 232);
  if (const char* keep = std::getenv("KX_KEEP_PNG")) QImage(image).save(QString::fromUtf8(keep));
  ui::DestroyWindow(window);
}

}  // namespace
}  // namespace kx::dm::test
