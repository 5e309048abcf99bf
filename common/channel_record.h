// ChannelRecord: the 36-byte per-channel record of data files, of the acquisition program's
// channel table, of the published header and of the parameter file's default header image.
//
//   offset size type     field            meaning
//   0      4    f32      displayScale     display scale factor (1.0 by default; negative = inverted)
//   4      4    f32      displayOffset    display offset, -0.5 to 0.5
//   8      8    f64      calSlope         engineering units per count (20/32768 volts by default)
//   16     8    f64      calIntercept     engineering-unit intercept (0 by default)
//   24     6    char[6]  unitTag          engineering-unit text, NUL-padded ("Volt"), OEM code page
//   30     1    u8       reserved30       kept as found
//   31     1    u8       packedDivisor    rate divisor of the channel in packed files
//   32     1    u8       physicalChannel  1-based input number (mask 0x1F or 0xFF); 0 = unused record
//   33     1    u8       gainRange        bits 0-3 gain code bits 0-3, bits 4-6 range code bits 0-2,
//                                         bit 7 unipolar (digital plots: inversion bit per input)
//   34     2    u16      channelMode      bit 0 gain code bit 4, bit 1 range code bit 3, bits 5-7
//                                         thermocouple type, bits 8-11 acquisition method,
//                                         bits 12-15 input type
//
// Worked example: the default record of input 3 (scale 1.0, offset 0, slope 20/32768, intercept 0,
// "Volt", gain code 0, average method) is
//   00 00 80 3F  00 00 00 00  00 00 00 00 00 00 44 3F  00 00 00 00 00 00 00 00
//   56 6F 6C 74 00 00  00  00  03  00  00 00
// Gain code 19 (0x13), range code 9 and the RMS method then give byte 33 = 0x13 (gain bits 0-3 = 3,
// range bits 0-2 = 1) and word 34 = 0x0303 (gain bit 4, range bit 3, method 3 in bits 8-11).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx {

struct __attribute__((packed)) ChannelRecord {
  float displayScale;
  float displayOffset;
  double calSlope;
  double calIntercept;
  char unitTag[6];
  std::uint8_t reserved30;
  std::uint8_t packedDivisor;
  std::uint8_t physicalChannel;
  std::uint8_t gainRange;
  std::uint16_t channelMode;
};

inline constexpr std::size_t CHANNEL_RECORD_BYTES = 36;
static_assert(sizeof(ChannelRecord) == CHANNEL_RECORD_BYTES);
static_assert(offsetof(ChannelRecord, displayScale) == 0);
static_assert(offsetof(ChannelRecord, displayOffset) == 4);
static_assert(offsetof(ChannelRecord, calSlope) == 8);
static_assert(offsetof(ChannelRecord, calIntercept) == 16);
static_assert(offsetof(ChannelRecord, unitTag) == 24);
static_assert(offsetof(ChannelRecord, reserved30) == 30);
static_assert(offsetof(ChannelRecord, packedDivisor) == 31);
static_assert(offsetof(ChannelRecord, physicalChannel) == 32);
static_assert(offsetof(ChannelRecord, gainRange) == 33);
static_assert(offsetof(ChannelRecord, channelMode) == 34);

// The calibration part of a record (display scale and offset, slope, intercept, unit tag): what
// Save Cal writes back and what a calibration taken from another file replaces.
inline constexpr std::size_t kCalibrationBytesInRecord = offsetof(ChannelRecord, reserved30);

inline constexpr float kDefaultDisplayScale = 1.0f;
inline constexpr double kDefaultCalSlope = 20.0 / 32768.0;  // volts per count
inline constexpr char kDefaultUnitTag[] = "Volt";
inline constexpr std::size_t kUnitTagBytes = sizeof(ChannelRecord::unitTag);

// physicalChannel bit 6: in headers of fewer than 30 records written from a channel table of more
// than 62 channels, it stands for channelMode bit 14 (shown as digital).
inline constexpr std::uint8_t kPhysicalChannelDigitalFlag = 0x40;

// Bits of gainRange (byte 33).
inline constexpr std::uint8_t kGainLowMask = 0x0F;
inline constexpr std::uint8_t kRangeLowMask = 0x70;
inline constexpr std::uint8_t kUnipolarBit = 0x80;

