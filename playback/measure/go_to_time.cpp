// Go to Time: typed time, days and the target scan.
#include "playback/measure/go_to_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kx::pb {
namespace {

std::tm LocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::optional<TimeOfDay> ParseTimeOfDay(const std::string& text) {
  TimeOfDay t;
  const int fields = std::sscanf(text.c_str(), "%2u:%2u:%lf", &t.hours, &t.minutes, &t.seconds);
  if (fields < 2) return std::nullopt;
  if (fields == 2) t.seconds = 0;
  if (t.hours > 23 || t.minutes > 59 || !(t.seconds >= 0 && t.seconds <= 60)) return std::nullopt;
  return t;
}

std::int64_t LocalMidnight(std::int64_t seconds) {
  std::tm tm = LocalTime(seconds);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::string DayText(std::int64_t seconds) {
  const std::tm tm = LocalTime(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  return text;
}

std::int64_t StepDay(std::int64_t midnight, int days) {
  // By the calendar, so that a change of daylight saving time keeps midnight.
  std::tm tm = LocalTime(midnight);
  tm.tm_mday += days;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::uint64_t TimeOnDay(std::int64_t midnight, const TimeOfDay& time) {
  std::tm tm = LocalTime(midnight);
  tm.tm_hour = static_cast<int>(time.hours);
  tm.tm_min = static_cast<int>(time.minutes);
  const double whole = std::trunc(time.seconds);
  tm.tm_sec = static_cast<int>(whole);
  tm.tm_isdst = -1;
  const auto seconds = static_cast<std::uint64_t>(std::mktime(&tm));
  // Times are shown to the nearest microsecond, so a typed time stands for every instant shown
  // as it: up to the last one below the next half microsecond. A scan whose time was rounded
  // down for the readout is then found by its own text, not the scan before it.
  const double micro = std::round((time.seconds - whole) * 1e6);
  const auto fraction = static_cast<std::uint64_t>(std::ceil(std::ldexp(micro + 0.5, 32) / 1e6)) - 1;
  return (seconds << 32) + fraction;
}

}  // namespace kx::pb
