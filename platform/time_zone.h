// The time zone: its biases and whether standard or daylight time is in force now
// (GetTimeZoneInformation), and conversions between UTC and local time that apply the rule in
// force at the given moment (SystemTimeToTzSpecificLocalTime and back). The zone is the
// process's (env TZ, else the system's); each call reads it afresh.
#pragma once

#include <cstdint>

#include "platform/ticks.h"
#include "platform/win_types.h"

namespace plat {

// Biases in minutes: UTC = local time + bias. In standard time the bias in force is
// Bias + StandardBias, in daylight time Bias + DaylightBias.
struct TIME_ZONE_INFORMATION {
  int32_t Bias = 0;
  int32_t StandardBias = 0;
  int32_t DaylightBias = 0;
};

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;   // the zone keeps no daylight time
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// Fills the biases; returns which of them is in force now.
DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* out);

// UTC to local time under the rule in force at that moment; FALSE for a date outside the
// system's range (ERROR_INVALID_PARAMETER). wDayOfWeek of the result is set.
BOOL SystemTimeToTzSpecificLocalTime(const SYSTEMTIME& utc, SYSTEMTIME* local);
// Local time to UTC; a local time that occurs twice (the hour a clock is set back) is taken as
// the first, one that does not occur (the hour skipped) as if the clock had not been changed yet.
BOOL TzSpecificLocalTimeToSystemTime(const SYSTEMTIME& local, SYSTEMTIME* utc);

}  // namespace plat
