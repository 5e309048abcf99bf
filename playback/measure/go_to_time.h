// Go to Time: the typed time of day read and checked, the kept day stepped by whole days and
// shown as month-day-year, and the scan of the first data at the local time of that day (with
// the time positions' messages for times before, between or after the data).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/file/time_positions.h"

namespace kx::pb {

inline constexpr int kInvalidTimeOfDay = 136;  // "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."

struct TimeOfDay {
  unsigned hours = 0, minutes = 0;
  double seconds = 0;
};

// Reads "h:m" or "h:m:s" (fractional seconds allowed); nothing for fewer fields or for hours,
// minutes or seconds out of range (message kInvalidTimeOfDay).
std::optional<TimeOfDay> ParseTimeOfDay(const std::string& text);

// The local midnight that starts the day of calendar second `seconds`.
std::int64_t LocalMidnight(std::int64_t seconds);
// "mm-dd-yy" of the local day of `seconds`.
std::string DayText(std::int64_t seconds);
// The day before or after (`days` = -1 or 1, or more) as its local midnight.
std::int64_t StepDay(std::int64_t midnight, int days);

// The 32.32 fixed-point time of `time` on the local day starting at `midnight`, as
// TimePositions::GoToTime takes it to find the target scan (the last scan at or before it): the
// latest instant that reads as the typed time to the microsecond.
std::uint64_t TimeOnDay(std::int64_t midnight, const TimeOfDay& time);

}  // namespace kx::pb
