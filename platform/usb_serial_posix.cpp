// USB serial devices from sysfs (root from env KX_SYSFS_ROOT, else /sys; device nodes in
// KX_DEV_ROOT, else /dev, so that a generated tree can name nodes of its own): every ttyUSB*/ttyACM*
// terminal, the USB device above it (vendor, product, serial number, product text) and the
// driver that serves it, named the way the system's USB serial drivers list their devices. Each
// device is given a "COMn" link in the port folder when it has none (the lowest free number).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/folders.h"
#include "platform/serial_port.h"
#include "platform/settings.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

std::string readLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string sysfsRoot() {
  const char* root = std::getenv("KX_SYSFS_ROOT");
  return root && *root ? root : "/sys";
}

std::string devRoot() {
  const char* root = std::getenv("KX_DEV_ROOT");
  return root && *root ? root : "/dev";
}

std::string hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// The USB device folder above a terminal's device folder (the first with an idVendor file).
fs::path usbDeviceOf(const fs::path& ttyClassEntry) {
  std::error_code ec;
  fs::path dir = fs::canonical(ttyClassEntry / "device", ec);
  for (; !ec && !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (fs::exists(dir / "idVendor", ec)) return dir;
  return {};
}

// "COMn" of the link in the port folder that points at node, or "" when none does.
std::string linkedPort(const std::string& folder, const std::string& node, std::set<int>* used) {
  std::string found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const int n = PortNumber(entry.path().filename().string());
    if (n == 0 || entry.path().filename().string().find('.') != std::string::npos) continue;
    used->insert(n);
    if (entry.is_symlink(ec) && fs::read_symlink(entry.path(), ec).string() == node) found = "COM" + std::to_string(n);
  }
  return found;
}

std::string assignPort(const std::string& node) {
  const std::string folder = PortFolder();
  std::set<int> used;
  std::string name = linkedPort(folder, node, &used);
  if (!name.empty()) return name;
  if (!CreateFolders(folder, 0700)) return "";
  for (int n = 1; n <= 256; ++n) {
    if (used.count(n)) continue;
    std::error_code ec;
    fs::create_symlink(node, folder + "COM" + std::to_string(n), ec);
    if (!ec) return "COM" + std::to_string(n);
  }
  return "";
}

}  // namespace

std::vector<UsbSerialDevice> EnumerateUsbSerialDevices() {
  std::vector<UsbSerialDevice> devices;
  std::error_code ec;
  std::vector<fs::path> ttys;
  for (const auto& entry : fs::directory_iterator(fs::path(sysfsRoot()) / "class/tty", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) ttys.push_back(entry.path());
  }
  std::sort(ttys.begin(), ttys.end());
  struct Key {
    std::string serial;
    std::string tty;
  };
  std::vector<Key> keys;
  for (const fs::path& tty : ttys) {
    const fs::path usb = usbDeviceOf(tty);
    if (usb.empty()) continue;
    UsbSerialDevice d;
    d.vendorId = static_cast<uint16_t>(std::strtoul(readLine(usb / "idVendor").c_str(), nullptr, 16));
    d.productId = static_cast<uint16_t>(std::strtoul(readLine(usb / "idProduct").c_str(), nullptr, 16));
    d.friendlyName = readLine(usb / "product");
    std::string serial = readLine(usb / "serial");
    if (serial.empty()) serial = usb.filename().string();  // the bus position stands in
    const std::string driver = fs::read_symlink(tty / "device/driver", ec).filename().string();
    d.service = driver == "ftdi_sio" ? "FTSER2K" : "usbser";
    if (d.friendlyName.empty()) d.friendlyName = d.service == "FTSER2K" ? "USB Serial Port" : "USB Serial Device";
    d.deviceNode = devRoot() + "/" + tty.filename().string();
    d.portName = assignPort(d.deviceNode);
    devices.push_back(std::move(d));
    keys.push_back({serial, tty.filename().string()});
  }
  // Every terminal needs an instance key of its own: devices that report the same serial text
  // (or two terminals of one device) would otherwise share one, and the last one's port would
  // stand for all of them. Those are told apart by their terminal's name.
  for (std::size_t i = 0; i < devices.size(); ++i) {
    UsbSerialDevice& d = devices[i];
    bool shared = false;
    for (std::size_t j = 0; j < devices.size() && !shared; ++j)
      shared = j != i && devices[j].service == d.service && devices[j].vendorId == d.vendorId &&
               devices[j].productId == d.productId && keys[j].serial == keys[i].serial;
    const std::string key = shared ? keys[i].serial + "&" + keys[i].tty : keys[i].serial;
    d.instancePath = d.service == "FTSER2K"
                         ? "FTDIBUS\\VID_" + hex4(d.vendorId) + "+PID_" + hex4(d.productId) + "+" + key + "A\\0000"
                         : "USB\\VID_" + hex4(d.vendorId) + "&PID_" + hex4(d.productId) + "\\" + key;
  }
  return devices;
}

}  // namespace plat
