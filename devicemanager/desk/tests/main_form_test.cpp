// The main form on the scripted host: discovery into the device list, the function box and its
// dispatch, "Change Description", install mode's OK and Cancel with their result file and exit
// codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "devicemanager/desk/main_form.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "testing/devicemanager/desk_fixture.h"
#include "platform/ini_file.h"
#include "sim/locate_segment.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/help.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::dm::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Script;
using ui::test::Type;

class MainFormTest : public DeskFixture {
 protected:
  MainFormTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    MakeDeskFolders(state_, folder(), {"Firno913e.bin"});
    desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
    state_.SkipRoads = 3;  // the remote road only
    state_.TimeoutMs = 2000;
    services_.attachCount = [](const std::string&) { return int16_t{1}; };
    services_.spawn = [this](const std::vector<std::string>& argv, const std::string&) {
      started_.push_back(argv);
      return plat::DWORD{0};
    };
  }
  ~MainFormTest() override {
    if (form_ && ui::IsWindow(form_->window())) ui::DestroyWindow(form_->window());
  }

  // A remote section for a simulated instrument at 127.0.0.1.
  void addRemote(const sim::UnitConfig& config) {
    tcp_ = std::make_unique<TcpUnit>(0, config);
    ASSERT_TRUE(tcp_->ok());
    plat::WritePrivateProfileString("Global", "Timeout", "2000", ini().c_str());
    plat::WritePrivateProfileValues("DEV1",
                                    {{"IP Address", std::string("127.0.0.1")},
                                     {"TCP Port", std::to_string(tcp_->port())},
                                     {"Model", std::string("KX-913")},
                                     {"Remote", std::string("1")}},
                                    ini().c_str());
  }
  MainForm& create() {
    form_ = std::make_unique<MainForm>(desk_, setup_, services_);
    form_->Create();
    return *form_;
  }
  std::string ini() const { return state_.windowsFolder + "/ZODAROZ.INI"; }
  std::string listText(int row) {
    char buffer[256] = {};
    ui::SendDlgItemMessage(form_->window(), kDeviceList, ui::LB_GETTEXT, static_cast<ui::WPARAM>(row),
                           reinterpret_cast<ui::LPARAM>(buffer));
    return buffer;
  }
  int listCount() { return static_cast<int>(ui::SendDlgItemMessage(form_->window(), kDeviceList, ui::LB_GETCOUNT, 0, 0)); }
  bool enabled(int id) { return ui::IsWindowEnabled(ui::GetDlgItem(form_->window(), id)); }
  bool visible(int id) { return ui::IsWindowVisible(ui::GetDlgItem(form_->window(), id)); }

  DeviceTable table_;
  DeviceQueries queries_;
  Desk desk_;
  StandaloneSetup setup_;
  StartServices services_;
  std::vector<std::vector<std::string>> started_;  // the acquisition programs started
  // The TCP port of the first start's "-N" address.
  std::string startedPort() const { return started_.at(0).back().substr(started_.at(0).back().rfind(':') + 1); }
  std::unique_ptr<MainForm> form_;
};

