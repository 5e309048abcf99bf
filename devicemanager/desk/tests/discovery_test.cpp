// Discovery runs against simulated instruments: USB instruments on ptys found through a generated
// sysfs tree, Ethernet instruments on loopback addresses answering the locate datagram, and remote
// sections of the suite INI file, one reachable and one not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "devicemanager/desk/device_folders.h"
#include "devicemanager/desk/discovery_run.h"
#include "devicemanager/desk/global_settings.h"
#include "devicemanager/desk/kivrel_start.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/tests/support/desk_folders.h"
#include "devicemanager/desk/tests/support/usb_sysfs.h"
#include "driver/tcp/tcp_address.h"
#include "testing/devicemanager/desk_fixture.h"
#include "platform/file.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "sim/locate_segment.h"

namespace kx::dm::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLoopback(int last) { return 0x7F000000u | static_cast<uint32_t>(last); }

sim::UnitConfig unit(int model, const std::string& serial, bool standAlone = false) {
  sim::UnitConfig c;
  c.modelCode = model;
  c.serialNumber = serial;
  c.standAlone = standAlone;
  if (model >= 1000) c.firmware = "22";
  return c;
}

class DiscoveryTest : public DeskFixture {
 protected:
  DiscoveryTest() : queries_(*transport_, table_), desk_(state_, table_, *transport_, queries_) {
    MakeDeskFolders(state_, folder(), {"Firno913.bin", "Firno418.bin", "Firno913e.bin", "Firno918e.bin", "Firno436e.bin"});
    setenv("KX_SYSFS_ROOT", (folder() + "sys").c_str(), 1);
    setenv("KX_DEV_ROOT", (folder() + "dev").c_str(), 1);
    fs::create_directories(folder() + "sys/class/tty");
    fs::create_directories(folder() + "dev");
    desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"127.0.0.1"}); };
    desk_.settings.locateAddress = "127.0.0.1";
    desk_.settings.deviceTcpPort = 0;  // the first Ethernet instrument picks a free one
    // The segment answers over the loopback at once: 20 rounds (0.6 s) of the locate wait are plenty.
    desk_.settings.locateRounds = 20;
    state_.TimeoutMs = 2000;
  }
  ~DiscoveryTest() override {
    unsetenv("KX_SYSFS_ROOT");
    unsetenv("KX_DEV_ROOT");
  }

  // A simulated USB instrument on COMn, listed in sysfs as tty by the driver (cdc_acm or ftdi_sio).
  void addUsb(int n, const std::string& tty, const std::string& driver, const sim::UnitConfig& config,
              const std::string& usbSerial = "") {
    usb_.push_back(std::make_unique<SerialUnit>(n, config));
    ASSERT_TRUE(usb_.back()->ok());
    ListUsbSerialDevice(folder(), ports_.path(), n, tty, driver, config.modelCode, usbSerial);
  }

  // A simulated Ethernet instrument at 127.0.0.last on the shared instrument port.
  TcpUnit& addTcp(int last, const sim::UnitConfig& config) {
    tcpUnits_.push_back(std::make_unique<TcpUnit>(sim::ListenAt{kLoopback(last), desk_.settings.deviceTcpPort}, config));
    EXPECT_TRUE(tcpUnits_.back()->ok());
    desk_.settings.deviceTcpPort = tcpUnits_.back()->port();
    return *tcpUnits_.back();
  }

  void addRemoteSection(const std::string& section, const std::string& ip, const std::string& model) {
    const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
    plat::WritePrivateProfileString("Global", "Timeout", "2000", ini.c_str());
    plat::WritePrivateProfileValues(section.c_str(),
                                    {{"IP Address", ip},
                                     {"TCP Port", std::to_string(desk_.settings.deviceTcpPort)},
                                     {"Model", model},
                                     {"Remote", std::string("1")}},
                                    ini.c_str());
  }

  std::vector<std::vector<std::string>> rows() const {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < table_.DeviceCount; ++i) {
      const DeviceListRow row = DeviceListRowOf(table_[i]);
      std::vector<std::string> cells{row.caption};
      cells.insert(cells.end(), row.subItems.begin(), row.subItems.end());
      cells.push_back(table_[i].macAddress);
      out.push_back(cells);
    }
    return out;
  }

  DeviceTable table_;
  DeviceQueries queries_;
  Desk desk_;
  std::vector<std::unique_ptr<SerialUnit>> usb_;
  std::vector<std::unique_ptr<TcpUnit>> tcpUnits_;
};

