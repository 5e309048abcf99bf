// The device table: one entry (TMyGlobals) per instrument the last discovery run found, at most
// 17; the count of filled entries and the entry the user selected. Also the device list's rows
// and columns as the table gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::dm {

struct TMyGlobals {
  int32_t address = 0;        // serial: the COM port; TCP: the IPv4 address, first octet highest
  std::string description;
  int16_t modelCode = 0;
  std::string modelName;
  int16_t portType = 0;       // PORT_SERIAL or PORT_TCP
  std::string serialNumber;   // also the name of the device's folder
  std::string status;         // "Available", "Recording", "Unavailable", "Not Available", ...
  std::string addressText;
  uint8_t standAlone = 0;
  double firmwareRevision = 0.0;  // -1.0 when it could not be read
  std::string ipText;         // "N/A" for serial entries
  std::string tcpPortText;
  int16_t remote = 0;
  std::string localAddress;   // the local adapter the instrument answered through
  std::string macAddress;
  int16_t highRate = 0;
};

inline constexpr int kDeviceTableSize = 17;

class DeviceTable {
 public:
  TMyGlobals& operator[](int index) { return entries_.at(static_cast<size_t>(index)); }
  const TMyGlobals& operator[](int index) const { return entries_.at(static_cast<size_t>(index)); }

  int16_t DeviceCount = 0;
  int16_t SelectedDevice = 0;

  // The entry the next instrument found goes into; nullptr when the table is full (the
  // instrument is then not listed).
  TMyGlobals* NextEntry();
  // Counts the next entry as filled; false when the table is full.
  bool TakeEntry();
  // Empties the table (a new discovery run).
  void Clear();
  // Removes a filled entry: the later ones move one place to the front.
  void RemoveDeviceEntry(int index);

 private:
  std::array<TMyGlobals, kDeviceTableSize> entries_{};
};

// One row of the device list: its caption and the sub-items Model, Status, Serial#, IP Address
// and Port.
struct DeviceListRow {
  std::string caption;
  std::vector<std::string> subItems;
};
DeviceListRow DeviceListRowOf(const TMyGlobals& entry);

// The device list's columns: caption and width for a list of the given width.
struct DeviceListColumn {
  const char* caption;
  int width;
};
std::vector<DeviceListColumn> DeviceListColumns(int listWidth);

}  // namespace kx::dm
