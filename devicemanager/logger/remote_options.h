// Remote Options: the remote storage (start/stop) input and the remote event input of a
// stand-alone logger. "OK" changes the configuration and rewrites two instrument bytes at once,
// keeping their other bits: 0x0617 (bit 7 storage input active high, bit 6 remote storage on)
// and 0x05F5 (bit 1 events on the rising edge, bit 0 events off).
#pragma once

#include <cstdint>

#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

struct RemoteChoices {
  bool storageEnable = false;
  bool storageHighTrue = false;  // else "Low True"
  bool eventsEnable = false;
  bool eventsRising = false;     // else "Falling Edge"
};

// What the dialog shows for the configuration.
RemoteChoices RemoteChoicesOf(const KX_913& config);

// The instrument's start/stop byte and event byte after "OK".
std::uint8_t RemoteStartStopByte(std::uint8_t instrumentByte, const RemoteChoices& choices);
std::uint8_t RemoteEventByte(std::uint8_t instrumentByte, const RemoteChoices& choices);

// The choices into the configuration; returns the state of the memory-mode controls.
RemoteAvailability ApplyRemoteChoices(KX_913& config, const RemoteChoices& choices);

// The remote options byte from the two bytes written.
std::uint8_t RemoteOptionsFromBytes(std::uint8_t startStopByte, std::uint8_t eventByte);

}  // namespace kx::dm