TEST_F(MainFormTest, DiscoveryFillsTheListAndChangeDescriptionReachesTheInstrument) {
  sim::UnitConfig config;
  config.serialNumber = "00077777";
  config.standAlone = true;
  addRemote(config);
  MainForm& form = create();
  EXPECT_TRUE(visible(kUpdateList));
  EXPECT_TRUE(visible(kDeviceList));
  EXPECT_FALSE(visible(kInstallOk));
  ui::ClearRecordedHelpRequests();
  ui::UserClick(ui::GetDlgItem(form.window(), kHelpButton));
  ASSERT_EQ(ui::RecordedHelpRequests().size(), 1u);
  EXPECT_EQ(ui::RecordedHelpRequests()[0].file, "vorna_dm.chm");
  form.Timer1Tick();
  ASSERT_EQ(listCount(), 1);
  EXPECT_EQ(listText(0), "Test instrument\tKX-913-ELS\tAvailable\t00077777\t127.0.0.1\t" + std::to_string(tcp_->port()));
  EXPECT_TRUE(enabled(kStartKivrel));
  EXPECT_EQ(ui::GetDlgItemText(form.window(), kFunctionsBox), "Settings for Test instrument");
  const auto& items = form.menu().items;
  const auto at = std::find(items.begin(), items.end(), "Change Description");
  ASSERT_NE(at, items.end());

  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "Bench logger number 7"), "OK"}));
  form.FunctionsClick(static_cast<int>(at - items.begin()));
  EXPECT_EQ(table_[0].description, "Bench logger num");
  const std::string stored = tcp_->with([](sim::UnitInstrument& i) { return std::string(reinterpret_cast<char*>(i.memory()) + 0x06B0, 16); });
  EXPECT_EQ(stored, "Bench logger num");
  EXPECT_EQ(tcp_->with([](sim::UnitInstrument& i) { return i.commits(); }), 1);

  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "Short"), "OK"}));
  form.FunctionsClick(static_cast<int>(at - items.begin()));
  EXPECT_EQ(tcp_->with([](sim::UnitInstrument& i) { return std::string(reinterpret_cast<char*>(i.memory()) + 0x06B0, 16); }),
            "Short           ");

  // The same over a USB instrument's serial port.
  SerialUnit& usb = serialUnit(config);
  table_[0].portType = PORT_SERIAL;
  table_[0].address = kComPort;
  table_[0].addressText = std::to_string(kComPort);
  form.SelectRow(0);
  const auto& usbItems = form.menu().items;
  const auto usbAt = std::find(usbItems.begin(), usbItems.end(), "Change Description");
  ASSERT_NE(usbAt, usbItems.end());
  host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, "On the USB port"), "OK"}));
  form.FunctionsClick(static_cast<int>(usbAt - usbItems.begin()));
  EXPECT_EQ(table_[0].description, "On the USB port ");
  EXPECT_EQ(usb.with([](sim::UnitInstrument& i) { return std::string(reinterpret_cast<char*>(i.memory()) + 0x06B0, 16); }),
            "On the USB port ");
  EXPECT_EQ(usb.with([](sim::UnitInstrument& i) { return i.commits(); }), 1);
}

