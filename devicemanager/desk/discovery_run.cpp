// The roads of one discovery run.
#include "devicemanager/desk/discovery_run.h"

#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/desk/usb_discovery.h"

namespace kx::dm {

void RunDiscoveryRoads(Desk& desk) {
  FillAdapterLists(desk);
  desk.table.Clear();
  desk.counters = {};
  // The USB road always runs here: there is no system version that keeps it from running.
  if (!(desk.state.SkipRoads & 1)) {
    GetUSBDevices3(desk);
    desk.counters.usb = desk.table.DeviceCount;
  }
  if (!(desk.state.SkipRoads & 2)) FindLocalEthernetDevices(desk);
  if (!(desk.state.SkipRoads & 4)) GetRemoteDevices(desk);
}

}  // namespace kx::dm
