// The texts of the about box and of Channel Properties: hexadecimal serial numbers, the
// calibration date, a channel's gain and acquisition-channel name, and the property lines that
// the list shows and To Clipboard copies (each line followed by CR LF).
//
//   Playback channel\t1             Acquisition channel\t3I        Sample rate (Hz)\t1000
//   Sample rate divisor\t1          Effective sample rate (Hz)\t1000 ...  File\tC:\DATA\RUN.KVR
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "common/input_units.h"
#include "acquisition/device/device_groups.h"
#include "common/data_file_header.h"

namespace kx::acq {

// Two upper-case hexadecimal digits per byte, high nibble first.
std::string BytesToHex(std::span<const std::uint8_t> bytes);
// "%02d-%02d-%02d %02d:%02d:%02d": month, day, year mod 100, hour, minute, second (local time).
std::string FormatDateTime(std::time_t time);

// The gain a channel is shown with.
long ChannelGainValue(const ChannelRecord& r, unsigned channel, bool usbTextList);

// How acquisition channels are named.
struct ChannelNaming {
  unsigned recordCount = 29;     // records of the channel table (mask 0x1F below 30, else 0xFF)
  std::uint8_t fileKind = 0;     // header byte 27
  bool zeroBased = false;        // header word 100 bit 9
  unsigned muxShift = 0;         // P = 16 << muxShift
  bool usbTextList = false;
};
std::string PropertiesChannelName(const ChannelRecord& r, const ChannelNaming& naming);

// Everything the property lines show for one channel.
struct PropertiesInput {
  unsigned channel = 0;          // index into the channel table
  unsigned scanPosition = 0;     // its position in the scan
  ChannelRecord record{};
  ChannelNaming naming;
  double scanInterval = 0;       // header: seconds per scan
  bool packedDivisors = false;   // header word 100 bit 14
  InputUnits units;              // the default input units
  unsigned decimals = 0;         // of the channel's slope
  std::string annotation;        // ANSI
  std::string filePath;          // OEM, as kept
};
// The lines (string-table formats filled in; the table must be registered).
std::vector<std::string> PropertiesLines(const PropertiesInput& in);
// The clipboard text: every line followed by CR LF.
std::string PropertiesClipboardText(const std::vector<std::string>& lines);

// A number in the program's fixed format (acquisition/display/number_formats.h) with the given
// decimals, without its leading blanks and its trailing blank.
std::string FormatNumberTrimmed(double value, unsigned decimals);

}  // namespace kx::acq
