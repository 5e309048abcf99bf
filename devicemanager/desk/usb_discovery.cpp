// The USB road: instruments among the USB serial devices, and their queries.
#include "devicemanager/desk/usb_discovery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "devicemanager/desk/device_folders.h"
#include "devicemanager/devices/model_codes.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Driver {
  const char* service;
  const char* pidMark;  // what joins vendor and product in the instance path
  const char* countLine;
  const char* missingLine;
};
// The order here is the order of the device table: usbser instruments fill the first entries and
// FTSER2K ones follow.
constexpr Driver kDrivers[] = {
    {"usbser", "&pid_", "Number of Atmel devices: ", " was not found.  Make sure UsbSer driver is installed."},
    {"FTSER2K", "+pid_", "Number of FTDI devices: ", " was not found.  Make sure FTDI driver is installed."},
};

// Runs one step of an instrument's reading; an exception leaves the step's default.
template <typename Fn>
void guarded(Fn&& step) {
  // Only exceptions derived from std::exception are swallowed. The caller must set the default
  // before the step, since a throwing query never reaches its assignment.
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

// The rate letter appears for 913 only, and the stand-alone "S" normally ends the name: 913 with
// both flags gives "KX-913-UHS". 4181 puts the "S" before its suffix, "KX-418-US-SP". A code
// without a case is built from its number, so 915 gives "KX-915-U".
std::string UsbModelName(int code, bool rateH, bool standAlone) {
  const std::string s = standAlone ? "S" : "";
  const std::string number = std::to_string(code);
  switch (code) {
    case 913: return "KX-913-U" + std::string(rateH ? "H" : "L") + s;
    case 918: return "KX-918B-U" + s;
    case 919: return "KX-918Bx-U" + s;
    case 4070: return "KX-407" + s;
    case 4180: return "KX-418-U" + s;
    case 4181: return "KX-418-U" + s + "-SP";
    case 4190: return "KX-419" + s;
    case 4320: return "KX-432" + s;
    case 4360: return "KX-436-U" + s;
    case 4361: return "KX-436-UP" + s;
    case 4470: return "KX-447" + s;
    default: return "KX-" + number + "-U" + s;
  }
}

// Fills the table from entry 0 and returns how many entries are valid. `entry` runs on across both
// drivers and moves only when a device has passed every check, so a skipped device's slot is
// reused by the next.
int GetComPort3(Desk& desk) {
  char vid[8];
  // Four lower-case hex digits, to match the lowered copy of the instance path.
  std::snprintf(vid, sizeof vid, "%04x", desk.settings.vendorId);
  int entry = 0;
  for (const Driver& driver : kDrivers) {
    const std::string enumKey = std::string("SYSTEM\\CurrentControlSet\\Services\\") + driver.service + "\\Enum\\";
    desk.log().Debug("Searching for devices in: " + enumKey);
    const plat::SettingsKey list = plat::SettingsKey::Open(plat::SettingsRoot::LocalMachine, enumKey);
    if (!list) {
      desk.log().Debug(enumKey + driver.missingLine);
      continue;
    }
    // A missing Count reads as 0, and a DWORD too large for int turns negative in the cast and is
    // raised to 0.
    const int count = std::max<int>(0, static_cast<int>(list.queryDword("Count").value_or(0)));
    desk.log().Debug(driver.countLine + std::to_string(count));
    for (int i = 0; i < count && entry < kDeviceTableSize; ++i) {
      // The Enum key names its values "0", "1" and so on. A missing one leaves the bare Enum path,
      // which has no vendor id and is skipped below.
      const std::string key = "SYSTEM\\CurrentControlSet\\Enum\\" + list.queryString(std::to_string(i)).value_or("");
      const std::string path = lower(key);
      desk.log().Debug("Checking for Vorna VID in: " + key);
      const plat::SettingsKey instance = plat::SettingsKey::Open(plat::SettingsRoot::LocalMachine, key);
      desk.log().Debug("KeyExists(" + key + ") returned: " + (instance ? "True" : "False"));
      if (path.find(std::string("vid_") + vid) == std::string::npos || !instance) continue;
      // The product id must follow the vendor id directly, joined by this driver's own mark.
      const size_t at = path.find(std::string("vid_") + vid + driver.pidMark);
      if (at == std::string::npos || at == 0) continue;
      // Lowering keeps the length, so an offset found in `path` also fits `key`. The 4 skips
      // "pid_", and the next four characters are the model: "pid_4180" gives "4180".
      const std::string modelText = key.substr(path.find("pid_", at) + 4, 4);
      if (!CheckIfValidModel(modelText, desk.state.supportTicketAddress, desk.state.mainWindow)) continue;
      TMyGlobals& e = desk.table[entry];
      e = TMyGlobals{};
      e.modelCode = static_cast<int16_t>(ParseInteger(modelText).value_or(0));
      const plat::SettingsKey parameters = instance.subkey("Device Parameters");
      desk.log().Debug("Registry key: " + key + "\\Device Parameters" + (parameters ? " exists. " : " does not exist. "));
      const std::string portName = parameters ? parameters.queryString("PortName").value_or("") : "";
      desk.log().Debug("Reading \"PortName\" key returned: " + portName);
      // "COM12" in either case gives the digits "12". Text that is no number becomes address 0,
      // which the port range check in GetUSBDevices3 refuses.
      const size_t com = lower(portName).find("com");
      // An instrument without a COM name takes no entry (and is not counted, so that every
      // counted entry is a filled one).
      if (com == std::string::npos) continue;
      const std::string digits = portName.substr(com + 3);
      desk.log().Debug("Model: " + modelText + " was found at: " + digits);
      e.address = ParseInteger(digits).value_or(0);
      e.addressText = digits;
      ++entry;
    }
  }
  return entry;
}

// Lists the ports first, then questions each instrument in turn. A query that fails leaves its
// default, so one silent instrument still gets a row and does not stop the others.
void GetUSBDevices3(Desk& desk) {
  DeviceTable& table = desk.table;
  table.DeviceCount = static_cast<int16_t>(GetComPort3(desk));
  desk.log().Debug("GetComPort3 found " + std::to_string(table.DeviceCount) + " Vorna devices.");
  DeviceQueries& q = desk.queries;
  for (int i = 0; i < table.DeviceCount; ++i) {
    if (desk.state.ending) {
      table.DeviceCount = static_cast<int16_t>(i);  // the instruments not read are not listed
      return;
    }
    TMyGlobals& e = table[i];
    // Set before the queries, because GetDescription, GetSerialNumber and GetRateFlag are passed
    // no port number.
    desk.state.CurrentComPort = e.address;
    desk.state.currentPortType = PORT_SERIAL;
    // Stays -1.0 when the revision cannot be read; together with an empty serial number it marks
    // the instrument "Busy" below.
    e.firmwareRevision = -1.0;
    DebugLog& log = desk.log();
    log.Debug("Get Firmware Rev");
    guarded([&] { e.firmwareRevision = q.GetFirmwareRev(e.address, PORT_SERIAL, e.modelCode); });
    log.Debug("GetFirmwareRev returned: " + GeneralNumberText(e.firmwareRevision, 15));
    log.Debug("Get Description");
    guarded([&] { e.description = q.GetDescription(PORT_SERIAL, e.modelCode, e.firmwareRevision); });
    log.Debug("GetDescription returned: " + e.description);
    log.Debug("Get Serial Number");
    guarded([&] { e.serialNumber = q.GetSerialNumber(PORT_SERIAL); });
    log.Debug("GetSerialNumber returned: " + e.serialNumber);
    e.ipText = "N/A";
    e.tcpPortText = std::to_string(e.address);
    e.remote = 0;
    e.portType = PORT_SERIAL;
    log.Debug("Get Standalone Flag");
    int flags = 0;
    guarded([&] { flags = q.GetFlags(i, PORT_SERIAL); });
    log.Debug("GetFlags returned: " + std::to_string(flags));
    // Bit 0 is the stand-alone flag; a failed read leaves flags at 0, so the instrument is listed
    // as not stand-alone.
    e.standAlone = (flags & 1) ? 1 : 0;
    bool rateH = false;
    if (e.modelCode == 902)
      desk.message("Device on COM" + e.addressText + " is reporting itself as a KX-902.  Please go to \"" +
                   desk.settings.supportArticleAddress + "\" to resolve this problem.");
    if (e.modelCode == 913) guarded([&] { rateH = q.GetRateFlag(PORT_SERIAL) == 1; });
    if (e.modelCode == 913 && rateH) e.highRate = 1;
    // These two models are high rate without being asked; only a 913 is queried, and it counts as
    // low rate when the query fails.
    if (e.modelCode == 918 || e.modelCode == 919) e.highRate = 1;
    e.modelName = UsbModelName(e.modelCode, rateH, e.standAlone != 0);
    if (e.modelCode == 913 || e.modelCode == 918 || e.modelCode == 919) ++desk.counters.usb913;
    if (e.modelCode == 4180 || e.modelCode == 4181 || e.modelCode == 4360 || e.modelCode == 4361)
      ++desk.counters.usb418;
    log.Debug("Get Status");
    // -1 is neither 0 nor 1, so a failed status query shows as "Error" if the device folder
    // exists.
    int16_t status = -1;
    guarded([&] { status = q.GetStatus(i, PORT_SERIAL); });
    log.Debug("GetStatus returned: " + std::to_string(status));
    log.Debug("Check if installed");
    // The order decides the text. An instrument that gave neither serial number nor revision stops
    // here, before any folder is looked up or prepared for it. The port range is examined only
    // after preparing a folder has failed: COM120 with an existing folder and status 0 is
    // "Available", while without a folder that can be prepared it is "Invalid port".
    if (e.serialNumber.empty() && e.firmwareRevision == -1.0) {
      e.status = "Busy";
    } else if (DeviceFolderExists(desk, e.serialNumber)) {
      e.status = status == 0 ? "Available" : status == 1 ? "Recording" : "Error";
    } else if (PrepareDeviceFolder(desk, e.serialNumber, e.modelCode) == 0) {
      e.status = "Available";
    } else if (e.address < 1 || e.address > 99) {
      e.status = "Invalid port";
      desk.message(InvalidPortText(e));
    } else {
      e.status = "Not Available";
    }
  }
}

}  // namespace kx::dm
