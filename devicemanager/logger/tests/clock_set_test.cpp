// Clock commands for a fixed UTC instant and the instrument's time text.
#include "devicemanager/logger/clock_set.h"

#include "devicemanager/globals/day_count.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

using namespace std::chrono;

TEST(ClockSet, CommandsForAFixedUtcInstant) {
  struct Case { sys_seconds utc; std::array<std::string, 3> commands; };
  const Case cases[] = {
      {sys_days{2024y / March / 5} + 7h + 8min + 9s, {"I2403", "J0507", "K0809"}},
      {sys_days{1999y / December / 31} + 23h + 59min + 59s, {"I9912", "J3123", "K5959"}},
      {sys_days{2000y / January / 1}, {"I0001", "J0100", "K0000"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockSetCommands(c.utc), c.commands);
}

// Fields come as month/day/year without padding. A leading space, a trailing return and a
// two-digit year are accepted, with 24 read as 2024. Dates are checked against the calendar, so
// February 29 passes in 2024 and gives no value in 2023.
TEST(ClockSet, InstrumentTimeText) {
  struct Case { const char* reply; std::optional<sys_seconds> utc; };
  const Case cases[] = {
      {"3/5/2024 7:8:9", sys_days{2024y / March / 5} + 7h + 8min + 9s},
      {" 12/31/2023 23:59:59\r", sys_days{2023y / December / 31} + 23h + 59min + 59s},
      {"2/29/2024 0:0:0", sys_days{2024y / February / 29}},
      {"1/2/24 3:4:5", sys_days{2024y / January / 2} + 3h + 4min + 5s},
      {"2/29/2023 1:1:1", std::nullopt},
      {"13/1/2024 0:0:0", std::nullopt},
      {"3/5/2024 24:0:0", std::nullopt},
      {"3/5/2024 1:60:0", std::nullopt},
      {"3/5/2024", std::nullopt},
      {"3-5-2024 1:2:3", std::nullopt},
      {"", std::nullopt},
      {"X", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInstrumentTime(c.reply), c.utc) << c.reply;
}

TEST(ClockSet, TheInstrumentIsShownAtTheSecondItAnswered) {
  // The PC's clock is read twice, local time first: the UTC reading comes a little later.
  struct Case { const char* reply; double localHours, laterMs; const char* shown; };
  const Case cases[] = {
      {"3/5/2024 7:8:9", 2.0, 4.0, "3/5/2024 9:08:09"},
      {"3/5/2024 7:8:9", -5.0, 999.0, "3/5/2024 2:08:09"},
      {"3/5/2024 23:59:59", 5.5, 30.0, "3/6/2024 5:29:59"},
      {"3/5/2024 7:8:9", 0.0, 1.0, "3/5/2024 7:08:09"},
      {"bad", 1.0, 1.0, kInvalidTime},
  };
  // Only the difference between the two PC readings counts, so this instant need not match the
  // replies. Both are in days, hence the divisors 24 and 86400000.
  const double utc = *EncodeDateTime(2024, 3, 5, 12, 0, 0);
  for (const Case& c : cases) {
    const double local = utc + c.localHours / 24.0;
    // The late reading makes the zone offset slightly short: 2 h becomes 2 h less 4 ms. The offset
    // has to be rounded to more than a second, or 7:08:09 would show as 9:08:08, yet finely enough
    // to keep the half hour of 5.5.
    const double utcLater = utc + c.laterMs / 86400000.0;
    EXPECT_EQ(InstrumentTimeText(c.reply, local, utcLater), c.shown) << c.reply << " " << c.localHours;
  }
}

TEST(ClockSet, QuestionBreaksLinesAsLineFeedThenReturn) {
  EXPECT_EQ(ClockQuestionText("1/2/2024 3:04:05", kInvalidTime),
            "PC time is: 1/2/2024 3:04:05.\n\rInstrument time is: Invalid Time.\n\r"
            "Sync the instrument to the PC?");
}

}  // namespace
}  // namespace kx::dm
