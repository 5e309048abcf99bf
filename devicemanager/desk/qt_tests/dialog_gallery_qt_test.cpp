// The device manager's dialog gallery under the Qt host (offscreen): the main form after a
// discovery run against a simulated remote instrument and an unreachable one, and the dialogs the
// program opens, each with its own procedure, saved as PNGs (kept where KX_KEEP_PICTURES names a
// folder) and checked: no cut text, aligned columns, no blank owner-drawn control. The device
// list's rows line up under their column captions, pixel for pixel, and the version label shows
// the program's version.
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QWidget>
#include <filesystem>
#include <tuple>

#include "common/parameter_file/tests/support/parameter_file_image.h"
#include "devicemanager/baud/baud_dialog.h"
#include "devicemanager/card/status_dialog.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/digital_setup_dialog.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "sim/card_image.h"
#include "devicemanager/desk/desk_program.h"
#include "devicemanager/desk/desk_version.h"
#include "devicemanager/desk/main_form.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "devicemanager/firmware/upload_dialog.h"
#include "devicemanager/network/module_manager.h"
#include "devicemanager/network/remote_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "testing/devicemanager/desk_fixture.h"
#include "platform/ini_file.h"
#include "platform/version_info.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

// This test program stands for the device manager: its version record is the program's.
KX_VERSION_RESOURCE(kx::dm::kDeskVersion[0], kx::dm::kDeskVersion[1], kx::dm::kDeskVersion[2], kx::dm::kDeskVersion[3]);

