// The rules of the rate dialogs: the bounds of Sample Rate and Maximum Sample Rate per device
// family, the divisors an accepted maximum rate gives, the burst-rate bounds, the integer fields
// (RMS window) and the frequency channel's hysteresis.
//
//   Maximum Sample Rate bounds       min                        max
//   other letters                    baud / (16 x 128)          baud / 24
//   series91x group                  clock / 128                clock / ceil(clock / (baud x 0.05))
//   letter '7'                       clock / 65535              clock / 75
//   letter '1'                       clock / 65535              clock / ceil(clock / (T / N))
//   ':' and '0'                      clock / 32768              baud / 32
// T = 750000 / maxUsbBurstDivisor (x 1.1 with 11 channels), N the channels in the scan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/device/device_groups.h"

namespace kx::acq {

struct RateContext {
  std::uint8_t letter = 0;  // configured device letter
  DeviceGroups groups;
  double sampleClock = 0;
  double baudRate = 0;
  std::uint16_t sampleRateDivisor = 1;
  std::uint16_t maxUsbBurstDivisor = 150;
  double maxAggregateRate = 600;
  unsigned channels = 1;    // N
  bool autoMaximumRate = false;
  bool slowRateAllowed = false;

  bool letter1() const { return groups.usbTextList && !groups.usb7; }
  bool t0OrSeries() const { return groups.t0Protocol || groups.series91x; }
};

struct RateBounds {
  double min = 0;
  double max = 0;
  unsigned message = 0;  // string id of the refusal
};

// T of the burst rule (750000 / divisor, x 1.1 for 11 channels).
double BurstTotal(const RateContext& ctx);
// ceil(750000 / (T / N)).
std::uint32_t AutomaticDivisor(const RateContext& ctx);
// Maximum and minimum rate per channel that the letter-'1' Sample Rate dialog shows.
double ShownMaximumPerChannel(const RateContext& ctx);

// Letter '1' may run below the burst limit: sampleRateDivisor x 32767 / clock covers the scan
// interval and no enabled channel uses the RMS or Frequency method.
bool SlowRateAllowed(const RateContext& ctx, double scanInterval, bool anyRmsOrFrequency);

RateBounds SampleRateBounds(const RateContext& ctx);
RateBounds MaximumRateBounds(const RateContext& ctx);

// The sampleRateDivisor an accepted maximum rate m gives: t0Protocol and series91x groups.
std::uint16_t MaximumRateDivisor(const RateContext& ctx, double m);
// Other letters: 1 for 700 or more, else the nearest divisor of baud / 16, at most 128.
std::uint16_t OtherLettersDivisor(double baudRate, double m);
// The maximum aggregate rate of the other letters for a divisor.
double OtherLettersMaximumRate(double baudRate, std::uint16_t divisor);

// Maximum USB burst rate: accepted from 240 to 10000; the divisor it gives.
inline constexpr double kMinBurstRate = 240;
inline constexpr double kMaxBurstRate = 10000;
bool BurstRateAccepted(double entry);
std::uint16_t BurstDivisor(double entry);

// An integer field within [min, max]: 0 and the value, or string 46 (not an integer), 44 (below,
// with the minimum) or 45 (above, with the maximum).
struct IntegerField {
  unsigned message = 0;
  long value = 0;
};
IntegerField CheckIntegerField(std::string_view text, long min, long max);

// "0 ms", "<n> ms" below 0.1 s, else "<n> sec".
std::string FormatWindowTime(double seconds);

// Hysteresis in percent of full scale: bits 16-29 of the frequency trigger word.
inline constexpr std::uint32_t kHysteresisMask = 0x3FFF0000;
inline constexpr std::uint32_t kFallingSlopeBit = 0x40000000;
std::string HysteresisText(std::uint32_t trigger);
// 0 and the new trigger word, or 44 (below 0) / 45 (100 or more).
struct HysteresisResult {
  unsigned message = 0;
  std::uint32_t trigger = 0;
};
HysteresisResult SetHysteresis(std::uint32_t trigger, double percent);

// A rate as the dialogs show it: the program's rate format (0.5 -> ".5", 0.005 -> ".005",
// 1000 -> "1000").
std::string RateText(double rate);
// A number text read as a double (the whole text, blanks around allowed); false otherwise.
bool ReadNumberText(std::string_view text, double& value);

}  // namespace kx::acq
