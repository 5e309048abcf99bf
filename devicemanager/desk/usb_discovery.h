// The USB road of a discovery run: the maker's instruments among the system's USB serial devices
// (standard serial driver first, then the FTDI driver), then each instrument's identity, state,
// model name and device folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devicemanager/desk/desk.h"

namespace kx::dm {

// Fills address, addressText and modelCode of entries 0, 1 ... from the USB serial devices;
// returns the number of supported instruments found.
int GetComPort3(Desk& desk);
// GetComPort3, then the queries of every instrument found; DeviceCount is the result.
void GetUSBDevices3(Desk& desk);

// The model name of a USB instrument; rateH: GetRateFlag gave 1; standAlone: suffix "S".
std::string UsbModelName(int modelCode, bool rateH, bool standAlone);

}  // namespace kx::dm