TEST_F(DiscoveryTest, EveryRoadFindsItsInstrumentsAndPreparesTheirFoldersOnce) {
  addUsb(5, "ttyACM0", "cdc_acm", unit(913, "00011111", true));
  addUsb(6, "ttyUSB0", "ftdi_sio", unit(4180, "00022222"));
  addTcp(2, unit(913, "00033333", true));
  addTcp(3, unit(918, "00044444"));
  addTcp(4, unit(4361, "00055555"));
  sim::LocateSegment segment({{kLoopback(2), {0x00, 0x20, 0x4A, 0x00, 0x00, 0x02}, 30, true},
                              {kLoopback(3), {0x00, 0x20, 0x4A, 0xAB, 0xCD, 0x03}}});
  ASSERT_TRUE(segment.ok());
  desk_.settings.locatePort = segment.port();
  addRemoteSection("DEV1", "127.0.0.4", "KX-436");
  addRemoteSection("DEV2", "127.0.0.5", "KX-913");
  ASSERT_TRUE(OpenLocateSocket(desk_));

  RunDiscoveryRoads(desk_);

  const std::string port = std::to_string(desk_.settings.deviceTcpPort);
  const std::vector<std::vector<std::string>> expected = {
      {"Test instrument", "KX-913-ULS", "Available", "00011111", "N/A", "5", ""},
      {"00022222", "KX-418-U", "Available", "00022222", "N/A", "6", ""},  // four-digit: no description
      {"Test instrument", "KX-913-ELS", "Available", "00033333", "127.0.0.2", port, "00:20:4A:00:00:02"},
      {"Test instrument", "KX-918B-E", "Available", "00044444", "127.0.0.3", port, "00:20:4A:AB:CD:03"},
      {"00055555", "KX-436-EP", "Available", "00055555", "127.0.0.4", port, ""},
      {"Remote Device", "Unknown", "Unavailable", "Unknown", "127.0.0.5", port, ""},
  };
  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(table_[2].localAddress, "127.0.0.1");
  EXPECT_EQ(table_[4].remote, 1);
  const InstallCounters& c = desk_.counters;
  EXPECT_EQ((std::vector<int>{c.usb, c.usb913, c.usb418, c.ethernet, c.ethernet913, c.ethernet918, c.ethernet436}),
            (std::vector<int>{2, 1, 1, 4, 2, 1, 1}));

  struct Folder {
    const char* serial;
    const char* templateText;
  } folders[] = {{"00011111", "template Firno913.bin"}, {"00022222", "template Firno418.bin"},
                 {"00033333", "template Firno913e.bin"}, {"00044444", "template Firno918e.bin"},
                 {"00055555", "template Firno436e.bin"}};
  for (const Folder& f : folders) {
    const std::string dir = state_.programFolder + "/" + f.serial;
    std::ifstream in(dir + "/Dizeraro.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), f.templateText) << f.serial;
    EXPECT_TRUE(fs::exists(dir + "/KXSetup")) << f.serial;
    std::ofstream(dir + "/Dizeraro.bin") << "saved by the acquisition program";
  }

  // A second run finds the same instruments and keeps what was saved in their folders.
  RunDiscoveryRoads(desk_);
  EXPECT_EQ(rows(), expected);
  for (const Folder& f : folders) {
    std::ifstream in(state_.programFolder + "/" + f.serial + "/Dizeraro.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved by the acquisition program") << f.serial;
  }
}

// Instruments whose USB chips all report the same serial text (a firmware's fixed one) are still
// each found on their own port, with either driver.
TEST_F(DiscoveryTest, UsbInstrumentsThatReportTheSameUsbSerialAreEachFoundOnTheirOwnPort) {
  addUsb(5, "ttyACM0", "cdc_acm", unit(913, "00011111"), "0001");
  addUsb(6, "ttyACM1", "cdc_acm", unit(913, "00022222"), "0001");
  addUsb(7, "ttyUSB0", "ftdi_sio", unit(4180, "00033333"), "0001");
  addUsb(8, "ttyUSB1", "ftdi_sio", unit(4180, "00044444"), "0001");
  state_.SkipRoads = 6;  // the USB road only
  RunDiscoveryRoads(desk_);
  std::vector<std::string> found;
  for (int i = 0; i < table_.DeviceCount; ++i)
    found.push_back(table_[i].addressText + " " + table_[i].serialNumber + " " + table_[i].modelName + " " +
                    table_[i].status);
  EXPECT_EQ(found, (std::vector<std::string>{"5 00011111 KX-913-UL Available", "6 00022222 KX-913-UL Available",
                                             "7 00033333 KX-418-U Available", "8 00044444 KX-418-U Available"}));
}

// "Status" of one USB instrument leaves its port open; the next run still asks every instrument
// on its own port, so each row shows that instrument and each folder is prepared for it.
TEST_F(DiscoveryTest, ARunAfterAPortWasLeftOpenAsksEachInstrumentOnItsOwnPort) {
  addUsb(5, "ttyACM0", "cdc_acm", unit(913, "00011111", true));
  addUsb(6, "ttyACM1", "cdc_acm", unit(913, "00066666"));
  addUsb(7, "ttyUSB0", "ftdi_sio", unit(4180, "00077777"));
  desk_.state.SkipRoads = 6;  // the USB road only
  const std::vector<std::vector<std::string>> expected = {
      {"Test instrument", "KX-913-ULS", "Available", "00011111", "N/A", "5", ""},
      {"Test instrument", "KX-913-UL", "Available", "00066666", "N/A", "6", ""},
      {"00077777", "KX-418-U", "Available", "00077777", "N/A", "7", ""},
  };
  for (int leftOpen : {5, 6, 7}) {
    SCOPED_TRACE(leftOpen);
    transport_->OpenSerialIfClosed(leftOpen);
    ASSERT_TRUE(comm_->PortOpenOn(static_cast<int16_t>(leftOpen)));
    RunDiscoveryRoads(desk_);
    EXPECT_EQ(rows(), expected);
    comm_->Close();
  }
  for (const char* serial : {"00011111", "00066666", "00077777"})
    EXPECT_TRUE(fs::exists(state_.programFolder + "/" + serial + "/Dizeraro.bin")) << serial;
}

// The debug log follows the Ethernet road step by step: each adapter, the broadcast, and for each
// responder the client's close and open with the polls they took, or that it did not open.
TEST_F(DiscoveryTest, TheEthernetRoadLogsEachAdapterAndEachConnection) {
  addTcp(2, unit(913, "00033333"));
  // 127.0.0.7 answers the locate datagram but has no instrument port open.
  sim::LocateSegment segment({{kLoopback(2), {0x00, 0x20, 0x4A, 0x00, 0x00, 0x02}},
                              {kLoopback(7), {0x00, 0x20, 0x4A, 0x00, 0x00, 0x07}}});
  ASSERT_TRUE(segment.ok());
  desk_.settings.locatePort = segment.port();
  desk_.systemAdapters = [] { return std::optional<std::vector<std::string>>({"bad", "127.0.0.1"}); };
  ASSERT_TRUE(OpenLocateSocket(desk_));
  log_.Open(LOG_DEBUG, folder());
  FillAdapterLists(desk_);

  FindLocalEthernetDevices(desk_);
  log_.Close();

  ASSERT_EQ(table_.DeviceCount, 1);
  std::ifstream in(folder() + "Debug913.log");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  // Each sequence appears in this order (the two responders may be read in either order).
  const std::vector<std::vector<std::string>> sequences = {
      {"Total Network Cards: 2", "Current Network Card: 0", "Skipping:badIvalid IP", "Current Network Card: 1",
       "Network IP:127.0.0.1", "Ready to broadcast \"Locate devices\" message", "UDP sent: 127.0.0.255:",
       "Number of devices found: 2"},
      {"Number of devices found: 2", "Xport closed in 0 cycles.", "Xport opened in 0 cycles.",
       "Connected to : 127.0.0.2"},
      {"Number of devices found: 2", "Xport closed in 0 cycles.", "Xport did not open properly. ",
       "Error connecting to : 127.0.0.7"}};
  for (const auto& sequence : sequences) {
    size_t at = 0;
    for (const std::string& line : sequence) {
      const size_t found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << text;
      at = found + line.size();
    }
  }
}

// Replies are kept once per MAC address; a reply cut short inside the MAC address gives the MAC
// bytes it holds (never read past its end), one without a MAC byte is ignored; a module that
// answers through a second adapter is paired with it.
TEST_F(DiscoveryTest, LocateRepliesArePairedByMacAndAdapter) {
  auto reply = [](uint8_t last, size_t length) {
    std::vector<uint8_t> bytes(30, 0);
    bytes[29] = last;
    bytes[24] = 0x0A;
    bytes.resize(length);
    return bytes;
  };
  const struct {
    const char* adapter;
    const char* sender;
    uint8_t mac;
    size_t length;
  } replies[] = {{"10.0.0.1", "10.0.0.20", 1, 30}, {"10.0.0.1", "10.0.0.20", 1, 30}, {"10.0.0.1", "10.0.0.21", 2, 29},
                 {"10.0.0.1", "10.0.0.22", 3, 24}, {"10.0.0.1", "10.0.0.23", 4, 64}, {"10.1.0.1", "10.0.0.20", 5, 30},
                 {"10.1.0.1", "10.0.0.20", 6, 30}, {"10.1.0.1", "10.0.0.24", 7, 25}};
  for (const auto& r : replies) {
    desk_.currentAdapter = r.adapter;
    const auto bytes = reply(r.mac, r.length);
    UDP1UDPRead(desk_, r.sender, bytes);
  }
  EXPECT_EQ(desk_.locate.responders,
            (std::vector<std::string>{"10.0.0.20", "10.0.0.21", "10.0.0.23", "10.0.0.20", "10.0.0.24"}));
  EXPECT_EQ(desk_.locate.adapterOf,
            (std::vector<std::string>{"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.1.0.1", "10.1.0.1"}));
  EXPECT_EQ(desk_.locate.macOf, (std::vector<std::string>{"0A:00:00:00:00:01", "0A:00:00:00:00", "0A:00:00:00:00:04",
                                                          "0A:00:00:00:00:05", "0A"}));
  EXPECT_EQ(desk_.locate.macs.size(), 6u);
}

// Remote sections are used only with a valid address and a numeric port; a model text without
// a model number (typed into the add-remote dialog, which takes any text) counts in no install
// count but does not hide the instrument; a serial number that is no plain name never becomes a
// folder; "Remove Remote Device" erases the entry's own section.
TEST_F(DiscoveryTest, RemoteSectionsAreCheckedAndInstrumentNamesMustBePlain) {
  state_.SkipRoads = 3;
  addTcp(1, unit(913, "../evil", true));
  const std::string port = std::to_string(desk_.settings.deviceTcpPort);
  const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
  const struct {
    const char* section;
    const char* ip;
    std::string port;
    const char* model;
  } sections[] = {{"DEV1", "127.0.0.1", port, "KX-913"}, {"DEV2", "1.2.3", port, "KX-913"},
                  {"DEV3", "127.0.0.1", "10abc", "KX-913"}, {"DEV4", "127.0.0.1", port, "KX"},
                  {"DEV5", "127.0.0.6", port, "KX-918"}};
  plat::WritePrivateProfileString("Global", "Timeout", "2000", ini.c_str());
  for (const auto& s : sections)
    plat::WritePrivateProfileValues(s.section,
                                    {{"IP Address", std::string(s.ip)}, {"TCP Port", s.port},
                                     {"Model", std::string(s.model)}, {"Remote", std::string("1")}},
                                    ini.c_str());
  RunDiscoveryRoads(desk_);
  ASSERT_EQ(table_.DeviceCount, 3);
  EXPECT_EQ(table_[0].status, "Not Available");
  EXPECT_EQ(table_[1].status, "Not Available") << "DEV4, model text \"KX\"";
  EXPECT_EQ(table_[1].modelName, "KX-913-ELS");
  EXPECT_EQ(table_[2].ipText, "127.0.0.6");
  ASSERT_FALSE(host_.boxes().empty());
  EXPECT_NE(host_.boxes().back().request.text.find("not a valid folder name"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder() + "evil"));
  EXPECT_EQ(desk_.counters.ethernet913, 1);
  EXPECT_EQ(desk_.counters.ethernet918, 1);
  EXPECT_EQ(desk_.counters.ethernet, 2);

  RemoveRemoteDevice(desk_, 2);
  EXPECT_EQ(table_.DeviceCount, 2);
  char buffer[32];
  plat::GetPrivateProfileString("DEV5", "IP Address", "gone", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "gone");
  plat::GetPrivateProfileString("DEV1", "IP Address", "gone", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "127.0.0.1");
}

// A hand-edited suite INI file may begin with an instrument's section, and the user may keep it
// under the name in other letters: the instrument is listed as any other, the start-up's write of
// "Timeout" puts no second file beside it (which every program would find first from then on),
// and "Remove Remote Device" erases its section.
TEST_F(DiscoveryTest, ARemoteSectionOfAHandEditedIniFileIsListedAndRemoved) {
  state_.SkipRoads = 3;
  const std::string section = "[DEV1]\r\nIP Address=127.0.0.6\r\nTCP Port=10001\r\nModel=KX-918\r\nRemote=1\r\n";
  const std::string global = "[Global]\r\nTimeout=2000\r\n";
  struct Case {
    const char* what;
    const char* name;
    std::string text;
  };
  for (const Case& c : {Case{"the section first", "ZODAROZ.INI", section + global},
                        Case{"the name in other letters", "zodaroz.ini", global + section}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(state_.windowsFolder);
    fs::create_directories(state_.windowsFolder);
    const std::string ini = state_.windowsFolder + "/" + c.name;
    std::ofstream(ini, std::ios::binary) << c.text;
    ReadGlobalSettings(state_);
    RunDiscoveryRoads(desk_);
    ASSERT_EQ(table_.DeviceCount, 1);
    EXPECT_EQ(table_[0].ipText, "127.0.0.6");
    std::vector<std::string> files;
    for (const auto& file : fs::directory_iterator(state_.windowsFolder)) files.push_back(file.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{c.name});
    RemoveRemoteDevice(desk_, 0);
    EXPECT_EQ(table_.DeviceCount, 0);
    char buffer[32];
    plat::GetPrivateProfileString("DEV1", "IP Address", "gone", buffer, sizeof buffer, ini.c_str());
    EXPECT_STREQ(buffer, "gone");
  }
}

// A hand-written section without a port is listed at port 10000, and "Remove Remote Device"
// erases it; a file that cannot be rewritten keeps the instrument listed and says so.
TEST_F(DiscoveryTest, RemoveRemoteDeviceErasesTheSectionItWasListedFromOrSaysItCannot) {
  state_.SkipRoads = 3;
  const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
  std::ofstream(ini, std::ios::binary) << "[Global]\r\nTimeout=2000\r\n[DEV1]\r\nIP Address=127.0.0.6\r\n"
                                          "Model=KX-918\r\nRemote=1\r\n";
  RunDiscoveryRoads(desk_);
  ASSERT_EQ(table_.DeviceCount, 1);
  EXPECT_EQ(table_[0].tcpPortText, "10000");
  char buffer[32];

  // A folder where the rewrite puts its new copy of the file makes the rewrite fail.
  const std::string blocker = plat::ProfilePath(ini) + ".new";
  ASSERT_TRUE(plat::CreateDirectory(blocker));
  RemoveRemoteDevice(desk_, 0);
  fs::remove(blocker);
  EXPECT_EQ(table_.DeviceCount, 1);
  ASSERT_FALSE(host_.boxes().empty());
  EXPECT_EQ(host_.boxes().back().request.text, "Cannot write " + plat::ProfilePath(ini) + ".");

  RemoveRemoteDevice(desk_, 0);
  EXPECT_EQ(table_.DeviceCount, 0);
  plat::GetPrivateProfileString("DEV1", "IP Address", "gone", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "gone");
}

// A remote section's port may be written in more than one way (by hand, by an older entry):
// discovery reaches the instrument at the port the text names, and the acquisition program
// started for that row must be told the same port, as its address reader takes it; otherwise it
// opens another port (the default one) than the one the instrument was found on.
TEST_F(DiscoveryTest, TheAcquisitionProgramIsToldThePortTheRemoteInstrumentAnsweredOn) {
  state_.SkipRoads = 3;
  addTcp(2, unit(913, "00066666", true));
  const int port = desk_.settings.deviceTcpPort;
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(port));
  const std::string decimal = std::to_string(port);
  for (const std::string& text : {decimal, "+" + decimal, "0" + decimal, std::string(hex)}) {
    SCOPED_TRACE(text);
    fs::remove_all(state_.windowsFolder);
    fs::create_directories(state_.windowsFolder);
    const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
    plat::WritePrivateProfileValues("DEV1",
                                    {{"IP Address", std::string("127.0.0.2")}, {"TCP Port", text},
                                     {"Model", std::string("KX-913")}, {"Remote", std::string("1")}},
                                    ini.c_str());
    RunDiscoveryRoads(desk_);
    ASSERT_EQ(table_.DeviceCount, 1);
    ASSERT_EQ(table_[0].status, "Available");
    std::vector<std::string> argv;
    StartServices services;
    services.attachCount = [](const std::string&) { return int16_t{1}; };
    services.spawn = [&argv](const std::vector<std::string>& a, const std::string&) {
      argv = a;
      return plat::DWORD{0};
    };
    ASSERT_TRUE(btnStartKivrelClick(desk_, 0, services));
    ASSERT_EQ(argv.size(), 3u);
    ASSERT_EQ(argv[2].rfind("-N", 0), 0u) << argv[2];
    const tcp::DeviceAddress opened = tcp::ParseDeviceAddress(argv[2].substr(2), 10001);
    EXPECT_TRUE(opened.numeric) << argv[2];
    EXPECT_EQ(opened.ip, kLoopback(2)) << argv[2];
    EXPECT_EQ(opened.port, port) << argv[2];
  }
}

// The add-remote dialog takes any port from 0 to 65535, but no connection can be made to port 0:
// such an instrument is listed as not answering, where the user sees it and can remove it,
// instead of never appearing while its section stays in the file.
TEST_F(DiscoveryTest, ARemoteInstrumentAtAPortNoConnectionCanReachIsListedAsNotAnswering) {
  state_.SkipRoads = 3;
  const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
  plat::WritePrivateProfileValues("DEV1",
                                  {{"IP Address", std::string("127.0.0.7")}, {"TCP Port", std::string("0")},
                                   {"Model", std::string("KX-918")}, {"Remote", std::string("1")}},
                                  ini.c_str());
  RunDiscoveryRoads(desk_);
  ASSERT_EQ(table_.DeviceCount, 1);
  EXPECT_EQ(table_[0].status, "Unavailable");
  EXPECT_EQ(table_[0].ipText, "127.0.0.7");
  EXPECT_EQ(table_[0].tcpPortText, "0");
  EXPECT_EQ(desk_.counters.ethernet918, 1);
  ASSERT_TRUE(RemoveRemoteDevice(desk_, 0));
  char buffer[32];
  plat::GetPrivateProfileString("DEV1", "IP Address", "gone", buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "gone");
}

// A peer at a remote address that is not one of the maker's instruments: it sends back every
// byte it gets.
class EchoPeer : public sim::LinkEngine {
 public:
  void receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) override {
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  void advance(uint32_t, std::vector<uint8_t>&) override {}
  bool dsr() const override { return true; }
  void hostLines(bool, bool, bool) override {}
  void hostPortSettings(const sim::HostPortSettings&) override {}
};

// A remote address whose peer does not say it is one of the maker's instruments (another device
// on that port, or an instrument gone silent) is listed as not answering: nothing it sends back
// names a device folder, an instrument or a state, and the user is not asked about replies that
// were never an instrument's.
TEST_F(DiscoveryTest, ARemotePeerThatIsNoInstrumentIsListedAsNotAnswering) {
  state_.SkipRoads = 3;
  sim::TcpEngineRunner<EchoPeer> echo(sim::ListenAt{kLoopback(3), 0});
  ASSERT_TRUE(echo.ok());
  TcpUnit& silent = addTcp(4, unit(913, "00077777", true));
  silent.silence(true);
  const struct {
    const char* what;
    const char* ip;
    uint16_t port;
  } peers[] = {{"a peer that echoes", "127.0.0.3", echo.port()}, {"a silent instrument", "127.0.0.4", silent.port()}};
  for (const auto& peer : peers) {
    SCOPED_TRACE(peer.what);
    fs::remove_all(state_.windowsFolder);
    fs::create_directories(state_.windowsFolder);
    const std::string ini = state_.windowsFolder + "/ZODAROZ.INI";
    plat::WritePrivateProfileValues("DEV1",
                                    {{"IP Address", std::string(peer.ip)}, {"TCP Port", std::to_string(peer.port)},
                                     {"Model", std::string("KX-913")}, {"Remote", std::string("1")}},
                                    ini.c_str());
    const std::size_t boxesBefore = host_.boxes().size();
    RunDiscoveryRoads(desk_);
    ASSERT_EQ(table_.DeviceCount, 1);
    EXPECT_EQ(table_[0].status, "Unavailable");
    EXPECT_EQ(table_[0].description, "Remote Device");
    EXPECT_EQ(table_[0].ipText, peer.ip);
    EXPECT_EQ(host_.boxes().size(), boxesBefore);
    for (const auto& entry : fs::directory_iterator(state_.programFolder))
      EXPECT_EQ(entry.path().filename(), "Drivers") << "no device folder";
  }
}

TEST(AddressTextTest, DottedTextsAndNumbersConvertBothWays) {
  EXPECT_EQ(IntToIP(0xC0A80132u), "192.168.1.50");
  EXPECT_EQ(IPToInt("192.168.1.50"), 0xC0A80132u);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "a.b.c.d", "256.1.1.1", "Unknown"}) EXPECT_FALSE(IPToInt(bad)) << bad;
}

}  // namespace
}  // namespace kx::dm::test
