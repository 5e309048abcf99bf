// The stand-alone logger configuration: one KX_913 object with its 16 Daq_Channel objects, kept
// from the Stand-alone Setup dialog's creation to program end, and the channel-counting rules
// and bit layouts that several dialogs share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::dm {

// Model codes of the stand-alone logger family (reported by "A1").
inline constexpr int kModel913 = 913;
inline constexpr int kModel915 = 915;
inline constexpr int kModel918 = 918;
inline constexpr int kModel919 = 919;

inline constexpr int kLoggerChannels = 16;
inline constexpr int kPairs = 8;  // channel n (1 to 8) pairs with n + 8

// startStopFlags bits.
inline constexpr std::uint16_t kCloseAtEndOfCard = 0x01;  // clear: circular memory
inline constexpr std::uint16_t kMultipleFiles = 0x08;
inline constexpr std::uint16_t kNewFileAfterPowerLoss = 0x20;
inline constexpr std::uint16_t kRemoteStorageFlag = 0x40;

// remoteOptions bits.
inline constexpr std::uint8_t kRemoteStorageHigh = 0x80;
inline constexpr std::uint8_t kRemoteStorageOn = 0x40;
inline constexpr std::uint8_t kRemoteEventsRising = 0x02;
inline constexpr std::uint8_t kRemoteEventsOff = 0x01;

// Firmware revisions (times 100) up to this one have no remote inputs.
inline constexpr int kLastRevisionWithoutRemote = 205;

// Characters of a channel's units that reach the instrument and that a named set keeps.
inline constexpr int kUnitChars = 4;

struct Daq_Channel {
  bool differential = false;  // channels 1 to 8: + input of the pair n / n+8
  bool enabled = true;
  std::int16_t gainIndex = 0;  // 0 to 3, index into the model's input ranges
  double offset = 0.0;         // calibration intercept, engineering units
  double slope = 10.0 / 8192;  // engineering units per count
  std::string units = "Volt";  // at most kUnitChars characters
  double loCalVolts = 0.0;
  double hiCalVolts = 10.0;
};

struct KX_913 {
  std::int32_t baudRate = 38400;
  std::int16_t channelCount = 16;
  std::int16_t commPort = 3;
  std::string description = "New Device";
  std::uint16_t digitalDirection = 0xFF;
  std::uint16_t digitalDefault = 0x12;
  bool digitalChannelEnabled = false;
  std::int32_t filenameCounter = 0;
  std::int16_t gainRangeSet = 0;
  double sampleRate = 300.0;
  std::int32_t serialNumber = 0x12345678;
  std::int16_t srDivider = 32;
  std::uint16_t startStopFlags = 0;
  std::array<Daq_Channel, kLoggerChannels> channels{};
  std::vector<double> gainFactors = std::vector<double>(8, 1.0);
  std::int16_t burstCounter = 0;
  std::int16_t firmwareRevision = 0;
  std::int16_t storageEnabled = 0;
  std::int16_t eventEnabled = 0;
  std::int16_t storageLevel = 0;
  std::int16_t eventLevel = 0;

  // Channel c, 1 to 16.
  Daq_Channel& channel(int c) { return channels[static_cast<std::size_t>(c - 1)]; }
  const Daq_Channel& channel(int c) const { return channels[static_cast<std::size_t>(c - 1)]; }
};

// Counts the channels the instrument will record into channelCount and returns it: the enabled
// ones, without the - input of an enabled differential pair, which is recorded with its + input
// and has no scan-list entry of its own. The rate fit and the sample interval written into the
// instrument count these, so that the interval is the period of the scan list the instrument is
// given. On a KX-918 channels 9 to 16 are first switched off (it has no second row of inputs).
int CountEnabledChannels(KX_913& config, int modelCode);

// True when channel c (9 to 16) is the - input of an enabled differential pair, so it is not
// recorded on its own.
bool IsPairMinus(const KX_913& config, int c);

// The channels that are recorded: enabled channels 1 to 8, plus enabled channels 9 to 16 that
// are not the - input of an enabled differential pair.
int CountRecordedChannels(const KX_913& config);

// The remote options byte from the four remote fields.
std::uint8_t RemoteOptionsOf(const KX_913& config);

// The memory-mode controls as remote storage leaves them: remote storage starts and stops files,
// so it forces "Close file at end of MMC" and disables "Circular Memory".
struct RemoteAvailability {
  bool remoteOptionsEnabled = false;
  bool circularEnabled = true;
  bool closeAtEndChecked = false;  // forced on by remote storage
};
// Remote storage stays on only where the instrument has it (remoteAvailable) and storageEnabled
// is 1; startStopFlags bit 6 mirrors it.
RemoteAvailability ApplyRemoteStorage(KX_913& config, bool remoteAvailable);
// The same for the firmware revision: revisions up to 2.05 have no remote inputs.
RemoteAvailability ApplyFirmwareRemoteRule(KX_913& config);

}  // namespace kx::dm
