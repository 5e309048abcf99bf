// The device table and the device list's rows and columns.
#include "devicemanager/devices/device_table.h"

#include <cmath>

namespace kx::dm {

// Keeps the filled entries packed at indexes 0 to DeviceCount - 1 of a fixed array. NextEntry
// lends the first free slot without counting it; the caller fills it and then calls TakeEntry,
// otherwise the next call lends the same slot again. The free functions turn an entry into list
// text and a list width into column widths.
TMyGlobals* DeviceTable::NextEntry() {
  return DeviceCount < kDeviceTableSize ? &entries_[static_cast<size_t>(DeviceCount)] : nullptr;
}

bool DeviceTable::TakeEntry() {
  if (DeviceCount >= kDeviceTableSize) return false;
  ++DeviceCount;
  return true;
}

void DeviceTable::Clear() {
  entries_.fill(TMyGlobals{});
  DeviceCount = 0;
  SelectedDevice = 0;
}

void DeviceTable::RemoveDeviceEntry(int index) {
  if (index < 0 || index >= DeviceCount) return;
  for (int i = index; i + 1 < DeviceCount; ++i) entries_[static_cast<size_t>(i)] = entries_[static_cast<size_t>(i) + 1];
  // After the shift the last slot still holds a copy, so it is reset before NextEntry can lend it
  // again.
  entries_[static_cast<size_t>(DeviceCount) - 1] = TMyGlobals{};
  --DeviceCount;
  if (SelectedDevice >= DeviceCount && SelectedDevice > 0) --SelectedDevice;
}

DeviceListRow DeviceListRowOf(const TMyGlobals& entry) {
  DeviceListRow row;
  // A recording instrument of older firmware cannot tell its description.
  row.caption = entry.status == "Recording" && entry.firmwareRevision < 2.045 ? "Not available" : entry.description;
  // The order must match the columns after "Description" in DeviceListColumns.
  row.subItems = {entry.modelName, entry.status, entry.serialNumber, entry.ipText, entry.tcpPortText};
  return row;
}

std::vector<DeviceListColumn> DeviceListColumns(int listWidth) {
  struct Share {
    const char* caption;
    int percent;
  };
  // The shares add up to 99, so a width of 500 gives columns totalling 495.
  static constexpr Share kShares[] = {{"Description", 25}, {"Model", 15}, {"Status", 14},
                                      {"Serial#", 15},     {"IP Address", 19}, {"Port", 11}};
  std::vector<DeviceListColumn> columns;
  for (const Share& s : kShares)
    columns.push_back({s.caption, static_cast<int>(std::nearbyint(listWidth * s.percent / 100.0))});
  return columns;
}

}  // namespace kx::dm
