// What the program knows of its instrument once it has bound a driver instance: the instance
// code, the link, the letters and groups, and the device-feature flags the identification sets.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/device/device_groups.h"
#include "common/object_names.h"

namespace kx::acq {

// What the information record of the driver tells of the instrument after its identification
// (the About box shows it).
struct InstrumentIdentity {
  std::string firmware;               // the firmware revision, as "d.dd"
  std::uint32_t serialNumber = 0;     // identification bytes 1 to 4, byte 1 the highest
  std::uint32_t calibrationTime = 0;  // seconds since 1970 (Ethernet; serial: control block)
  std::uint8_t optionByte = 0;        // record byte 100
};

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
  InstrumentIdentity identity;

  std::uint8_t workingLetter() const { return letters.workingLetter; }
  const DeviceGroups& groups() const { return letters.groups; }
  bool isSerial() const { return !isEthernet; }
};

}  // namespace kx::acq
