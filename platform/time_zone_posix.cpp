// Time-zone information and conversions through the C library's zone rules.
#include "platform/time_zone.h"

#include <time.h>

#include <initializer_list>

#include "platform/last_error.h"
#include "platform/time_internal.h"

namespace plat {
namespace {

tm toTm(const SYSTEMTIME& s) {
  tm t{};
  t.tm_year = s.wYear - 1900;
  t.tm_mon = s.wMonth - 1;
  t.tm_mday = s.wDay;
  t.tm_hour = s.wHour;
  t.tm_min = s.wMinute;
  t.tm_sec = s.wSecond;
  return t;
}

bool fromTm(const tm& t, WORD milliseconds, SYSTEMTIME* out) {
  if (t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827) return false;
  time_detail::FillSystemTime(out, t, long{milliseconds} * 1000000L);
  return true;
}

bool validInput(const SYSTEMTIME& s) {
  return s.wMonth >= 1 && s.wMonth <= 12 && s.wDay >= 1 && s.wDay <= 31 && s.wHour < 24 &&
         s.wMinute < 60 && s.wSecond < 60 && s.wMilliseconds < 1000;
}

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Offset east of Greenwich in seconds and the daylight flag at a moment.
void zoneAt(time_t moment, long* offset, bool* daylight) {
  tm t{};
  localtime_r(&moment, &t);
  *offset = t.tm_gmtoff;
  *daylight = t.tm_isdst > 0;
}

}  // namespace

DWORD GetTimeZoneInformation(TIME_ZONE_INFORMATION* out) {
  tzset();
  const time_t now = time(nullptr);
  long nowOffset = 0;
  bool nowDaylight = false;
  zoneAt(now, &nowOffset, &nowDaylight);
  // The standard and daylight offsets of this year: one of mid-January and mid-July is in
  // daylight time wherever the zone keeps it.
  tm year{};
  gmtime_r(&now, &year);
  long standard = nowOffset, daylight = nowOffset;
  bool keepsDaylight = false;
  for (int month : {0, 6}) {
    tm probe{};
    probe.tm_year = year.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    long offset = 0;
    bool isDaylight = false;
    zoneAt(timegm(&probe), &offset, &isDaylight);
    if (isDaylight) {
      daylight = offset;
      keepsDaylight = true;
    } else {
      standard = offset;
    }
  }
  if (nowDaylight) keepsDaylight = true, daylight = nowOffset;
  else standard = nowOffset;
  *out = TIME_ZONE_INFORMATION{};
  out->Bias = static_cast<int32_t>(-standard / 60);
  if (!keepsDaylight) return TIME_ZONE_ID_UNKNOWN;
  out->DaylightBias = static_cast<int32_t>(-(daylight - standard) / 60);
  return nowDaylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL SystemTimeToTzSpecificLocalTime(const SYSTEMTIME& utc, SYSTEMTIME* local) {
  if (!validInput(utc)) return invalid();
  tzset();
  tm t = toTm(utc);
  const time_t moment = timegm(&t);
  tm result{};
  if (!localtime_r(&moment, &result) || !fromTm(result, utc.wMilliseconds, local)) return invalid();
  return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const SYSTEMTIME& local, SYSTEMTIME* utc) {
  if (!validInput(local)) return invalid();
  tzset();
  // Try the local time as standard time and as daylight time; of the readings that give the
  // same local time back, the earlier moment is the first occurrence.
  time_t best = 0;
  bool found = false;
  for (int dst : {0, 1}) {
    tm t = toTm(local);
    t.tm_isdst = dst;
    const time_t moment = mktime(&t);
    tm back{};
    localtime_r(&moment, &back);
    const bool same = back.tm_hour == local.wHour && back.tm_min == local.wMinute && back.tm_mday == local.wDay;
    if (same && (!found || moment < best)) best = moment, found = true;
  }
  if (!found) {  // the skipped hour: read it with the offset in force a day before
    tm t = toTm(local);
    const time_t asUtc = timegm(&t);
    long offset = 0;
    bool daylight = false;
    zoneAt(asUtc - 86400, &offset, &daylight);
    best = asUtc - offset;
  }
  tm result{};
  if (!gmtime_r(&best, &result) || !fromTm(result, local.wMilliseconds, utc)) return invalid();
  return TRUE;
}

}  // namespace plat
