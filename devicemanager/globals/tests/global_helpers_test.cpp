// The global helpers: address checks, rounding, INI sections by value, the version text, the
// adapter list, day counts, and UTC and local time under fixed time zones.
#include "devicemanager/globals/global_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/error_text.h"
#include "platform/version_info.h"
#include <unistd.h>

// Checks the global helpers mostly through tables of inputs and expected results, each run in a
// loop that names the failing row. The version set here for the test program is the one the
// version test reads back as "2.31". The INI test works on real files in a temporary folder that
// it removes at the end. The time zone tests share a fixture that changes the process's TZ
// variable and puts it back after each test.
KX_VERSION_RESOURCE(2, 31, 0, 5);

namespace kx::dm {
namespace {

// True means the address is refused. A leading zero is refused before a nonzero digit ("01",
// "0004"), but a part made only of zeros passes at any length tried here, except that "0" as the
// first part is refused. The twenty-digit parts do not fit the int range, so a check that simply
// converts them would not do. Blanks are not trimmed.
TEST(GlobalHelpersTest, IsInvalidIP) {
  struct Case {
    const char* text;
    bool invalid;
  };
  const Case cases[] = {
      {"192.168.1.10", false}, {"1.00.0.000", false}, {"10.0.0.255", false}, {"255.255.255.255", false},
      {"01.2.3.4", true},      {"1.02.3.4", true},    {"1.2.3.", true},      {"1..3.4", true},
      {"1234.1.1.1", true},    {"1.2.3.4.5", true},   {"256.1.1.1", true},   {"1.2.3.999", true},
      {"1.2.3.x", true},       {"", true},            {"0.1.2.3", true},     {"1.2.3.0004", true},
      {"1.2.3.00000000000000000001", true},  {"1.2.3.0000", false},  {"1.2.3.00000000000000000000", false},
      {"1.2.3.99999999999999999999", true},
      {"1.2.3", true},         {" 1.2.3.4", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsInvalidIP(c.text), c.invalid) << c.text;
}

// The ties 0.125, 0.375, 2.5 and -0.25 are exact in binary, so they really test the half rule:
// 0.125 goes down to 0.12 and 0.375 up to 0.38. A count of -3 gives the same result as 0 for 2.5,
// and 40 decimals leave 1.5 as it is.
TEST(GlobalHelpersTest, RoundDecimalsGoesToTheEvenNeighbourAtHalf) {
  struct Case {
    int16_t decimals;
    double value, expected;
  };
  const Case cases[] = {
      {2, 0.125, 0.12}, {2, 0.375, 0.38}, {0, 2.5, 2.0}, {0, 3.5, 4.0}, {-3, 2.5, 2.0},
      {2, 2.0666, 2.07}, {1, -0.25, -0.2}, {4, 1.23456, 1.2346}, {40, 1.5, 1.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundDecimals(c.decimals, c.value), c.expected) << c.value;
}

// The result counts all sections, not the matches: "three.ini" returns 4 and finds three. Key
// names match in any letter case ("remote"), values only exactly ("kx-436" is not "KX-436").
TEST(GlobalHelpersTest, FindSectionsWithValue) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kxdm-ini-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, const std::string& text) {
    // Binary mode keeps each "\r\n" as written. The unnamed stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  };
  struct Case {
    const char* name;
    std::string text;
    int32_t sections;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"only.ini", "[DEV1]\r\nRemote=1\r\n", 1, {"DEV1"}},  // the first section counts too
      {"first.ini", "[DEV1]\r\nRemote=1\r\n[Global]\r\nTimeout=3000\r\n[DEV2]\r\nRemote=1\r\n", 3, {"DEV1", "DEV2"}},
      {"three.ini", "[Global]\r\nRemote=1\r\n[DEV1]\r\nRemote=1\r\n[DEV2]\r\nRemote=0\r\n[DEV5]\r\nremote=1\r\n", 4,
       {"Global", "DEV1", "DEV5"}},
      {"case.ini", "[Global]\r\n[DEV1]\r\nModel=KX-436\r\n[DEV2]\r\nModel=kx-436\r\n", 3, {"DEV1"}},
      {"missing-key.ini", "[Global]\r\n[DEV1]\r\n[DEV2]\r\nRemote=0\r\n", 3, {"Global", "DEV1", "DEV2"}},  // default "0"
      {"empty.ini", "", 0, {}},
  };
  // Keys and values are matched to the cases by index, so a new case needs an entry in all three
  // arrays at the same place.
  const std::string keys[] = {"Remote", "Remote", "Remote", "Model", "Remote", "Remote"};
  const std::string values[] = {"1", "1", "1", "KX-436", "0", "1"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The entry already in the list shows that matches are appended and the list is not cleared.
    std::vector<std::string> list{"kept"};
    EXPECT_EQ(FindSectionsWithValue(write(c.name, c.text), keys[i], values[i], list), c.sections);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), c.found.begin(), c.found.end());
    EXPECT_EQ(list, expected);
  }
  std::filesystem::remove_all(folder);
}

TEST(GlobalHelpersTest, AppVersionIsMajorDotMinor) {
  EXPECT_EQ(GetAppVersion(), "2.31");
  // A program file that is not there gives an empty text, not an exception.
  EXPECT_EQ(AppVersionOf("/nonexistent/UnitDesk"), "");
}