// An instrument that does not store the new description keeps the row's: one that cannot be
// reached any more (its TCP module gone, its USB port unplugged), and one that lost a byte of the
// sixteen (the writes get no answer; the first or the last byte). The user is told why, and
// nothing is committed with "GG".
TEST_F(MainFormTest, ChangeDescriptionOfAnInstrumentThatCannotBeReachedKeepsItsDescription) {
  sim::UnitConfig config;
  config.standAlone = true;
  addRemote(config);
  MainForm& form = create();
  form.Timer1Tick();
  ASSERT_EQ(listCount(), 1);
  TMyGlobals serialEntry = table_[0];
  serialEntry.portType = PORT_SERIAL;
  serialEntry.address = 9;  // no instrument and no port there
  serialEntry.addressText = "9";
  serialEntry.ipText = "N/A";
  serialEntry.tcpPortText = "9";
  const auto loseByte = [&](int byte) {
    return [this, byte] {
      tcp_->with([&](sim::UnitInstrument& i) {
        i.faults().add({.kind = sim::FaultKind::MuteAfterEcho, .letter = 'W', .times = 1, .skip = byte});
        return 0;
      });
    };
  };
  const auto stored = [&] {
    return tcp_->with([](sim::UnitInstrument& i) { return std::string(reinterpret_cast<char*>(i.memory()) + 0x06B0, 16); });
  };
  const auto commits = [&] { return tcp_ ? tcp_->with([](sim::UnitInstrument& i) { return i.commits(); }) : 0; };
  struct Case {
    const char* what;
    std::function<void()> loseInstrument;
    std::string typed;  // differs from what the memory holds in every byte
    const char* error;  // the message, when it is known here
  };
  const Case cases[] = {
      {"first byte lost", loseByte(0), std::string(16, 'A'), kCommunicationError},
      {"last byte lost", loseByte(15), std::string(16, 'B'), kCommunicationError},
      {"TCP", [&] { tcp_.reset(); }, "Never stored", nullptr},
      {"serial", [&] { table_[0] = serialEntry; }, "Never stored", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.loseInstrument();
    form.SelectRow(0);
    const std::string before = table_[0].description;
    const std::string row = listText(0);
    const int committed = commits();
    const auto& items = form.menu().items;
    const auto at = std::find(items.begin(), items.end(), "Change Description");
    ASSERT_NE(at, items.end());
    const size_t shown = host_.boxes().size();
    host_.scriptDialog(Script(kInputQueryTemplate, {Type(kInputQueryEdit, c.typed), "OK"}));
    form.FunctionsClick(static_cast<int>(at - items.begin()));
    EXPECT_EQ(table_[0].description, before);
    EXPECT_EQ(listText(0), row);
    ASSERT_EQ(host_.boxes().size(), shown + 1);
    if (c.error) {
      EXPECT_EQ(host_.boxes().back().request.text, c.error);
    }
    if (tcp_) {
      EXPECT_NE(stored(), c.typed);  // the instrument lost the byte
      EXPECT_EQ(commits(), committed);
    }
  }
}

// After "Remove Remote Device" (the function, or install mode's "Remove IP") the list shows the
// instruments that are left, and a row always stands for the instrument its functions and "Start
// Kivrel" act on: the removed instrument first in the list, in the middle and last.
TEST_F(MainFormTest, AfterRemovingARemoteInstrumentEachRowStartsTheInstrumentItShows) {
  std::vector<std::unique_ptr<TcpUnit>> units;
  plat::WritePrivateProfileString("Global", "Timeout", "2000", ini().c_str());
  for (const char* serial : {"00011111", "00022222", "00033333"}) {
    sim::UnitConfig config;
    config.serialNumber = serial;
    config.standAlone = true;  // "Remove Remote Device" is in its function menu
    units.push_back(std::make_unique<TcpUnit>(0, config));
    ASSERT_TRUE(units.back()->ok());
  }
  struct Case {
    const char* what;
    int removed;       // the row removed
    bool installMode;  // "Remove IP" instead of the function menu
  };
  for (const Case c : {Case{"first", 0, false}, Case{"middle", 1, false}, Case{"last", 2, false},
                       Case{"Remove IP", 0, true}}) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < units.size(); ++i)
      plat::WritePrivateProfileValues(("DEV" + std::to_string(i + 1)).c_str(),
                                      {{"IP Address", std::string("127.0.0.1")},
                                       {"TCP Port", std::to_string(units[i]->port())},
                                       {"Model", std::string("KX-913")},
                                       {"Remote", std::string("1")}},
                                      ini().c_str());
    state_.InstallMode = c.installMode;
    MainForm& form = create();
    form.Timer1Tick();
    ASSERT_EQ(listCount(), 3);
    const std::string removedRow = listText(c.removed);
    const std::string removedPort = removedRow.substr(removedRow.rfind('\t') + 1);
    form.SelectRow(c.removed);
    if (c.installMode) {
      ui::UserClick(ui::GetDlgItem(form.window(), kRemoveIp));
    } else {
      const auto& items = form.menu().items;
      const auto at = std::find(items.begin(), items.end(), "Remove Remote Device");
      ASSERT_NE(at, items.end());
      form.FunctionsClick(static_cast<int>(at - items.begin()));
    }
    ASSERT_EQ(table_.DeviceCount, 2);

    if (!c.installMode) {
      // "Start Kivrel" right away starts, if anything, the instrument of the row that is marked.
      started_.clear();
      ui::UserClick(ui::GetDlgItem(form.window(), kStartKivrel));
      if (!started_.empty()) {
        const auto marked = static_cast<int>(ui::SendDlgItemMessage(form.window(), kDeviceList, ui::LB_GETCURSEL, 0, 0));
        ASSERT_GE(marked, 0) << "started " << started_[0].back() << " with no row marked";
        EXPECT_TRUE(listText(marked).ends_with("\t" + startedPort()))
            << "started " << started_[0].back() << " from the row " << listText(marked);
      }
    }
    // The list shows the two instruments left, each row the entry its functions act on.
    ASSERT_EQ(listCount(), 2);
    for (int row = 0; row < listCount(); ++row) {
      EXPECT_NE(listText(row), removedRow);
      EXPECT_TRUE(listText(row).ends_with("\t" + table_[row].tcpPortText)) << listText(row);
    }
    if (!c.installMode) {
      // Each row chosen starts its own instrument.
      for (int row = 0; row < listCount(); ++row) {
        form.SelectRow(row);
        started_.clear();
        ui::UserClick(ui::GetDlgItem(form.window(), kStartKivrel));
        ASSERT_EQ(started_.size(), 1u);
        EXPECT_NE(startedPort(), removedPort);
        EXPECT_TRUE(listText(row).ends_with("\t" + startedPort())) << listText(row) << " started " << startedPort();
      }
    }
    ui::DestroyWindow(form.window());
    form_.reset();
  }
}

