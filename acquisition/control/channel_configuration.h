// The channel table and its configuration from a header image: the gain and input-range tables,
// the gain code and range code of a record, the header's record count, the widening of a small
// channel table for a device with more channels, the device-side settings and default
// calibration of one channel, and ApplyConfiguration, which turns the header image into the
// enabled channels and their scan order.
//
//   gain code -> gain   0:1 1:2 2:5 3:10 4:50 5:100 6:500 7:1000 8:4 9:8 10:20 11:200 12:10000
//                       13:100000 14:40 15:80 16:16 17:32 18:64 19:128 20:256 21:512 22:5000
//                       23:10000 24:2500 25:2048 26:1280 27:500000 28:1000000 29:0 30:64000
//                       31:20000
//   range code -> mV    0:5000 1:10000 2:2500 3:2048 4:1280 5:500000 6:1000000 7:0 8:64000
//                       9:20000 10:256000 11:50000 12:1 13:2 14:4 15:8
//   gain code  = (channelMode bit 0) x 16 + gainRange bits 0-3
//   range code = (channelMode bit 1) x 8 + gainRange bits 4-6; gainRange bit 7 = unipolar
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "acquisition/program/program_state.h"

namespace kx::acq {

unsigned ChannelGainCode(const ChannelRecord& record);
double ChannelGain(const ChannelRecord& record);
void SetChannelGainCode(ChannelRecord& record, unsigned code);
unsigned ChannelRangeCode(const ChannelRecord& record);
void SetChannelRangeCode(ChannelRecord& record, unsigned code);

// Whether the device has input `number` (1-based): always for working letters other than 'Z',
// 'F' and the module chain 'd'; for those up to analogInputs plus the group's extra inputs,
// without usb7's four after them.
bool ChannelSupported(const ProgramState& state, unsigned number);

// Default calibration from full-scale volts and gain (bipolar: V / (G x 8192), intercept 0;
// unipolar: V / (G x 16384), intercept V / (2 G)); unit "Volt".
void SetDefaultCalibration(ChannelRecord& record, double fullScaleVolts);

// R = enabled + 1; highest enabled channel up to 16: mask 0x1F and R = 29; else mask 0xFF and
// R at least 144.
void SetHeaderRecordCount(ChannelTable& state);
// A device with more channels than the header's 16-channel table: the table becomes 256
// channels (144 below 144 inputs); channels shown as digital keep that as bit 14 of the mode.
void ExpandChannelTable(ProgramState& state);

// One 16-byte entry of the channel list handed to the driver (kx_inlist).
struct ChannelListEntry {
  std::uint16_t code = 0, digital = 0, gainBits = 0, unused[3] = {0, 0, 0}, kind = 0, zero = 0;
};
static_assert(sizeof(ChannelListEntry) == 16);

// Device-side settings and default calibration of channel `channel` (0-based) at scan position
// `position`; the list entry for the groups that take a channel list.
void ApplyChannelSettings(ProgramState& state, unsigned position, unsigned channel,
                          ChannelListEntry& entry);

// The byte that sets channel `channel` (0-based) up on the device: its gain step, the bipolar
// bit of working letter 'Z' and the input bit of featureFlagD, with the channel in bits 5 and up.
unsigned DeviceChannelCode(const ProgramState& state, unsigned channel);
// Letter 'F': tells the instrument the channels it scans, in scan order, after the list command
// and the burst divisor.
void SendChannelList(ProgramState& state);

// The enabled channels (0-based) in the order the instrument scans them and the samples are
// stored: the first special input (digital, counter, rate) first, then the others by channel.
std::vector<unsigned> ScanOrderOf(const std::array<bool, kChannelTableSize>& enabled,
                                  const std::array<ChannelRecord, kChannelTableSize>& channels);

// Letter 'F' and the gainPairs, t0Protocol and series91x groups set each channel up on the device.
bool TakesChannelSettings(const DeviceBinding& state);
// ApplyChannelSettings for every scan position; the t0Protocol and series91x groups hand the
// channel list to the driver (kx_list_length, kx_inlist).
void ApplyScanSettings(ProgramState& state);
// The control block's scan table: one entry per scan position, the inverted-digital entry for a
// special input shown as digital (on usbTextList devices only channel-table entry 8), the plain
// one for the others, 0 beyond the enabled channels.
void BuildScanTable(ProgramState& state);

// The server chose the channels itself: its count n as the enabled channels 0 .. n-1, scan
// position and waveform k = channel k, record channel numbers 1 .. n with the plain line
// (slope 20/32768, intercept 0); all other channels disabled and unassigned.
inline constexpr double kAdoptedSlope = 20.0 / 32768.0;
void AdoptServerChannels(ChannelTable& state, unsigned n);
// The channel count the server reports (scanChannels; 0 without a control block).
unsigned ServerChannelCount(const AcquisitionLinks& state);

// Header image -> channel table, enabled set and scan order: 0, or 1 after its message (a
// device that did not stop, 104).
int ApplyConfiguration(ProgramState& state, ui::HWND owner);

// Enabled-channel bits of channels 0 to 15.
std::uint16_t EnabledChannelBits(const ChannelTable& state);

}  // namespace kx::acq
