// Date-times as day counts: a double holding the days since 1899-12-30 00:00, the time of day
// as the fraction (negative values count back from that day, the fraction still forward).
// Conversions to and from calendar fields and seconds since 1970, and the program's text form
// of a date-time ("m/d/yyyy h:mm:ss", the time left out at midnight).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ticks.h"

namespace kx::dm {

using TDateTime = double;

inline constexpr TDateTime kUnixEpochDays = 25569.0;  // 1970-01-01 as a day count

// Calendar fields to a day count; nothing for a date or time that does not exist.
std::optional<TDateTime> EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0, int millisecond = 0);
std::optional<TDateTime> EncodeDateTime(const plat::SYSTEMTIME& t);
// A day count to calendar fields (rounded to the millisecond); wDayOfWeek is set.
plat::SYSTEMTIME DecodeDateTime(TDateTime value);

TDateTime UnixToDayCount(int64_t secondsSince1970);
// Whole seconds since 1970, rounded to the nearest second.
int64_t DayCountToUnix(TDateTime value);

// "3/7/2024 9:05:02"; "3/7/2024" at midnight.
std::string DateTimeText(TDateTime value);

}  // namespace kx::dm
