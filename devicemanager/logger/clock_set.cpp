// Clock commands and the instrument's time text.
#include "devicemanager/logger/clock_set.h"

#include <cstdio>
#include <vector>

#include "devicemanager/globals/day_count.h"
#include "devicemanager/globals/global_helpers.h"

namespace kx::dm {
namespace {

// Turns a UTC instant into the three clock-setting commands, and the instrument's reply back into
// an instant or display text. ParseInstrumentTime trims the reply, cuts it at its first blank and
// has numbers() split the date and the time; InstrumentTimeText builds on its result. A malformed
// reply travels up as an empty optional, not as an exception, until it becomes the fixed
// invalid-time text. No state is kept and nothing is sent from here.
std::string twoDigits(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", value % 100);
  return buf;
}

// Splits s at sep into whole numbers of 1 to maxDigits digits; nothing when a part is not one.
std::optional<std::vector<unsigned>> numbers(std::string_view s, char sep, std::size_t count,
                                             std::size_t maxDigits) {
  std::vector<unsigned> out;
  while (true) {
    // After the last separator find() gives npos, which substr() takes as the whole rest, so the
    // last part passes the same checks before the loop ends.
    const std::size_t end = s.find(sep);
    const std::string_view part = s.substr(0, end);
    // The digit limit also bounds the value: four digits give at most 9999, so the sum below
    // cannot overflow. An empty part, as in "3//2024", rejects the whole text.
    if (part.empty() || part.size() > maxDigits) return std::nullopt;
    unsigned value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    out.push_back(value);
    if (end == std::string_view::npos) break;
    s.remove_prefix(end + 1);
  }
  if (out.size() != count) return std::nullopt;
  return out;
}

bool isSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::array<std::string, 3> ClockSetCommands(std::chrono::sys_seconds utc) {
  using namespace std::chrono;
  // floor rounds down even before 1970, so the time of day taken from it is never negative.
  const sys_days day = floor<days>(utc);
  const year_month_day date{day};
  const hh_mm_ss<seconds> time{utc - day};
  // 2024-03-07 14:05:09 gives "I2403", "J0714" and "K0509".
  return {"I" + twoDigits(static_cast<unsigned>(static_cast<int>(date.year()) % 100)) +
              twoDigits(static_cast<unsigned>(date.month())),
          "J" + twoDigits(static_cast<unsigned>(date.day())) +
              twoDigits(static_cast<unsigned>(time.hours().count())),
          "K" + twoDigits(static_cast<unsigned>(time.minutes().count())) +
              twoDigits(static_cast<unsigned>(time.seconds().count()))};
}

std::optional<std::chrono::sys_seconds> ParseInstrumentTime(std::string_view reply) {
  using namespace std::chrono;
  while (!reply.empty() && isSpaceOrControl(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && isSpaceOrControl(reply.back())) reply.remove_suffix(1);
  // The ends must be trimmed before this, or a leading blank would be taken as the one between
  // date and time. A second blank there leaves the time part starting with a blank, which
  // numbers() refuses.
  const std::size_t blank = reply.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto date = numbers(reply.substr(0, blank), '/', 3, 4);
  const auto time = numbers(reply.substr(blank + 1), ':', 3, 2);
  if (!date || !time) return std::nullopt;
  const unsigned m = (*date)[0], d = (*date)[1];
  int y = static_cast<int>((*date)[2]);
  if (y < 100) y += 2000;  // a two-digit year belongs to this century
  const year_month_day ymd{year{y}, month{m}, day{d}};
  // The digit checks alone let through 2/30 or 25:00:00; ok() rejects the first and the ranges the
  // second.
  if (!ymd.ok() || (*time)[0] > 23 || (*time)[1] > 59 || (*time)[2] > 59) return std::nullopt;
  return sys_days{ymd} + hours{(*time)[0]} + minutes{(*time)[1]} + seconds{(*time)[2]};
}

std::string InstrumentTimeText(std::string_view reply, double pcLocal, double utcNow) {
  const auto instrument = ParseInstrumentTime(reply);
  if (!instrument) return kInvalidTime;
  return DateTimeText(UnixToDayCount(instrument->time_since_epoch().count()) + LocalOffset(pcLocal, utcNow));
}

std::string ClockQuestionText(const std::string& pcTime, const std::string& instrumentTime) {
  return "PC time is: " + pcTime + ".\n\rInstrument time is: " + instrumentTime +
         ".\n\rSync the instrument to the PC?";
}

}  // namespace kx::dm