namespace kx::dm::test {
namespace {

// Where the text of each column starts in the list's header and in each row: the first pixel
// that differs from the band's background after the column's tab stop.
std::vector<std::vector<int>> ColumnStarts(QWidget* listWidget, ui::HWND list) {
  const QImage image = listWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::vector<int> stops = ui::GetListTabStops(list);
  const int count = static_cast<int>(ui::SendMessage(list, ui::LB_GETCOUNT, 0, 0));
  const auto* view = listWidget->findChild<QWidget*>("qt_scrollarea_viewport");
  const QRect viewport = view ? view->geometry() : QRect(0, 0, image.width(), image.height());
  std::vector<std::pair<int, int>> bands{{2, viewport.top() - 1}};  // the header
  auto* rowsView = qobject_cast<QListWidget*>(listWidget);
  for (int i = 0; rowsView && i < count; ++i) {
    const QRect r = rowsView->visualItemRect(rowsView->item(i)).translated(viewport.topLeft());
    bands.push_back({r.top() + 2, r.bottom() - 1});  // inside a focus frame
  }
  std::vector<std::vector<int>> rows;
  for (const auto& [top, bottom] : bands) {
    std::vector<int> starts;
    for (std::size_t k = 0; k < stops.size(); ++k) {
      const int from = viewport.left() + stops[k], to = viewport.left() + stops[k] + 14;
      // The background of each pixel line (a selected row's highlight is a gradient) is its
      // pixel at the tab stop, where no text is.
      int found = -1;
      for (int x = from + 1; x < to && found < 0; ++x)
        for (int y = top; y < bottom && found < 0; ++y)
          if (image.pixel(x, y) != image.pixel(from, y)) found = x;
      starts.push_back(found);
    }
    rows.push_back(starts);
  }
  return rows;
}

class DeskGalleryQt : public DeskFixture {};

TEST_F(DeskGalleryQt, EveryWindowShowsAsLaidOut) {
  ui::QtHost host;
  ui::gallery::Gallery gallery(host, "UnitDesk");
  DeskState state;
  MakeDeskFolders(state, folder(), {"Firno913e.bin", "Firno918e.bin"});
  state.SkipRoads = 3;
  state.TimeoutMs = 2000;
  sim::UnitConfig config;
  config.serialNumber = "00012345";
  config.description = "Furnace loop";
  config.standAlone = true;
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
  desk.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
  StandaloneSetup setup;
  MainForm form(desk, setup, StartServices{});
  const ui::HWND window = form.Create();
  form.Timer1Tick();
  const ui::HWND list = ui::GetDlgItem(window, kDeviceList);
  ASSERT_EQ(ui::SendMessage(list, ui::LB_GETCOUNT, 0, 0), 2);
  gallery.showWindow(window, kMainFormTemplate);

  EXPECT_EQ(ui::GetDlgItemText(window, kVersionLabel), "v1.54");
  // Each column's text starts at the same pixel in the header and in every row (a glyph's own
  // side bearing allowed), and the columns follow one another.
  const auto starts = ColumnStarts(host.widgetOf(list), list);
  ASSERT_EQ(starts.size(), 3u);  // the header and two rows
  for (std::size_t k = 0; k < starts[0].size(); ++k) {
    for (const auto& row : starts) {
      ASSERT_GE(row[k], 0) << "column " << k;
      EXPECT_LE(std::abs(row[k] - starts[0][k]), 1) << "column " << k << " at " << row[k] << " header " << starts[0][k];
    }
    if (k > 0) {
      EXPECT_GT(starts[0][k], starts[0][k - 1] + 20);
    }
  }

  // The dialogs.
  const RemoteDialogContext remote{desk.table, ini, "vorna_dm.chm", {}};
  RemoteIpFields fields;
  gallery.showDialog([&] { ShowAddRemote(window, remote, fields); });
  gallery.showDialog([&] { ShowChangeAddress(window, remote, xport_); });
  gallery.showDialog([&] { ShowNoDevices(window, "vorna_dm.chm", {}); });
  LocateLists lists;
  ModuleManagerContext modules(lists, desk.table);
  modules.ping = [](std::uint32_t) { return PingResult{}; };
  gallery.showDialog([&] { ShowModuleManager(window, modules); });
  std::string value = "Furnace loop";
  gallery.showDialog([&] { InputQuery(window, "Change Description", "New description:", value); });
  std::int16_t warningOff = 0;
  gallery.showDialog([&] { ShowWarningOnce(window, "The memory card will be erased.", "vorna_dm.chm", warningOff); });
  TMyGlobals entry = desk.table[0];
  // The instrument's parameter file, which Change Baud Rate reads.
  std::filesystem::create_directories(state.programFolder + "/" + entry.serialNumber);
  kx::test::writeBytes(state.programFolder + "/" + entry.serialNumber + "/Dizeraro.bin",
                       kx::test::parameterFileImage(2734, 2048, kx::test::headerSizeOf(16), 65536));
  BaudSelection baud;
  gallery.showDialog([&] { ShowChangeBaud(window, entry, state.programFolder, baud); });
  state_.SelectedAddress = 0x7F000001;
  entry.tcpPortText = std::to_string(unit.port());
  gallery.showDialog([&] { ShowStatusDialog(window, *transport_, entry); });
  gallery.showDialog([&] { ShowFirmwareUpload(window, *transport_, entry); });

  for (const auto& f : gallery.findings()) ADD_FAILURE() << f.window << ": " << f.what;
  EXPECT_EQ(gallery.unshown(), (std::vector<std::string>{}));
  ui::DestroyWindow(window);
}

// The dialogs of a serial logger with a memory card: the card's file list and its range
// selection, the stand-alone setup with its settings and remote dialogs, the digital lines.
TEST_F(DeskGalleryQt, InstrumentDialogsShowAsLaidOut) {
  ui::QtHost host;
  ui::gallery::Gallery gallery(host, "UnitDesk");
  sim::UnitConfig config;
  config.modelCode = kModel913;
  config.firmware = "0207";
  sim::CardImageSpec card;
  card.files.push_back({"LOG00001", "KVD", 1599999990, sim::GenerateCardRecording({})});
  SerialUnit& unit = serialUnit(config);
  unit.with([&](sim::UnitInstrument& i) {
    i.card().present = true;
    i.card().freeSpace = 900000;
    i.card().image = sim::BuildCardImage(card);
  });
  TMyGlobals entry;
  entry.portType = PORT_SERIAL;
  entry.address = kComPort;
  entry.addressText = std::to_string(kComPort);
  entry.modelCode = kModel913;
  entry.modelName = "KX-913";
  entry.firmwareRevision = 2.07;
  entry.description = "Logger one";
  state_.SelectedAddress = kComPort;
  gallery.showDialog([&] { ShowCardFileList(0, *transport_, entry, 1); }, {kFileListUpload});

  StandaloneSetup setup;
  setup.settingsFile = folder() + "KX913.ini";
  DeviceTable table;
  DeviceQueries queries{*transport_, table};
  for (int button : {kLoadSettings, kSaveSettingsAs, kRemoteOptions}) {
    ConfigForm form(setup, state_, *transport_, queries, entry);
    gallery.showDialog([&] { form.Run(0); }, {button});
  }
  gallery.showDialog([&] { RunDigitalSetup(0, setup, state_, *transport_, queries, entry); });

  for (const auto& f : gallery.findings()) ADD_FAILURE() << f.window << ": " << f.what;
  EXPECT_EQ(gallery.unshown(), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace kx::dm::test
