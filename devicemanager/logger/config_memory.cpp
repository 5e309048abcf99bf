// What "Configure Instrument" writes into a stand-alone logger's configuration memory.
#include "devicemanager/logger/config_memory.h"

#include <cstring>

#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/sample_rate.h"

namespace kx::dm {
namespace {

// Builds the scan-list commands and memory writes that configure a logger, and sends none of them
// itself. ChannelConfigSteps makes one step for each channel from ConfiguredChannels,
// ScanListTrailerWrites closes the list behind them, and ControlWrites adds the flags and the
// sample interval; they are meant to be carried out in that order. The `configured` argument of
// the last two must equal the number of channel steps, because it places the storage word and
// enters both the list length and the interval.
constexpr std::uint8_t kDifferentialChannelFlag = 0x40;
constexpr std::uint8_t kDifferentialListFlag = 0x10;

// Copies the value in the host's own byte order, so little-endian output relies on a little-endian
// host. The argument's type sets the length: a double writes eight bytes, a uint16_t two, so a
// changed type changes how much memory is overwritten.
template <class T>
std::vector<std::uint8_t> leBytes(T value) {
  std::vector<std::uint8_t> bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return bytes;
}

MemoryWrite byteWrite(std::uint16_t address, std::uint8_t value) { return {address, {value}}; }

// Only the + input of a pair (channels 1-8) can be a differential channel.
bool pairDifferential(const KX_913& config, int c) {
  // A differential flag left set on channels 9-16 is ignored here.
  return c <= kPairs && config.channel(c).differential;
}

}  // namespace

std::uint8_t GainCode(int gainRangeSet, int gainIndex) {
  static constexpr std::uint8_t kCodes[2][4] = {{0x10, 0x13, 0x15, 0x17}, {0x10, 0x11, 0x18, 0x19}};
  if (gainIndex < 0 || gainIndex > 3) return 0;
  // Any range set other than 1 uses the first row.
  return kCodes[gainRangeSet == 1 ? 1 : 0][gainIndex];
}

std::vector<std::uint16_t> GainFactorAddresses(int modelCode) {
  const bool kx918 = modelCode == kModel918;
  const std::uint16_t base = kx918 ? kGainCal918Address : kGainCalAddress;
  std::vector<std::uint16_t> addresses;
  // Four words run from 0x06A4 to 0x06AA, or eight from 0x0728 to 0x0736 on a KX-918.
  for (int i = 0; i < (kx918 ? 8 : 4); ++i) addresses.push_back(static_cast<std::uint16_t>(base + 2 * i));
  return addresses;
}

// A word of 32768 is a factor of exactly 1; the largest word, 65535, stays just below 2.
double GainFactorFromWord(std::uint16_t word) { return word / 32768.0; }

std::vector<int> ConfiguredChannels(const KX_913& config) {
  std::vector<int> channels;
  // A channel's position in this ascending list becomes its index n in the scan list and the
  // channel records.
  for (int c = 1; c <= kLoggerChannels; ++c)
    if (config.channel(c).enabled && !IsPairMinus(config, c)) channels.push_back(c);
  return channels;
}

int ScanListLength(const KX_913& config) {
  return static_cast<int>(ConfiguredChannels(config).size()) + (config.storageEnabled == 1 ? 1 : 0);
}

std::string ScanListCommand(int n, int c, bool differential, int gainIndex) {
  std::string command = "L" + HexText(static_cast<std::uint32_t>(n) & 0xFF, 2);
  // Channels 9-16 have no differential digit, so their command is one character shorter: entry 0,
  // channel 9, gain index 2 gives "L00209".
  if (c <= kPairs) command += differential ? "1" : "0";
  return command + HexText(static_cast<std::uint32_t>(gainIndex) & 0xF, 1) +
         HexText(static_cast<std::uint32_t>(c), 2);
}

std::uint16_t ScanListWord(int c, bool differential, int gainIndex) {
  // The channel takes bits 0-3 and the gain index bits 6-7, which leaves bit 4 free for the
  // differential flag. Gain index 1 on differential channel 3 gives 64 + 2 + 16 = 0x52.
  unsigned low = static_cast<unsigned>(gainIndex) * 64 + static_cast<unsigned>(c - 1);
  if (differential && c <= kPairs) low += kDifferentialListFlag;
  return static_cast<std::uint16_t>(low & 0xFF);
}

std::array<std::uint8_t, 6> UnitBytes(const std::string& units, int c) {
  std::array<std::uint8_t, 6> bytes;
  bytes.fill(' ');
  for (std::size_t i = 0; i < bytes.size() && i < units.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(units[i]);
  // Done after the copy, so it overwrites a fifth and sixth character: "Volts" becomes "Volt" and
  // two NULs on channel 1 but keeps its s on channel 12.
  if (c <= kPairs) bytes[4] = bytes[5] = 0;
  return bytes;
}

std::uint8_t RemoteFlagsByte(std::uint8_t remoteOptions) {
  std::uint8_t flags = 0;
  // All of these bits except remote storage on are the inverse of their option bit. Options 0x41
  // (storage on, active low, events off) give 0x80 + 0x20 + 0x40 = 0xE0.
  if (!(remoteOptions & kRemoteStorageHigh)) flags |= 0x80;
  if (remoteOptions & kRemoteStorageOn) flags |= 0x20;
  if (!(remoteOptions & kRemoteEventsRising)) flags |= 0x40;
  if (!(remoteOptions & kRemoteEventsOff)) flags |= 0x10;
  return flags;
}

std::vector<ChannelConfigStep> ChannelConfigSteps(const KX_913& config, int modelCode) {
  std::vector<ChannelConfigStep> steps;
  // Counts configured channels, not channel numbers: with channels 1 and 5 chosen, channel 5 has n
  // = 1, its record at 0x0092 and its list word at 0x0642.
  int n = 0;
  for (int c : ConfiguredChannels(config)) {
    const Daq_Channel& ch = config.channel(c);
    const bool differential = pairDifferential(config, c);
    // A negative index wraps to a huge value here, fails the size test and so takes the factor
    // 1.0.
    const std::size_t gain = static_cast<std::size_t>(ch.gainIndex);
    const double factor = gain < config.gainFactors.size() ? config.gainFactors[gain] : 1.0;
    const std::uint8_t gainCode =
        (modelCode == kModel918 && c <= kPairs) ? 0 : GainCode(config.gainRangeSet, ch.gainIndex);
    const auto units = UnitBytes(ch.units, c);

    ChannelConfigStep step;
    step.channel = c;
    step.scanListCommand = ScanListCommand(n, c, differential, ch.gainIndex);
    // The command and the list word must describe the same entry n. The slope is stored already
    // multiplied by the gain factor, while the offset goes in unscaled.
    step.writes = {
        byteWrite(ChannelRecordAddress(n, offsetof(ChannelRecord, physicalChannel)),
                  static_cast<std::uint8_t>(c + (differential ? kDifferentialChannelFlag : 0))),
        {static_cast<std::uint16_t>(kScanListAddress + 2 * n),
         leBytes(ScanListWord(c, differential, ch.gainIndex))},
        {ChannelRecordAddress(n, offsetof(ChannelRecord, calSlope)), leBytes(ch.slope * factor)},
        {ChannelRecordAddress(n, offsetof(ChannelRecord, calIntercept)), leBytes(ch.offset)},
        {ChannelRecordAddress(n, offsetof(ChannelRecord, unitTag)), {units.begin(), units.end()}},
        byteWrite(ChannelRecordAddress(n, offsetof(ChannelRecord, gainRange)), gainCode),
    };
    steps.push_back(std::move(step));
    ++n;
  }
  return steps;
}

std::vector<MemoryWrite> ScanListTrailerWrites(const KX_913& config, int configured) {
  std::vector<MemoryWrite> writes;
  if (config.storageEnabled == 1)
    writes.push_back({static_cast<std::uint16_t>(kScanListAddress + 2 * configured),
                      leBytes(kStorageListWord)});
  // storageEnabled is added as a number but the storage word is written only for 1, so the field
  // must be 0 or 1 for length and list to agree. Three channels with storage give length 4 and the
  // word at 0x0646.
  const auto length = static_cast<std::uint8_t>(configured + config.storageEnabled);
  const auto divider = static_cast<std::uint16_t>(config.srDivider);
  writes.push_back(byteWrite(kListMarkerAddress, kListMarker));
  writes.push_back(byteWrite(kListLengthCopyAddress, length));
  writes.push_back(byteWrite(kListLengthAddress, length));
  writes.push_back({kDividerCopyAddress, leBytes(divider)});
  writes.push_back({kDividerAddress, leBytes(divider)});
  writes.push_back(byteWrite(kBurstAddress, static_cast<std::uint8_t>(config.burstCounter & 0xFF)));
  return writes;
}

std::vector<MemoryWrite> ControlWrites(const KX_913& config, int configured, std::uint8_t remoteOptions,
                                       std::uint8_t instrumentStartStop) {
  // A loaded set or the set of an earlier opening can choose another storage input than the one
  // a past Remote Options left in the instrument; kept, the instrument would wait for a start
  // input the scan list and the files' header do not have, or ignore the one they have.
  static_assert((kRemoteStorageHigh | kRemoteStorageOn) == kStartStopRemoteBits, "the same bits in both bytes");
  const bool remoteInputs = config.firmwareRevision > kLastRevisionWithoutRemote;
  const std::uint8_t remoteBits = remoteInputs ? remoteOptions : instrumentStartStop;
  // Bits 6-7 of startStopFlags are dropped, so the remote bits have a single source. Flags 0x41
  // with options 0xC2 on revision 206 give 0x01 | 0xC0 = 0xC1.
  const auto startStop = static_cast<std::uint8_t>((config.startStopFlags & kStartStopWritten) |
                                                   (remoteBits & kStartStopRemoteBits));
  // The remote flags and event bits follow remoteOptions on any firmware; the revision test
  // affects the start/stop byte alone.
  return {
      byteWrite(kRemoteFlagsAddress, RemoteFlagsByte(remoteOptions)),
      byteWrite(kEventBitsAddress, static_cast<std::uint8_t>(remoteOptions & 3)),
      byteWrite(kStartStopAddress, startStop),
      // Not from channelCount, which the rate fit keeps at 1 or more when no channel is chosen.
      {kSampleIntervalAddress,
       leBytes(SampleInterval(configured, config.storageEnabled, config.srDivider, config.burstCounter))},
  };
}

}  // namespace kx::dm