// Bits of channelMode (word 34).
inline constexpr std::uint16_t kGainHighBit = 0x0001;   // gain code bit 4
inline constexpr std::uint16_t kRangeHighBit = 0x0002;  // range code bit 3
inline constexpr std::uint16_t kThermocoupleTypeMask = 0x00E0;
inline constexpr std::uint16_t kAcqMethodMask = 0x0F00;
inline constexpr std::uint16_t kInputTypeMask = 0xF000;
inline constexpr std::uint16_t kInputNonlinear = 0x1000;
inline constexpr std::uint16_t kInputSpecial = 0x2000;  // digital, counter or rate input
inline constexpr std::uint16_t kInputShownDigital = 0x4000;
inline constexpr std::uint16_t kInputThermocouple = 0x8000;

// Acquisition methods (channelMode bits 8-11).
enum class AcqMethod : std::uint8_t {
  average = 0,
  maximum = 1,
  minimum = 2,
  rms = 3,
  frequency = 4,
  rateCount = 5,
  countCount = 6,
  lastPoint = 8,
};

// Physical channel numbers are masked with 0x1F in headers of fewer than 30 records, else 0xFF.
constexpr std::uint8_t physicalChannelMask(unsigned recordCount) {
  return recordCount < 30 ? 0x1F : 0xFF;
}

// Gain code (5 bits): bits 0-3 in byte 33, bit 4 in bit 0 of word 34.
constexpr unsigned gainCode(const ChannelRecord& r) {
  return (r.gainRange & kGainLowMask) | ((r.channelMode & kGainHighBit) ? 0x10u : 0u);
}
// The gains the 32 gain codes select.
inline constexpr std::array<double, 32> kChannelGainTable = {
    1, 2, 5, 10, 50, 100, 500, 1000, 4, 8, 20, 200, 10000, 100000, 40, 80,
    16, 32, 64, 128, 256, 512, 5000, 10000, 2500, 2048, 1280, 500000, 1000000, 0, 64000, 20000};
constexpr double channelGain(const ChannelRecord& r) { return kChannelGainTable[gainCode(r)]; }
constexpr void setGainCode(ChannelRecord& r, unsigned code) {
  r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kGainLowMask) | (code & 0x0F));
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kGainHighBit) | ((code >> 4) & 1u));
}

// Input range code (4 bits): bits 0-2 in bits 4-6 of byte 33, bit 3 in bit 1 of word 34.
constexpr unsigned rangeCode(const ChannelRecord& r) {
  return ((r.gainRange & kRangeLowMask) >> 4) | ((r.channelMode & kRangeHighBit) ? 0x08u : 0u);
}
constexpr void setRangeCode(ChannelRecord& r, unsigned code) {
  r.gainRange = static_cast<std::uint8_t>((r.gainRange & ~kRangeLowMask) | ((code & 0x07) << 4));
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kRangeHighBit) |
                                             (((code >> 3) & 1u) << 1));
}

constexpr bool isUnipolar(const ChannelRecord& r) { return (r.gainRange & kUnipolarBit) != 0; }

constexpr unsigned thermocoupleType(const ChannelRecord& r) {
  return (r.channelMode & kThermocoupleTypeMask) >> 5;
}

// The method bits as stored (bits 8-11); a special input is acquired with lastPoint whatever
// they say, which effectiveAcqMethod applies.
constexpr unsigned acqMethodBits(const ChannelRecord& r) {
  return (r.channelMode & kAcqMethodMask) >> 8;
}
constexpr void setAcqMethodBits(ChannelRecord& r, unsigned method) {
  r.channelMode = static_cast<std::uint16_t>((r.channelMode & ~kAcqMethodMask) |
                                             ((method & 0x0F) << 8));
}
constexpr unsigned effectiveAcqMethod(const ChannelRecord& r) {
  return (r.channelMode & kInputSpecial) ? static_cast<unsigned>(AcqMethod::lastPoint)
                                         : acqMethodBits(r);
}

// The unit tag up to its first NUL, at most 6 characters (a full tag has no NUL).
constexpr std::string_view unitTagText(const ChannelRecord& r) {
  std::size_t n = 0;
  while (n < kUnitTagBytes && r.unitTag[n] != '\0') ++n;
  return {r.unitTag, n};
}

// The record of a channel as the acquisition program sets it up before any configuration.
ChannelRecord makeDefaultChannelRecord(std::uint8_t physicalChannel);

}  // namespace kx
