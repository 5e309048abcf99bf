// Day-count date-times: calendar arithmetic on the proleptic Gregorian calendar.
#include "devicemanager/globals/day_count.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kx::dm {
namespace {

using namespace std::chrono;

// Converts between calendar fields, seconds since 1970 and day counts, with std::chrono doing the
// calendar work. Encoding and decoding measure from the same day zero and must treat negative
// values alike. The text form goes through the decoder, so it shows a time already rounded to the
// millisecond.
constexpr sys_days kDayZero = sys_days{year{1899} / December / 30};
constexpr double kMsPerDay = 86400000.0;

}  // namespace

std::optional<TDateTime> EncodeDateTime(int y, int mo, int d, int h, int mi, int s, int ms) {
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // date.ok() refuses a day the month lacks, such as 29 February 1900.
  if (!date.ok() || y < 1 || y > 9999 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 ||
      ms > 999)
    return std::nullopt;
  const double days = static_cast<double>((sys_days{date} - kDayZero).count());
  // Milliseconds into the day: 06:00 is 21600000, a quarter day, so 06:00 on day -1 becomes -1.25,
  // not -0.75.
  const double fraction = ((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms;
  // Before day zero the whole part counts back and the fraction still counts forward.
  return days >= 0 ? days + fraction / kMsPerDay : days - fraction / kMsPerDay;
}

std::optional<TDateTime> EncodeDateTime(const plat::SYSTEMTIME& t) {
  return EncodeDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

plat::SYSTEMTIME DecodeDateTime(TDateTime value) {
  // Milliseconds since day zero along a continuous time line.
  const double whole = std::trunc(value);
  const double fraction = std::fabs(value - whole);
  // -1.25 gives -86400000 + 21600000 = -64800000, which is 06:00 on 1899-12-29. A fraction that
  // rounds up to a full day carries into the next date.
  const int64_t ms = static_cast<int64_t>(whole) * 86400000LL + std::llround(fraction * kMsPerDay);
  const sys_time<milliseconds> at = kDayZero + milliseconds{ms};
  // Instants before 1970 are negative here; truncating toward zero would pick the following day
  // and leave a negative time.
  const sys_days dayStart = floor<days>(at);
  const year_month_day date{dayStart};
  const hh_mm_ss time{at - dayStart};
  plat::SYSTEMTIME t{};
  t.wYear = static_cast<plat::WORD>(static_cast<int>(date.year()));
  t.wMonth = static_cast<plat::WORD>(static_cast<unsigned>(date.month()));
  t.wDay = static_cast<plat::WORD>(static_cast<unsigned>(date.day()));
  t.wDayOfWeek = static_cast<plat::WORD>(weekday{dayStart}.c_encoding());
  t.wHour = static_cast<plat::WORD>(time.hours().count());
  t.wMinute = static_cast<plat::WORD>(time.minutes().count());
  t.wSecond = static_cast<plat::WORD>(time.seconds().count());
  t.wMilliseconds = static_cast<plat::WORD>(time.subseconds().count());
  return t;
}

TDateTime UnixToDayCount(int64_t secondsSince1970) {
  const double days = static_cast<double>(secondsSince1970) / 86400.0;
  return kUnixEpochDays + days;
}

// Rounding absorbs the binary error of the day fraction; 25569.5 gives 43200.
int64_t DayCountToUnix(TDateTime value) { return std::llround((value - kUnixEpochDays) * 86400.0); }

std::string DateTimeText(TDateTime value) {
  const plat::SYSTEMTIME t = DecodeDateTime(value);
  char text[48];
  // Milliseconds are not tested, so 00:00:00.400 still shows the date alone.
  if (t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0)
    std::snprintf(text, sizeof text, "%u/%u/%u", t.wMonth, t.wDay, t.wYear);
  else
    std::snprintf(text, sizeof text, "%u/%u/%u %u:%02u:%02u", t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
  return text;
}

}  // namespace kx::dm
