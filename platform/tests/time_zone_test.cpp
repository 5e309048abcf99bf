// Time zones set through TZ: the biases and the one in force, and conversions that apply the rule
// of the converted moment (also across the changes of the clock).
#include "platform/time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace plat {
namespace {

class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadTz_ = old != nullptr;
    if (old) oldTz_ = old;
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

SYSTEMTIME at(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s = 0) { return SYSTEMTIME{y, mo, 0, d, h, mi, s, 0}; }

std::string text(const SYSTEMTIME& t) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return buffer;
}

TEST_F(TimeZoneTest, BiasesOfZonesWithAndWithoutDaylightTime) {
  struct Case {
    const char* tz;
    int32_t bias, daylightBias;
    bool keepsDaylight;
  };
  for (const Case& c : {Case{"UTC0", 0, 0, false}, Case{"JST-9", -540, 0, false},
                        Case{"EST5EDT,M3.2.0,M11.1.0", 300, -60, true},
                        Case{"CET-1CEST,M3.5.0,M10.5.0/3", -60, -60, true},
                        Case{"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", -630, -30, true}}) {
    SCOPED_TRACE(c.tz);
    zone(c.tz);
    TIME_ZONE_INFORMATION info;
    const DWORD id = GetTimeZoneInformation(&info);
    EXPECT_EQ(info.Bias, c.bias);
    EXPECT_EQ(info.StandardBias, 0);
    EXPECT_EQ(info.DaylightBias, c.daylightBias);
    if (!c.keepsDaylight) {
      EXPECT_EQ(id, TIME_ZONE_ID_UNKNOWN);
      continue;
    }
    // The bias in force is what separates the local clock from UTC now.
    ASSERT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int32_t inForce = info.Bias + (id == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : info.StandardBias);
    EXPECT_EQ(inForce, -local.tm_gmtoff / 60);
  }
}

TEST_F(TimeZoneTest, ConversionsUseTheRuleOfTheConvertedMoment) {
  zone("EST5EDT,M3.2.0,M11.1.0");
  struct Case {
    SYSTEMTIME utc;
    SYSTEMTIME local;
  };
  const Case cases[] = {
      {at(2021, 1, 15, 12, 0), at(2021, 1, 15, 7, 0)},    // winter
      {at(2021, 7, 1, 12, 0), at(2021, 7, 1, 8, 0)},      // summer
      {at(2021, 3, 14, 6, 59, 59), at(2021, 3, 14, 1, 59, 59)},  // just before the spring change
      {at(2021, 3, 14, 7, 0), at(2021, 3, 14, 3, 0)},     // just after it
      {at(2021, 1, 1, 3, 0), at(2020, 12, 31, 22, 0)},    // across the year
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.utc));
    SYSTEMTIME local{}, back{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(c.utc, &local));
    EXPECT_EQ(text(local), text(c.local));
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(c.local, &back));
    EXPECT_EQ(text(back), text(c.utc));
  }
  SYSTEMTIME utc{};
  // 1:30 on the autumn day happens twice: the first is still daylight time.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(at(2021, 11, 7, 1, 30), &utc));
  EXPECT_EQ(text(utc), "2021-11-07 05:30:00");
  // 2:30 on the spring day never happens: it is read with the offset before the change.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(at(2021, 3, 14, 2, 30), &utc));
  EXPECT_EQ(text(utc), "2021-03-14 07:30:00");
  EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(at(2021, 13, 1, 0, 0), &utc));
}

}  // namespace
}  // namespace plat
