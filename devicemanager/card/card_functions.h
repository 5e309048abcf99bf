// The card functions of the device list on the selected entry: start or stop recording to the
// card and format the card. Each connects to the entry's instrument (serial: its COM port opened
// afresh; TCP: the client connected to its address, a failure only logged), runs the function
// with the program's message boxes, and releases the instrument again, unless the instrument
// stopped answering (the link is then left as it is). After a recording change the device list
// is refreshed by a discovery run.
#pragma once

#include <functional>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"

namespace kx::dm {

// `row` is the entry's row in the device list (for the invalid-port message); runDiscovery
// refreshes the list.
void CardRecordingFunction(CommandTransport& transport, const TMyGlobals& entry, int row, bool stop,
                           const std::function<void()>& runDiscovery);
void FormatCardFunction(CommandTransport& transport, const TMyGlobals& entry, int row);

}  // namespace kx::dm
