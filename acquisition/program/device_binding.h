// The instrument the program is bound to: the link options, the parameter file and its
// settings, the device found, the baud rate, the driver instance (its library and exports) and
// what the USB look-up found.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/device/acquisition_settings.h"
#include "acquisition/device/command_line.h"
#include "acquisition/device/device_state.h"
#include "acquisition/device/driver_exports.h"
#include "acquisition/device/usb_lookup.h"
#include "platform/dynamic_library.h"

namespace kx::acq {

struct DeviceBinding {
  LinkOptions link;
  ParameterFileState parameterFile;
  AcquisitionSettings settings;
  DeviceState device;
  std::uint8_t configuredLetter = 0;
  std::uint16_t activeBaudCode = 0;
  std::uint32_t baudDivisor = 1;
  bool durvexCapable = false;
  bool versionDiffers = false;
  bool remoteModesExclusive = false;
  std::string libraryPath;              // what helper programs are given
  bool usbModel = false;                // the instance was found by the USB look-up
  std::string usbCopyPath;              // the private copy of a USB model's instance, if made
  std::uint16_t usbVendorId = kDefaultUsbVendorId;

  // The driver instance.
  plat::Library library;
  DriverExports driver;
  bool driverOpen = false;
};

}  // namespace kx::acq
