// The remote road: the suite INI file's remote sections, each read through every local adapter
// it answers on; and the removal of a remote instrument's sections.
#include <optional>
#include <vector>

#include "devicemanager/desk/device_folders.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/network/remote_sections.h"
#include "platform/ini_file.h"

namespace kx::dm {
namespace {

std::string iniValue(const std::string& file, const std::string& section, const char* key, const char* def) {
  char buffer[256];
  plat::GetPrivateProfileString(section.c_str(), key, def, buffer, sizeof buffer, file.c_str());
  return buffer;
}

// The model number of a section's "Model" text: its characters 4 to 6 ("KX-913" gives 913).
std::optional<int> modelNumberOf(const std::string& model) {
  if (model.size() < 6) return std::nullopt;
  const auto number = ParseInteger(model.substr(3, 3));
  return number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt;
}

struct RemoteSection {
  std::string ip;
  std::string port;
  std::string model;
  int modelNumber = 0;
};

// Reads one instrument through the connected client into the next entry.
void readRemote(Desk& desk, const RemoteSection& r, const std::string& adapter) {
  TMyGlobals* next = desk.table.NextEntry();
  if (!next) return;
  TMyGlobals& e = *next;
  const int index = desk.table.DeviceCount;
  DeviceQueries& q = desk.queries;
  e = TMyGlobals{};
  e.portType = PORT_TCP;
  e.remote = 1;
  e.ipText = r.ip;
  e.tcpPortText = r.port;
  e.localAddress = adapter;
  e.modelName = r.model;
  desk.counters.countNetwork(r.modelNumber);
  desk.log().Debug("Retrieving configuration from: " + r.model);
  desk.transport.SendCommand("V0", 0, PORT_TCP);
  e.firmwareRevision = q.GetFirmwareRev(0, PORT_TCP, 913);
  e.serialNumber = desk.transport.SendCommand("N0", -8, PORT_TCP).substr(0, 8);
  e.description = q.GetDescription(PORT_TCP, 0, e.firmwareRevision);
  e.address = static_cast<int32_t>(IPToInt(r.ip).value_or(0));
  e.addressText = std::to_string(e.address);
  e.modelCode = q.GetModel(PORT_TCP);
  e.standAlone = (q.GetFlags(index, PORT_TCP) & 1) ? 1 : 0;
  e.modelName = EthernetModelName(e.modelCode, q.GetRateFlag(PORT_TCP) == 1, e.standAlone != 0);
  const int16_t status = q.GetStatus(index, PORT_TCP);
  const std::string serial = q.GetSerialNumber(PORT_TCP);
  if (DeviceFolderExists(desk, serial))
    e.status = status == 0 ? "Available" : status == 1 ? "Recording" : "Error";
  else
    e.status = PrepareDeviceFolder(desk, serial, e.modelCode) == 0 ? "Available" : "Not Available";
  desk.table.TakeEntry();
}

// An instrument that answered through no adapter is listed as unavailable, so that it can be
// seen and removed.
void addUnreachable(Desk& desk, const RemoteSection& r) {
  TMyGlobals* next = desk.table.NextEntry();
  if (!next) return;
  *next = TMyGlobals{};
  next->ipText = r.ip;
  next->tcpPortText = r.port;
  next->description = "Remote Device";
  next->modelName = "Unknown";
  next->portType = PORT_TCP;
  next->remote = 1;
  next->status = "Unavailable";
  next->serialNumber = "Unknown";
  next->address = static_cast<int32_t>(IPToInt(r.ip).value_or(0));
  next->addressText = std::to_string(next->address);
  desk.counters.countNetwork(r.modelNumber);
  desk.table.TakeEntry();
}

}  // namespace

void GetRemoteDevices(Desk& desk) {
  desk.log().Debug("Getting Remote Devices");
  const std::string ini = SuiteIniPath(desk.state);
  std::vector<std::string> sections;
  FindSectionsWithValue(ini, kRemoteKey, "1", sections);
  desk.log().Debug("Number of Remote Devices: " + std::to_string(sections.size()));
  TcpClient& x = desk.xport();
  for (size_t i = 0; i < sections.size() && !desk.state.ending; ++i) {
    RemoteSection r{iniValue(ini, sections[i], kIpAddressKey, "Unknown"), iniValue(ini, sections[i], kTcpPortKey, kMissingRemotePort),
                    iniValue(ini, sections[i], kModelKey, "Unknown")};
    desk.log().Debug("IP of Remote Device " + std::to_string(i) + " : " + r.ip);
    desk.log().Debug("Port of Remote Device " + std::to_string(i) + " : " + r.port);
    const auto port = ParseInteger(r.port);
    if (IsInvalidIP(r.ip) || !port) {
      desk.log().Debug("Error in GetRemoteDevices: section " + sections[i] + " holds no valid address or port.");
      continue;
    }
    // The model number counts the instrument for the installer; the instrument tells its model
    // itself. A model text without one (the add-remote dialog takes any text) counts nowhere.
    const auto model = modelNumberOf(r.model);
    if (!model) desk.log().Debug("Remote Device " + std::to_string(i) + " has no model number in: " + r.model);
    r.modelNumber = model.value_or(0);
    // No connection reaches port 0 (which the add-remote dialog takes) or a number beyond the
    // ports: the instrument is listed as not answering, where the user can see and remove it.
    if (*port < 1 || *port > 65535) {
      desk.log().Debug("Local IP: none can connect to: " + r.ip + ":" + r.port);
      addUnreachable(desk, r);
      continue;
    }
    desk.state.currentPortType = PORT_TCP;
    bool answered = false;
    for (const std::string& adapter : desk.adapters) {
      x.Disconnect();
      if (!IsUsableAdapterAddress(adapter)) continue;
      x.Host = r.ip;
      x.Port = static_cast<uint16_t>(*port);
      x.BoundIP = adapter;
      if (!x.Connect(desk.state.TimeoutMs)) {
        desk.log().Debug("Local IP: " + adapter + " can not connect to: " + r.ip);
        continue;
      }
      desk.log().Debug("Local IP: " + adapter + " is connected to: " + r.ip);
      try {
        // A peer that is not one of the maker's instruments (another device at that address, an
        // instrument gone silent) is asked nothing more: it is listed as not answering.
        if (IdentifiesAsInstrument(desk)) {
          readRemote(desk, r, adapter);
          answered = true;
        } else {
          desk.log().Debug("Remote Device " + std::to_string(i) + " at " + r.ip + " did not identify itself.");
        }
      } catch (const std::exception& e) {
        desk.log().Debug(std::string("Error in GetRemoteDevices: ") + e.what());
      }
      x.Disconnect();
    }
    if (!answered) addUnreachable(desk, r);
  }
}

bool RemoveRemoteDevice(Desk& desk, int index) {
  if (index < 0 || index >= desk.table.DeviceCount) return false;
  const TMyGlobals& e = desk.table[index];
  const std::string ini = SuiteIniPath(desk.state);
  std::vector<std::string> sections;
  FindSectionsWithValue(ini, kIpAddressKey, e.ipText, sections);
  // The install counts took the entry by its section's model number (an Ethernet entry by its
  // model code): they give it back with the entry.
  int counted = e.remote == 1 ? 0 : e.modelCode;
  bool first = true;
  for (const std::string& section : sections) {
    if (!SamePort(iniValue(ini, section, kTcpPortKey, kMissingRemotePort), e.tcpPortText) ||
        iniValue(ini, section, kRemoteKey, "0") != "1")
      continue;
    if (first && e.remote == 1) counted = modelNumberOf(iniValue(ini, section, kModelKey, "Unknown")).value_or(0);
    first = false;
    if (!plat::WritePrivateProfileString(section.c_str(), nullptr, nullptr, ini.c_str())) {
      // The section stays, so the instrument stays listed: the next discovery would bring it back.
      desk.message("Cannot write " + plat::ProfilePath(ini) + ".");
      return false;
    }
  }
  desk.table.RemoveDeviceEntry(index);
  desk.counters.uncountNetwork(counted);
  return true;
}

}  // namespace kx::dm