TEST_F(MainFormTest, InstallModeOkWritesTheCountsAndCancelEndsWithMinusTwo) {
  state_.InstallMode = true;
  state_.SkipRoads = 7;
  MainForm& form = create();
  EXPECT_EQ(ui::GetWindowText(form.window()), kInstallCaption);
  EXPECT_TRUE(visible(kInstallOk));
  EXPECT_FALSE(visible(kUpdateList));
  const std::string result = state_.windowsFolder + "/KX913Install.ini";
  plat::WritePrivateProfileString("Install", "USB", "5", result.c_str());
  form.Timer1Tick();
  EXPECT_TRUE(enabled(kInstallOk));
  form.btnAllClick();
  EXPECT_FALSE(fs::exists(result)) << "OK with no instrument deletes the result";
  EXPECT_TRUE(ui::IsWindow(form.window())) << "and the program goes on";

  form.btnCancelClick();
  EXPECT_EQ(form.exitCode(), -2);
  char buffer[16];
  plat::GetPrivateProfileString("Install", "InstallDevice", "", buffer, sizeof buffer, result.c_str());
  EXPECT_STREQ(buffer, "-2");
  plat::GetPrivateProfileString("Install", "DevicesFound", "", buffer, sizeof buffer, result.c_str());
  EXPECT_STREQ(buffer, "0");
  EXPECT_FALSE(ui::IsWindow(form.window()));
}

// The installer takes exit code 0 as "OK: the counts are in the result file". A window closed
// without OK or Cancel wrote no counts; the file may still hold an earlier installation's, so
// the close is the user's Cancel.
TEST_F(MainFormTest, InstallModeWindowClosedWithoutOkIsACancel) {
  state_.InstallMode = true;
  state_.SkipRoads = 7;
  const std::string result = state_.windowsFolder + "/KX913Install.ini";
  plat::WritePrivateProfileValues("Install", {{"KX913U", std::string("3")}, {"InstallDevice", std::string("0")}},
                                  result.c_str());
  MainForm& form = create();
  form.Timer1Tick();
  ui::SendMessage(form.window(), ui::WM_CLOSE, 0, 0);
  EXPECT_FALSE(ui::IsWindow(form.window()));
  EXPECT_EQ(form.exitCode(), -2);
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "InstallDevice", 0, result.c_str()), -2);
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "DevicesFound", -1, result.c_str()), 0);
}

// The user ends the program while a discovery waits for locate replies (closes the window, or
// presses install mode's Cancel): the run stops there. It reads no more instruments, prepares no
// more folders and shows nothing more; the program ends without waiting for the rest of it.
TEST_F(MainFormTest, ADiscoveryStopsWhenTheProgramIsEndedDuringIt) {
  constexpr auto loopback = [](int last) { return 0x7F000000u | static_cast<std::uint32_t>(last); };
  desk_.settings.locateAddress = "127.0.0.1";
  desk_.settings.locateRounds = 20;
  desk_.settings.deviceTcpPort = 0;
  state_.SkipRoads = 5;  // the Ethernet road only
  TcpUnit unit(sim::ListenAt{loopback(2), 0}, sim::UnitConfig{});
  ASSERT_TRUE(unit.ok());
  desk_.settings.deviceTcpPort = unit.port();
  sim::LocateSegment segment(std::vector<sim::LocateModule>{{loopback(2), {0x02, 0x00, 0x00, 0x00, 0x00, 0x02}}});
  ASSERT_TRUE(segment.ok());
  desk_.settings.locatePort = segment.port();
  ASSERT_TRUE(OpenLocateSocket(desk_));
  struct Case {
    const char* what;
    bool install;
    ui::UINT message;
    ui::WPARAM wParam;
    int exitCode;
  };
  for (const Case& c : {Case{"window closed", false, ui::WM_CLOSE, 0, 0},
                        Case{"install mode's Cancel", true, ui::WM_COMMAND, ui::MAKEWPARAM(kInstallCancel, ui::BN_CLICKED), -2}}) {
    SCOPED_TRACE(c.what);
    state_.InstallMode = c.install;
    MainForm& form = create();
    int noDevicesShown = 0;
    form.functionHandlers[kNoDevicesFound] = [&noDevicesShown](int) { ++noDevicesShown; };
    const std::size_t boxes = host_.boxes().size();
    const int accepted = unit.connectionsAccepted();
    ui::PostMessage(form.window(), c.message, c.wParam, 0);  // handled in the locate wait
    form.Timer1Tick();
    EXPECT_FALSE(ui::IsWindow(form.window()));
    EXPECT_EQ(form.exitCode(), c.exitCode);
    EXPECT_EQ(unit.connectionsAccepted(), accepted) << "no responder read after the end";
    EXPECT_EQ(table_.DeviceCount, 0);
    EXPECT_EQ(host_.boxes().size(), boxes);
    EXPECT_EQ(noDevicesShown, 0);
    form_.reset();
  }
}

