// The settings tree: user keys with string and DWORD values (names without regard to case), and
// the machine keys of the USB serial drivers built from a sysfs fixture, with COM links assigned
// in the port folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/last_error.h"
#include "platform/settings.h"
#include "platform/tests/support/child_process.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// Each test works on four roots under one temporary folder, so its keys, COM links and USB devices
// come from what the test writes there. SetUp only names the subfolders; the tests or the code
// under test create them on demand.
class SettingsTest : public ::testing::Test {
 protected:
  // Declared before folder_, so it exists before SetUp changes the variables and is destroyed
  // after the folder.
  kxtest::EnvironmentGuard environment_{"KX_CONFIG_DIR", "KX_RUNTIME_DIR", "KX_PORT_DIR", "KX_SYSFS_ROOT"};
  void SetUp() override {
    setenv("KX_CONFIG_DIR", (folder_ / "config").c_str(), 1);
    setenv("KX_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    setenv("KX_PORT_DIR", (folder_ / "ports").c_str(), 1);
    setenv("KX_SYSFS_ROOT", (folder_ / "sys").c_str(), 1);
  }
  // Runs before the members are destroyed, so the variable no longer points into the sysfs tree
  // when folder_ goes away.
  void TearDown() override { unsetenv("KX_SYSFS_ROOT"); }

  // A USB device with one terminal, as sysfs shows it.
  void addUsbTty(const std::string& tty, const std::string& busPort, const std::string& vid, const std::string& pid,
                 const std::string& serial, const std::string& product, const std::string& driver) {
    const fs::path usb = fs::path(folder_ / "sys") / "devices/pci0000:00/usb1" / busPort;
    const fs::path iface = usb / (busPort + ":1.0");
    // The terminal's device directory depends on the driver. For ttyACM0 on 1-1 it is the
    // interface itself, usb1/1-1/1-1:1.0, one level below idVendor; for ttyUSB0 with ftdi_sio it
    // is usb1/1-2/1-2:1.0/ttyUSB0, two levels below. Code that looks for the vendor file has to
    // cope with both depths.
    const fs::path port = driver == "ftdi_sio" ? iface / tty : iface;
    fs::create_directories(port);
    // Two devices may share a driver, as ttyACM0 and ttyACM1 do; create_directories accepts a
    // folder that is already there.
    fs::create_directories(fs::path(folder_ / "sys") / "bus/usb-serial/drivers" / driver);
    std::ofstream(usb / "idVendor") << vid << "\n";
    std::ofstream(usb / "idProduct") << pid << "\n";
    // An empty serial leaves the file out altogether, which is how a device without a serial
    // number is set up.
    if (!serial.empty()) std::ofstream(usb / "serial") << serial << "\n";
    std::ofstream(usb / "product") << product << "\n";
    fs::create_directory_symlink(fs::path(folder_ / "sys") / "bus/usb-serial/drivers" / driver, port / "driver");
    const fs::path cls = fs::path(folder_ / "sys") / "class/tty" / tty;
    fs::create_directories(cls);
    // This link is the way in from the terminal's name: class/tty/ttyUSB0/device leads to the port
    // directory, whose driver link ends in the driver's name and whose parents hold the USB ids.
    fs::create_directory_symlink(port, cls / "device");
  }
  kxtest::TempFolder folder_;
};

TEST_F(SettingsTest, UserKeysKeepStringAndDwordValues) {
  SettingsKey key = SettingsKey::Open(SettingsRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\Kivrel\\Limit\\.Current");
  EXPECT_FALSE(key) << "missing keys are not created by a plain open";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // With the last argument true, the levels of the path that are missing are created as well.
  key = SettingsKey::Open(SettingsRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\Kivrel\\Limit\\.Current", true);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key.setString("", "/usr/share/sounds/limit.wav"));
  ASSERT_TRUE(key.setDword("Volume", 80));
  ASSERT_TRUE(key.setString("Text", "a=b; c"));

  SettingsKey again = SettingsKey::Open(SettingsRoot::CurrentUser, "appevents\\SCHEMES\\apps\\kivrel\\LIMIT\\.current");
  ASSERT_TRUE(again);
  EXPECT_EQ(again.queryString("").value_or("-"), "/usr/share/sounds/limit.wav");
  EXPECT_EQ(again.queryDword("volume").value_or(0), 80u);
  // A DWORD can be read as a string and comes back as decimal text. The reverse fails below,
  // because "a=b; c" is not a number.
  EXPECT_EQ(again.queryString("VOLUME").value_or("-"), "80");
  EXPECT_EQ(again.queryString("text").value_or("-"), "a=b; c");
  EXPECT_FALSE(again.queryDword("Text"));
  EXPECT_FALSE(again.queryString("Missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The names come back in the order they were set and in the case they were first written,
  // although the queries above used other cases.
  EXPECT_EQ(again.valueNames(), (std::vector<std::string>{"", "Volume", "Text"}));
  ASSERT_TRUE(again.deleteValue("volume"));
  EXPECT_FALSE(again.queryDword("Volume"));

  SettingsKey apps = SettingsKey::Open(SettingsRoot::CurrentUser, "AppEvents\\Schemes\\Apps\\Kivrel");
  ASSERT_TRUE(apps.subkey("Stop\\.Current", true));
  // Only direct children are listed: the .Current keys below Limit and Stop do not appear.
  EXPECT_EQ(apps.subkeyNames(), (std::vector<std::string>{"Limit", "Stop"}));
  // Followed as a path, the two ".." steps would climb above the root of the tree, so the open is
  // refused as a bad parameter even though creation was asked for.
  EXPECT_FALSE(SettingsKey::Open(SettingsRoot::CurrentUser, "AppEvents\\..\\..\\x", true));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The names are read into a growing buffer: a first name that ends on the buffer's last
// character place, and names longer than the first buffer, all come back.
TEST_F(SettingsTest, ValueNamesOfAnyLength) {
  for (const size_t length : {253u, 254u, 255u, 600u}) {
    SettingsKey key = SettingsKey::Open(SettingsRoot::CurrentUser, "Long\\" + std::to_string(length), true);
    ASSERT_TRUE(key);
    const std::string name(length, 'n');
    ASSERT_TRUE(key.setDword(name, 1));
    // The short second name shows that the listing goes on after the long one, without losing or
    // repeating an entry when the buffer grows.
    ASSERT_TRUE(key.setDword("b", 2));
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{name, "b"})) << length;
  }
}

TEST_F(SettingsTest, UsbSerialDriversListTheirDevicesWithComNames) {
  addUsbTty("ttyACM0", "1-1", "2a5c", "0436", "A1B2", "KX 436", "cdc_acm");
  addUsbTty("ttyUSB0", "1-2", "0403", "6001", "FT9X", "FT232R USB UART", "ftdi_sio");
  addUsbTty("ttyACM1", "1-3", "2a5c", "0913", "", "KX 913", "cdc_acm");
  fs::create_directories(fs::path(folder_ / "ports"));
  fs::create_symlink("/dev/ttyACM1", fs::path(folder_ / "ports") / "COM4");  // already known
  fs::create_symlink("/dev/ttyS0", fs::path(folder_ / "ports") / "COM1");    // taken by another port

  SettingsKey usbser = SettingsKey::Open(SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\usbser\\Enum");
  ASSERT_TRUE(usbser);
  // The two cdc_acm terminals count here and the ftdi_sio one appears under FTSER2K. The fallback
  // of 99 tells a missing Count from a count of zero.
  EXPECT_EQ(usbser.queryDword("Count").value_or(99), 2u);
  EXPECT_EQ(usbser.queryString("0").value_or("-"), "USB\\VID_2A5C&PID_0436\\A1B2");
  // ttyACM1 has no serial, so its bus position 1-3 takes the place of the serial in the instance
  // name.
  EXPECT_EQ(usbser.queryString("1").value_or("-"), "USB\\VID_2A5C&PID_0913\\1-3");
  EXPECT_FALSE(usbser.setString("x", "y")) << "the machine tree is read-only";

  SettingsKey params = SettingsKey::Open(
      SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2A5C&PID_0436\\A1B2\\Device Parameters");
  ASSERT_TRUE(params);
  // COM1 is linked to ttyS0 and COM4 to ttyACM1, so the free numbers start at 2: ttyACM0 gets COM2
  // and ttyUSB0 gets COM3.
  EXPECT_EQ(params.queryString("PortName").value_or("-"), "COM2") << "lowest free number";
  SettingsKey known = SettingsKey::Open(
      SettingsRoot::LocalMachine, "system\\currentcontrolset\\enum\\usb\\vid_2a5c&pid_0913\\1-3\\device parameters");
  EXPECT_EQ(known.queryString("portname").value_or("-"), "COM4");

  SettingsKey ftdi = SettingsKey::Open(SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\FTSER2K\\Enum");
  EXPECT_EQ(ftdi.queryDword("Count").value_or(99), 1u);
  const std::string instance = ftdi.queryString("0").value_or("-");
  // This form differs from the usbser one: plus signs join the parts, an A follows the serial
  // (FT9X becomes FT9XA), and 0000 is the last level.
  EXPECT_EQ(instance, "FTDIBUS\\VID_0403+PID_6001+FT9XA\\0000");
  SettingsKey ftdiParams =
      SettingsKey::Open(SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Enum\\" + instance + "\\Device Parameters");
  EXPECT_EQ(ftdiParams.queryString("PortName").value_or("-"), "COM3");
  // The assigned number is stored as a link in the port folder, where a later enumeration can find
  // it.
  EXPECT_EQ(fs::read_symlink(fs::path(folder_ / "ports") / "COM3").string(), "/dev/ttyUSB0");

  // The same device keeps its number on the next enumeration.
  EXPECT_EQ(EnumerateUsbSerialDevices().at(0).portName, "COM2");
  EXPECT_FALSE(SettingsKey::Open(SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\nosuch"));
}

}  // namespace
}  // namespace plat
