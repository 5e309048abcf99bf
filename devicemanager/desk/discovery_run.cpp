// The roads of one discovery run.
#include "devicemanager/desk/discovery_run.h"

#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/usb_discovery.h"
#include "devicemanager/desk/windows_version.h"

namespace kx::dm {

void RunDiscoveryRoads(Desk& desk) {
  FillAdapterLists(desk);
  desk.table.Clear();
  desk.counters = {};
  // The version name is logged only: every road runs whatever the system's version.
  GetWindowsVersionName(desk.log());
  if (!(desk.state.SkipRoads & 1)) {
    GetUSBDevices3(desk);
    desk.counters.usb = desk.table.DeviceCount;
  }
  if (!(desk.state.SkipRoads & 2)) FindLocalEthernetDevices(desk);
  if (!(desk.state.SkipRoads & 4)) GetRemoteDevices(desk);
}

}  // namespace kx::dm
