// Channel counting and the remote bits of the stand-alone logger configuration.
#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

// Holds the counting and remote-input rules that keep one configuration consistent.
// CountEnabledChannels changes the configuration before counting through IsPairMinus, and
// ApplyRemoteStorage writes its decision back into it, so code that reads these fields should run
// afterwards.
int CountEnabledChannels(KX_913& config, int modelCode) {
  if (modelCode == kModel918)
    for (int c = kPairs + 1; c <= kLoggerChannels; ++c) config.channel(c).enabled = false;
  const int count = CountRecordedChannels(config);
  config.channelCount = static_cast<std::int16_t>(count);
  return count;
}

bool IsPairMinus(const KX_913& config, int c) {
  // Also keeps the index below in range: channel 11 looks at channel 3.
  if (c <= kPairs) return false;
  const Daq_Channel& plus = config.channel(c - kPairs);
  return plus.enabled && plus.differential;
}

int CountRecordedChannels(const KX_913& config) {
  int count = 0;
  for (int c = 1; c <= kLoggerChannels; ++c)
    if (config.channel(c).enabled && !IsPairMinus(config, c)) ++count;
  return count;
}

std::uint8_t RemoteOptionsOf(const KX_913& config) {
  std::uint8_t options = 0;
  if (config.storageLevel == 1) options |= kRemoteStorageHigh;
  if (config.storageEnabled == 1) options |= kRemoteStorageOn;
  if (config.eventLevel == 1) options |= kRemoteEventsRising;
  // Events count as off only at 0, while the other fields count only at 1; with all four at 0 the
  // result is 0x01.
  if (config.eventEnabled == 0) options |= kRemoteEventsOff;
  return options;
}

RemoteAvailability ApplyRemoteStorage(KX_913& config, bool remoteAvailable) {
  RemoteAvailability state;
  state.remoteOptionsEnabled = remoteAvailable;
  if (remoteAvailable && config.storageEnabled == 1) {
    state.circularEnabled = false;
    state.closeAtEndChecked = true;
    config.startStopFlags |= kRemoteStorageFlag | kCloseAtEndOfCard;
  } else {
    // Clearing the field as well as the flag keeps the storage word out of a later scan list. The
    // close-at-end flag stays as it was.
    config.storageEnabled = 0;
    config.startStopFlags &= static_cast<std::uint16_t>(~kRemoteStorageFlag);
  }
  return state;
}

RemoteAvailability ApplyFirmwareRemoteRule(KX_913& config) {
  return ApplyRemoteStorage(config, config.firmwareRevision > kLastRevisionWithoutRemote);
}

}  // namespace kx::dm