TEST(GlobalHelpersTest, AdapterListGrowsForManyAdaptersAndRaisesWithoutAny) {
  std::vector<plat::NetworkAdapter> adapters(12);
  for (size_t i = 0; i < adapters.size(); ++i) {
    adapters[i].name = "eth" + std::to_string(i);
    adapters[i].addresses.push_back({0x0A000001u + static_cast<uint32_t>(i), 0xFFFFFF00u});
  }
  const AdapterInfoList list = AdapterInfoListOf(adapters);
  std::vector<std::string> seen;
  for (const plat::IP_ADAPTER_INFO* a = list.first(); a; a = a->Next) seen.push_back(a->IpAddressList.IpAddress);
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(seen.front(), "10.0.0.1");
  EXPECT_EQ(seen.back(), "10.0.0.12");
  try {
    // An empty adapter list must throw; FAIL is reached only if the call returns.
    AdapterInfoListOf({});
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.code(), plat::ERROR_NO_DATA);
    EXPECT_EQ(std::string(e.what()), "System Error.  Code: 232.\r\n" + plat::SystemErrorText(232));
  }
}

// Day 0 is 30 December 1899 and the fraction is the time of day. Before day 0 the time is still
// added to the size of the number: 29 December at 6:00 is day -1 with 0.25, written -1.25, where
// plain addition would give -0.75.
TEST(DayCountTest, CalendarFieldsAndUnixSeconds) {
  struct Case {
    int y, mo, d, h, mi, s;
    double days;
  };
  const Case cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},    {1899, 12, 31, 12, 0, 0, 1.5},  {1970, 1, 1, 0, 0, 0, 25569.0},
      {2000, 2, 29, 6, 0, 0, 36585.25}, {1899, 12, 29, 6, 0, 0, -1.25},  // the fraction counts forward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const auto encoded = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_DOUBLE_EQ(*encoded, c.days);
    const plat::SYSTEMTIME t = DecodeDateTime(c.days);
    EXPECT_EQ(t.wYear, c.y);
    EXPECT_EQ(t.wMonth, c.mo);
    EXPECT_EQ(t.wDay, c.d);
    EXPECT_EQ(t.wHour, c.h);
  }
  // Fields outside the calendar give no value; they do not roll over to 1 March or to the next
  // day.
  EXPECT_FALSE(EncodeDateTime(2001, 2, 29).has_value());
  EXPECT_FALSE(EncodeDateTime(2001, 1, 1, 24).has_value());
  EXPECT_EQ(DayCountToUnix(UnixToDayCount(1709802302)), 1709802302);
  EXPECT_EQ(DateTimeText(*EncodeDateTime(2024, 3, 7, 9, 5, 2)), "3/7/2024 9:05:02");
  // At midnight the text is the date alone.
  EXPECT_EQ(DateTimeText(*EncodeDateTime(2010, 12, 31)), "12/31/2010");
  // The last millisecond of a day must not round up into the next one.
  EXPECT_EQ(DecodeDateTime(*EncodeDateTime(2024, 3, 7, 23, 59, 59, 999)).wMilliseconds, 999);
}

class UtcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old, hadTz_ = true;
  }
  void TearDown() override {
    // A variable that was not set before is removed again, so later tests do not run in the last
    // zone used here.
    if (hadTz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void zone(const char* tz) {
    // The C library keeps the zone it has read, so tzset must follow each change of TZ.
    setenv("TZ", tz, 1);
    tzset();
  }
  static TDateTime systemUtc() {
    plat::SYSTEMTIME t{};
    plat::GetSystemTime(&t);
    return *EncodeDateTime(t);
  }
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(UtcTest, NowUtcIsTheSystemsUtcInEveryZone) {
  // Zones without daylight time included: there the zone's bias alone is in force.
  for (const char* tz : {"UTC0", "JST-9", "<-0330>3:30", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                         "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"}) {
    SCOPED_TRACE(tz);
    zone(tz);
    // The two clocks are read one after the other, hence the two seconds of tolerance. In TZ texts
    // a positive offset lies west of Greenwich, so "JST-9" is nine hours ahead of UTC.
    EXPECT_NEAR(NowUTC(), systemUtc(), 2.0 / 86400);
  }
}

TEST_F(UtcTest, ConversionsUseTheRuleOfTheDateAcrossDaylightChanges) {
  zone("EST5EDT,M3.2.0,M11.1.0");
  struct Case {
    TDateTime utc, local;
  };
  // Clocks go back at 06:00 UTC on 7 November, so local 1:00 to 1:59 occurs twice. The third row
  // expects 1:59 to be read as daylight time, 05:59 UTC and not 06:59.
  const Case cases[] = {
      {*EncodeDateTime(2021, 1, 15, 12, 0, 0), *EncodeDateTime(2021, 1, 15, 7, 0, 0)},
      {*EncodeDateTime(2021, 7, 1, 12, 0, 0), *EncodeDateTime(2021, 7, 1, 8, 0, 0)},
      {*EncodeDateTime(2021, 11, 7, 5, 59, 0), *EncodeDateTime(2021, 11, 7, 1, 59, 0)},  // before the change
      {*EncodeDateTime(2021, 11, 7, 7, 0, 0), *EncodeDateTime(2021, 11, 7, 2, 0, 0)},    // after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DateTimeText(c.utc));
    // Half a millisecond, the finest step the calendar fields can hold being one.
    EXPECT_NEAR(UTCToLocalText(c.utc), c.local, 0.5 / 86400000);
    EXPECT_NEAR(LocalToUTC(c.local), c.utc, 0.5 / 86400000);
  }
  zone("JST-9");
  EXPECT_NEAR(UTCToLocalText(*EncodeDateTime(2021, 7, 1, 12, 0, 0)), *EncodeDateTime(2021, 7, 1, 21, 0, 0), 1e-9);
}

}  // namespace
}  // namespace kx::dm
