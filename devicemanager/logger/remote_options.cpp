// Remote Options: read-modify-write of the remote bits.
#include "devicemanager/logger/remote_options.h"

namespace kx::dm {

// Carries the dialog's remote choices between the configuration and the instrument's two bytes.
// The byte functions take the value read from the instrument and replace only the remote bits.
RemoteChoices RemoteChoicesOf(const KX_913& config) {
  return {config.storageEnabled == 1, config.storageLevel == 1, config.eventEnabled == 1,
          config.eventLevel == 1};
}

std::uint8_t RemoteStartStopByte(std::uint8_t instrumentByte, const RemoteChoices& choices) {
  // Bits 0-5 survive: 0xC1 with storage on and active low becomes 0x41.
  std::uint8_t b = instrumentByte & 0x3F;
  if (choices.storageHighTrue) b |= kRemoteStorageHigh;
  if (choices.storageEnable) b |= kRemoteStorageOn;
  return b;
}

std::uint8_t RemoteEventByte(std::uint8_t instrumentByte, const RemoteChoices& choices) {
  std::uint8_t b = instrumentByte & 0xFC;
  if (choices.eventsRising) b |= kRemoteEventsRising;
  if (!choices.eventsEnable) b |= kRemoteEventsOff;
  return b;
}

RemoteAvailability ApplyRemoteChoices(KX_913& config, const RemoteChoices& choices) {
  config.eventEnabled = choices.eventsEnable ? 1 : 0;
  config.storageEnabled = choices.storageEnable ? 1 : 0;
  config.storageLevel = choices.storageHighTrue ? 1 : 0;
  config.eventLevel = choices.eventsRising ? 1 : 0;
  // Passing true skips the firmware test, so this suits only instruments that have remote inputs.
  return ApplyRemoteStorage(config, true);
}

std::uint8_t RemoteOptionsFromBytes(std::uint8_t startStopByte, std::uint8_t eventByte) {
  // The masks do not overlap, so the sum equals an OR: 0xC1 and 0x02 give 0xC2.
  return static_cast<std::uint8_t>((startStopByte & 0xC0) + (eventByte & 3));
}

}  // namespace kx::dm
