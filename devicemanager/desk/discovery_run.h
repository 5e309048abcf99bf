// A discovery run's roads: the adapter list is refreshed, the table and the install counters
// start empty, then USB, Ethernet and remote instruments are appended unless their road is
// switched off. The main form shows the result.
#pragma once

#include "devicemanager/desk/desk.h"

namespace kx::dm {

void RunDiscoveryRoads(Desk& desk);

}  // namespace kx::dm
