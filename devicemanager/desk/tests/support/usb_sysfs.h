// For tests: a USB serial instrument as the system lists it. The pty behind the port folder's COMn
// link is given a device node name under `root`/dev (COMn then points at that node), and
// `root`/sys gets the sysfs entries of a tty of `driver` (cdc_acm or ftdi_sio) on a USB device
// with the maker's vendor id and the model code as product id, reporting `usbSerial` (by default
// "S" and the port number) as its serial text. The discovery reads them through
// KX_SYSFS_ROOT and KX_DEV_ROOT pointing at `root`/sys and `root`/dev.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace kx::dm::test {

inline void ListUsbSerialDevice(const std::filesystem::path& root, const std::filesystem::path& portFolder, int n,
                                const std::string& tty, const std::string& driver, int modelCode,
                                const std::string& usbSerial = "") {
  namespace fs = std::filesystem;
  const fs::path com = portFolder / ("COM" + std::to_string(n));
  const fs::path node = root / "dev" / tty;
  fs::create_directories(root / "dev");
  fs::create_symlink(fs::read_symlink(com), node);
  fs::remove(com);
  fs::create_symlink(node, com);
  const fs::path sys = root / "sys";
  const fs::path usb = sys / "devices/usb1" / ("1-" + std::to_string(n));
  const fs::path port = usb / ("1-" + std::to_string(n) + ":1.0") / tty;
  fs::create_directories(port);
  fs::create_directories(sys / "bus/usb-serial/drivers" / driver);
  char pid[8];
  std::snprintf(pid, sizeof pid, "%04d", modelCode);
  std::ofstream(usb / "idVendor") << "2a1b\n";
  std::ofstream(usb / "idProduct") << pid << "\n";
  std::ofstream(usb / "serial") << (usbSerial.empty() ? "S" + std::to_string(n) : usbSerial) << "\n";
  if (!fs::exists(port / "driver")) fs::create_directory_symlink(sys / "bus/usb-serial/drivers" / driver, port / "driver");
  fs::create_directories(sys / "class/tty" / tty);
  fs::create_directory_symlink(port, sys / "class/tty" / tty / "device");
}

}  // namespace kx::dm::test
