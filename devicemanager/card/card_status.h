// The status rows of an instrument's memory card and stand-alone recording, from its replies:
//   "Z0": S (recording space in bytes, signed; 0 no card, below 0 unusable format), P (position
//         in the recording file), wrapped ("0" not), file open, recording, stop on full
//   "Z3": field 2 rate divider D, field 3 channel count n
//   "Z4": field 1 burst counter B (16-bit, negative taken plus 256), field 2 oldest data as
//         seconds since 1970 UTC
//   "A2": the firmware revision x 100
// Throughput R = 14400 / (B + 1) x n / (D + n) samples per second (0 for no channels or a divisor
// that is not positive); at R samples per second and 2 bytes per sample S bytes last
// S / (2R) seconds, which gives the time of the oldest data of a wrapped card and the time at
// which an unwrapped one will be full. The times are reckoned in UTC and each is shown in the
// local time of its own moment (a recording that began before a change of clock shows its
// start as the clock read then).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicemanager/card/card_queries.h"

namespace kx::dm {

inline constexpr char kNotAvailable[] = "n/a";

struct CardStatusRows {
  std::string freeMemory = kNotAvailable;     // "Available Free Memory"
  std::string recording = kNotAvailable;      // "Recording Status"
  std::string position = kNotAvailable;       // "Current position  in file"
  std::string configuration = kNotAvailable;  // "Memory Configuration"
  std::string channels = kNotAvailable;       // "Number of Channels"
  std::string throughput = kNotAvailable;     // "Throughput Rate"
  std::string oldest = kNotAvailable;         // "Time of Oldest Data"
  std::string full = kNotAvailable;           // "Time to Memory Full"
  std::string percent = kNotAvailable;        // "Percent Full"
  std::string firmware = kNotAvailable;       // "Firmware Revision"
  std::string fileOpen = kNotAvailable;       // "File Open?"
};

// Number format: thousands separated by ",", `decimals` decimals ("1,024.000").
std::string NumberFormatText(double value, int decimals);
// The free-memory row for S and P.
std::string FreeMemoryText(std::int64_t space, std::int64_t position);
// Throughput R (see above).
double ThroughputRate(int burst, int divider, int channels);
// "Percent Full" for a recording card: P x 100 / S in the general format, "%" appended.
std::string PercentFullText(std::int64_t position, std::int64_t space);

struct StatusQueryIo {
  CommandExchange exchange;
  std::function<void(const std::string&)> message;
  std::function<double()> nowUtc;                          // seconds since 1970 UTC
  // A moment (seconds since 1970 UTC) as local date-time text, in the local time in force then.
  std::function<std::string(double utcSeconds)> dateTimeText;
};

// The status query: asks every reply (each at most three times; an empty "Z0" reply
// counts as a card-less instrument) and fills the rows it reaches. False when it ended early
// with "Error communicating with Device.".
bool RunStatusQuery(const StatusQueryIo& io, CardStatusRows& rows);

}  // namespace kx::dm
