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
  // The program may be ended while a road waits for instruments: the roads after it are left out.
  const bool& ending = desk.state.ending;
  if (!(desk.state.SkipRoads & 1) && !ending) {
    GetUSBDevices3(desk);
    desk.counters.usb = desk.table.DeviceCount;
  }
  if (!(desk.state.SkipRoads & 2) && !ending) FindLocalEthernetDevices(desk);
  if (!(desk.state.SkipRoads & 4) && !ending) GetRemoteDevices(desk);
}

}  // namespace kx::dm
