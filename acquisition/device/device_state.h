// What the program knows of its instrument once it has bound a driver instance: the instance
// code, the link, the letters and groups, and the device-feature flags the identification sets.
#pragma once

#include <cstdint>

#include "acquisition/device/device_groups.h"
#include "common/object_names.h"

namespace kx::acq {

struct DeviceState {
  InstanceCode instanceCode = *InstanceCode::fromText("100");
  bool isEthernet = false;
  std::uint16_t activeComPort = 0;   // 0 = none
  std::uint32_t portArgument = 0;    // the "-N" value of a serial instrument
  DeviceLetters letters;
  double baudRate = 0;               // effective baud rate of the link
  std::uint32_t analogInputs = 16;
  bool featureFlagA = false;
  bool featureFlagB = false;
  bool featureFlagC = false;
  bool featureFlagD = false;
  bool bxVariant = false;            // the 91x series' 'BX' model
  std::uint8_t inputRangeCode = 0;   // letter 'F': the range code the channels get

  std::uint8_t workingLetter() const { return letters.workingLetter; }
  const DeviceGroups& groups() const { return letters.groups; }
  bool isSerial() const { return !isEthernet; }
};

}  // namespace kx::acq