TEST_F(MainFormTest, InstallModeOkWithAnInstrumentEndsTheProgramWithZero) {
  state_.InstallMode = true;
  addRemote({});
  MainForm& form = create();
  form.Timer1Tick();
  ASSERT_EQ(listCount(), 1);
  EXPECT_TRUE(visible(kDeviceList)) << "the user sees what was found and which row Remove IP takes";
  EXPECT_TRUE(enabled(kRemoveIp)) << "a remote instrument can be removed";
  form.btnAllClick();
  EXPECT_EQ(form.exitCode(), 0);
  EXPECT_FALSE(ui::IsWindow(form.window()));
  const std::string result = state_.windowsFolder + "/KX913Install.ini";
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "KX913EN", -1, result.c_str()), 1);
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "ETHERNET", -1, result.c_str()), 1);
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "DevicesFound", -1, result.c_str()), 1);
  EXPECT_EQ(plat::GetPrivateProfileInt("Install", "InstallDevice", -1, result.c_str()), 0);
}

// The installer reads the counts of the instruments listed: one removed with "Remove IP" (here
// an address that answers nothing, counted by the model the user chose for it) is counted no
// more, whichever its model and row.
TEST_F(MainFormTest, InstallModeOkCountsOnlyTheInstrumentsLeftAfterRemoveIp) {
  state_.InstallMode = true;
  addRemote({});  // DEV1: a KX-913 that answers
  plat::WritePrivateProfileValues("DEV2", {{"IP Address", std::string("127.0.0.6")}, {"TCP Port", std::string("1")},
                                           {"Model", std::string("KX-436")}, {"Remote", std::string("1")}},
                                  ini().c_str());
  const std::string result = state_.windowsFolder + "/KX913Install.ini";
  const auto count = [&](const char* key) { return plat::GetPrivateProfileInt("Install", key, -1, result.c_str()); };
  struct Case {
    const char* what;
    int removed;
    int kx913, kx436;
  };
  for (const Case c : {Case{"the one that answers nothing", 1, 1, 0}, Case{"the KX-913", 0, 0, 1}}) {
    SCOPED_TRACE(c.what);
    MainForm& form = create();
    form.Timer1Tick();
    ASSERT_EQ(listCount(), 2);
    EXPECT_EQ(desk_.counters.ethernet, 2);
    form.SelectRow(c.removed);
    ui::UserClick(ui::GetDlgItem(form.window(), kRemoveIp));
    ASSERT_EQ(listCount(), 1);
    form.btnAllClick();
    EXPECT_EQ(form.exitCode(), 0);
    EXPECT_EQ(count("DevicesFound"), 1);
    EXPECT_EQ(count("KX913EN"), c.kx913);
    EXPECT_EQ(count("KX436EN"), c.kx436);
    EXPECT_EQ(count("ETHERNET"), 1);
    form_.reset();
    // The section removed comes back for the next case.
    if (c.removed == 1)
      plat::WritePrivateProfileValues("DEV2", {{"IP Address", std::string("127.0.0.6")}, {"TCP Port", std::string("1")},
                                               {"Model", std::string("KX-436")}, {"Remote", std::string("1")}},
                                      ini().c_str());
  }
}

// The installer takes exit code 0 as "the counts are in the result file": when the file cannot be
// written, "OK" says so and the program stays, so that the user can free the disk or cancel.
TEST_F(MainFormTest, InstallModeOkThatCannotWriteTheResultSaysSoAndTheProgramStays) {
  state_.InstallMode = true;
  addRemote({});
  MainForm& form = create();
  form.Timer1Tick();
  ASSERT_EQ(listCount(), 1);
  const std::string result = state_.windowsFolder + "/KX913Install.ini";
  fs::create_directory(result);  // a result file that cannot be written
  const size_t shown = host_.boxes().size();
  form.btnAllClick();
  EXPECT_TRUE(ui::IsWindow(form.window()));
  ASSERT_EQ(host_.boxes().size(), shown + 1);
  EXPECT_EQ(host_.boxes().back().request.text, "Cannot write " + result + ".");
}

}  // namespace
}  // namespace kx::dm::test
