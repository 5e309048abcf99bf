// The configuration memory of a stand-alone logger and what "Configure Instrument" writes there.
//
// The memory starts with a data-file header template (common/data_file_header.h) whose channel
// records (common/channel_record.h) describe the channels as the card's files will; beside it
// lie the scan list and a few control bytes. Addresses are hexadecimal, values little-endian;
// n is the running index of a configured channel, from 0.
//
//   address          bytes  content
//   0x001C           8      sample interval, seconds per scan (f64; the header's field)
//   0x006D           1      remote flags: 0x80 storage input active low, 0x40 events on the
//                           falling edge, 0x20 remote storage on, 0x10 events on (header
//                           storageOptions, high byte)
//   0x006E + 36n +8  8      slope x gain factor (f64)
//               +16  8      offset (f64)
//               +24  6      unit text: channels 1-8 four characters and two NULs, 9-16 six
//                           characters padded with blanks
//               +32  1      channel number 1-16, + 0x40 for a differential pair (1-8)
//               +33  1      gain code
//   0x05F0           1      0x71
//   0x05F1           1      scan-list length: configured channels + remote storage word
//   0x05F2           2      rate divider
//   0x05F4           1      burst counter
//   0x05F5           1      event bits: bit 1 rising edge, bit 0 events off
//   0x0600           2      rate divider (copy)
//   0x0602           1      scan-list length (copy)
//   0x060D           1      input range set (0 or 1), read as text
//   0x0610 / 0x0611  1      digital direction / power-up default
//   0x0617           1      bits 0-5 start/stop flags, bit 6 remote storage, bit 7 storage
//                           input active high
//   0x0640 + 2n      2      scan-list word: gain index x 64 + (channel - 1) + 0x10 for a
//                           differential pair; then 0x0010 when remote storage is on
//   0x06A4 (0x0728)  2 each gain calibration words (KX-918: 8 at 0x0728), factor = word / 32768
//   0x06C0           1      firmware revision x 100
//
// Worked example: channel 1 alone, single-ended, gain index 1 (gain range set 0), slope
// 10/8192, offset 0, "Volt", gain factor 1: the record at 0x006E gets at +8
// 00 00 00 00 00 00 54 3F, at +16 eight 00, at +24 56 6F 6C 74 00 00, at +32 01 13, and the
// scan-list word at 0x0640 is 40 00; the scan-list command is "L000101".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/channel_record.h"
#include "common/data_file_header.h"
#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

inline constexpr std::uint16_t kSampleIntervalAddress = offsetof(DataFileHeader, sampleInterval);
inline constexpr std::uint16_t kRemoteFlagsAddress = offsetof(DataFileHeader, storageOptions) + 1;
inline constexpr std::uint16_t kChannelRecordsAddress = sizeof(DataFileHeader);
inline constexpr std::uint16_t kListMarkerAddress = 0x05F0;
inline constexpr std::uint8_t kListMarker = 0x71;
inline constexpr std::uint16_t kListLengthAddress = 0x05F1;
inline constexpr std::uint16_t kDividerAddress = 0x05F2;
inline constexpr std::uint16_t kBurstAddress = 0x05F4;
inline constexpr std::uint16_t kEventBitsAddress = 0x05F5;
inline constexpr std::uint16_t kDividerCopyAddress = 0x0600;
inline constexpr std::uint16_t kListLengthCopyAddress = 0x0602;
inline constexpr std::uint16_t kGainRangeSetAddress = 0x060D;
inline constexpr std::uint16_t kDigitalDirectionAddress = 0x0610;
inline constexpr std::uint16_t kDigitalDefaultAddress = 0x0611;
inline constexpr std::uint16_t kStartStopAddress = 0x0617;
inline constexpr std::uint16_t kScanListAddress = 0x0640;
inline constexpr std::uint16_t kGainCalAddress = 0x06A4;
inline constexpr std::uint16_t kGainCal918Address = 0x0728;
inline constexpr std::uint16_t kFirmwareRevisionAddress = 0x06C0;
inline constexpr std::uint16_t kStorageListWord = 0x0010;

// startStopFlags bits that configuring writes; bits 6-7 are the remote storage input's.
inline constexpr std::uint8_t kStartStopWritten = 0x3F;
inline constexpr std::uint8_t kStartStopRemoteBits = 0xC0;

// Address of field `fieldOffset` of the record of configured channel n.
constexpr std::uint16_t ChannelRecordAddress(int n, std::size_t fieldOffset) {
  return static_cast<std::uint16_t>(kChannelRecordsAddress + CHANNEL_RECORD_BYTES * n + fieldOffset);
}

// The byte the instrument takes for an input range (0 for an index outside 0-3).
std::uint8_t GainCode(int gainRangeSet, int gainIndex);

// The calibration-word addresses, one per gain index of the model.
std::vector<std::uint16_t> GainFactorAddresses(int modelCode);
double GainFactorFromWord(std::uint16_t word);

// The channels "Configure Instrument" writes, in order: enabled ones, without the - input of
// an enabled differential pair.
std::vector<int> ConfiguredChannels(const KX_913& config);

// Entries of the scan list a configuration gives the instrument: its configured channels and the
// remote storage word. An instrument given an empty list cannot record, so such a configuration
// is refused before anything is written.
int ScanListLength(const KX_913& config);
inline constexpr char kNoChannelToRecord[] =
    "No channel is selected for recording.  Select at least one channel before you configure the instrument.";

// Scan-list entry n for channel c: "L" + n (2 hex digits) + for c 1-8 "1"/"0" (differential) +
// gain index (1 hex digit) + c (2 hex digits).
std::string ScanListCommand(int n, int c, bool differential, int gainIndex);
std::uint16_t ScanListWord(int c, bool differential, int gainIndex);
std::array<std::uint8_t, 6> UnitBytes(const std::string& units, int c);
std::uint8_t RemoteFlagsByte(std::uint8_t remoteOptions);

struct MemoryWrite {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> bytes;
};

// One configured channel: its scan-list command, then its memory writes in order.
struct ChannelConfigStep {
  int channel = 0;
  std::string scanListCommand;
  std::vector<MemoryWrite> writes;
};

// The channel steps; gainFactors as read from the instrument (gain index -> factor).
std::vector<ChannelConfigStep> ChannelConfigSteps(const KX_913& config, int modelCode);

// After the channels: the remote storage word, the list marker, lengths, divider and burst.
std::vector<MemoryWrite> ScanListTrailerWrites(const KX_913& config, int configured);

// Last: the remote flags, event bits, start/stop byte and the sample interval. The start/stop
// byte's remote storage bits (6-7) follow remoteOptions, as the header flags and the scan list
// do; on firmware without remote inputs they stay as in instrumentStartStop, the byte read from
// the instrument. The interval is that of the scan the instrument runs: the `configured`
// channels and the storage word of the list written, with the divider and burst counter.
std::vector<MemoryWrite> ControlWrites(const KX_913& config, int configured, std::uint8_t remoteOptions,
                                       std::uint8_t instrumentStartStop);

}  // namespace kx::dm
